# Payload text, packet layer, code page and the station-seat commands.
add_library(cv_payload STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/untStringList.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IniFiles32.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untCodePage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untProtocol.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untCurrency.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untCommands.cpp)
target_include_directories(cv_payload PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cv_payload PUBLIC cv_platform ZLIB::ZLIB fmt::fmt)
