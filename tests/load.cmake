# Fault tests of the whole station: the built cvstationd runs as a child
# process under simulated seats (bench/seatload_seats.cpp). Label slow.
if(TARGET cvstationd)
  cv_add_test(test_station_faults
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/load/test_station_faults.cpp
      ${PROJECT_SOURCE_DIR}/bench/seatload_seats.cpp
      ${PROJECT_SOURCE_DIR}/bench/seatload_reference.cpp
    LIBS cv_net cv_payload fmt::fmt PkgConfig::SQLITE3
    LABELS slow
    TIMEOUT 120)
  if(TARGET test_station_faults)
    target_include_directories(test_station_faults PRIVATE ${PROJECT_SOURCE_DIR}/bench)
    add_dependencies(test_station_faults cvstationd)
  endif()
endif()
