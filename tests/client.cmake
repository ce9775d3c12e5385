# The seat's connection manager and protocol client.
cv_add_test(test_seat_unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/client/test_seat_timing.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/client/test_seat_receive.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/client/test_seat_protocol.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/client/test_seat_config.cpp
  LIBS cv_client
  LABELS unit)
target_include_directories(test_seat_unit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/net)

cv_add_test(test_seat_manager
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/client/test_seat_manager.cpp
  LIBS cv_client
  LABELS net)
target_include_directories(test_seat_manager PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/net)

# A seat against the station service in the same process, over 127.0.0.1.
if(TARGET cv_stnsvc)
  cv_add_test(test_seat_station
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/client/test_seat_station.cpp
    LIBS cv_client cv_stnsvc cv_dbfixture fmt::fmt
    LABELS net)
  target_include_directories(test_seat_station PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/net ${CMAKE_CURRENT_SOURCE_DIR}/svc)
endif()
