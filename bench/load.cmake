# Whole-system load tools for the station: a café generator for the program
# folder's database, and the seat load driver that measures a running
# cvstationd (see the comments at the top of each source for usage).
add_executable(gencafe ${CMAKE_CURRENT_SOURCE_DIR}/gencafe.cpp)
target_link_libraries(gencafe PRIVATE PkgConfig::SQLITE3 fmt::fmt)
target_compile_definitions(gencafe PRIVATE CV_PROGRAM_DIR="${CV_PROGRAM_DIR}")
set_target_properties(gencafe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(gencafe cv_database)

if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/seatload.cpp)
  add_executable(seatload ${CMAKE_CURRENT_SOURCE_DIR}/seatload.cpp ${CMAKE_CURRENT_SOURCE_DIR}/seatload_seats.cpp
                          ${CMAKE_CURRENT_SOURCE_DIR}/seatload_reference.cpp)
  target_include_directories(seatload PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(seatload PRIVATE cv_net cv_payload fmt::fmt Threads::Threads)
  set_target_properties(seatload PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
