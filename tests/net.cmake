cv_add_test(test_completion_port
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net/test_completion_port.cpp
  LIBS cv_platform
  LABELS net)

cv_add_test(test_socket_engine
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net/test_socket_engine.cpp
  LIBS cv_net
  LABELS net)

cv_add_test(test_net_server
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net/test_net_server.cpp
  LIBS cv_net
  LABELS net)

cv_add_test(test_net_many
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/net/test_net_many.cpp
  LIBS cv_net
  LABELS net slow)
