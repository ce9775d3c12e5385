cv_add_fuzzer(fuzz_station_requests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/svc/fuzz_station_requests.cpp
  LIBS cv_stnsvc PkgConfig::SQLITE3)
if(TARGET fuzz_station_requests)
  target_compile_definitions(fuzz_station_requests PRIVATE CV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
