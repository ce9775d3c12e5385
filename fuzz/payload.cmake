cv_add_fuzzer(fuzz_packet SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_packet.cpp LIBS cv_payload)
cv_add_fuzzer(fuzz_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ini.cpp LIBS cv_payload)
