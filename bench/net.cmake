# Echo load on the connection engine against a standalone-Asio reference
# (libasio-dev), both built here with the same flags and run in one process.
find_path(ASIO_INCLUDE_DIR asio.hpp)
if(ASIO_INCLUDE_DIR)
  add_executable(bench_net_echo ${CMAKE_CURRENT_SOURCE_DIR}/net_echo.cpp)
  target_include_directories(bench_net_echo PRIVATE ${ASIO_INCLUDE_DIR})
  target_compile_definitions(bench_net_echo PRIVATE ASIO_STANDALONE ASIO_NO_DEPRECATED)
  target_link_libraries(bench_net_echo PRIVATE cv_net Threads::Threads)
  set_target_properties(bench_net_echo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
else()
  message(STATUS "asio.hpp not found: bench_net_echo is not built (install libasio-dev)")
endif()
