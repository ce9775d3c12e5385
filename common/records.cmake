# Records shared by the station and the seat (header only).
add_library(cv_records INTERFACE)
target_include_directories(cv_records INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
