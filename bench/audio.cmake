# Sound output gaps over real GStreamer graphs (needs the sound build).
if(CV_BUILD_AUDIO)
  find_package(benchmark REQUIRED)
  add_executable(bench_audio ${CMAKE_CURRENT_SOURCE_DIR}/bench_audio.cpp)
  target_include_directories(bench_audio PRIVATE ${PROJECT_SOURCE_DIR}/tests/audio
                                                 ${PROJECT_SOURCE_DIR}/tests/db)
  target_compile_definitions(bench_audio PRIVATE CV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(bench_audio PRIVATE cv_stnaudio benchmark::benchmark PkgConfig::SQLITE3)
  set_target_properties(bench_audio PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
