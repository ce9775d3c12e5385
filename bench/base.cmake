find_package(benchmark REQUIRED)
add_executable(bench_base ${CMAKE_CURRENT_SOURCE_DIR}/bench_base.cpp)
target_link_libraries(bench_base PRIVATE cv_base benchmark::benchmark benchmark::benchmark_main)
set_target_properties(bench_base PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
