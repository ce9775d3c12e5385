# What a login costs the station's data thread: packing (converting and
# compressing) a list text against sending an already packed one.
find_package(benchmark REQUIRED)
add_executable(bench_svc ${CMAKE_CURRENT_SOURCE_DIR}/bench_svc.cpp)
target_link_libraries(bench_svc PRIVATE cv_stnsvc benchmark::benchmark benchmark::benchmark_main fmt::fmt)
set_target_properties(bench_svc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
