# The seat's protocol side: connection manager, protocol client, globals and
# its configuration file. Plain C++ (the seat windows build on it).
add_library(cv_client STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/untNetClient.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untNBCltCommClt.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untNBCltCommon.cpp)
target_include_directories(cv_client PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cv_client PUBLIC cv_net cv_payload cv_base cv_records cv_platform PRIVATE fmt::fmt)
