cv_add_fuzzer(fuzz_escape_for_log SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_escape_for_log.cpp LIBS cv_base)
