cv_add_fuzzer(fuzz_seat_reassembly
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/client/fuzz_seat_reassembly.cpp
  LIBS cv_client)
