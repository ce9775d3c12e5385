# The connection engine, the packet server and the seat's socket helpers.
add_library(cv_net STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/uCompeletionport.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untNetServer.cpp
  ${PROJECT_SOURCE_DIR}/client/uSocketHelper.cpp)
target_include_directories(cv_net PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/client)
target_link_libraries(cv_net PUBLIC cv_base cv_payload cv_platform fmt::fmt Threads::Threads)
