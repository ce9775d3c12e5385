# The station service end to end over loopback: a real server, a real
# database, raw-socket seats. The 1000-seat test is labelled slow (a few
# seconds, more under the sanitizers).
if(TARGET cv_stnsvc)
  cv_add_test(test_svc_requests
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/svc/test_station_login.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/svc/test_station_requests.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/svc/test_station_start.cpp
    LIBS cv_stnsvc cv_dbfixture fmt::fmt
    LABELS net)
  cv_add_test(test_svc_send
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/svc/test_station_send.cpp
    LIBS cv_stnsvc
    LABELS unit)
  cv_add_test(test_svc_seats
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/svc/test_station_seats.cpp
    LIBS cv_stnsvc cv_dbfixture fmt::fmt
    LABELS slow)
  cv_add_test(test_svc_cvstationd
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/svc/test_cvstationd.cpp
    LIBS cv_stnsvc cv_dbfixture fmt::fmt
    LABELS net)
  foreach(t test_svc_requests test_svc_seats test_svc_cvstationd)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/svc ${CMAKE_CURRENT_SOURCE_DIR}/net)
    endif()
  endforeach()
  if(TARGET test_svc_cvstationd)
    add_dependencies(test_svc_cvstationd cvstationd)
  endif()
endif()
