cv_add_fuzzer(fuzz_netclient_read
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net/fuzz_netclient_read.cpp
  LIBS cv_net)
