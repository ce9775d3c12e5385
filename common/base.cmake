# Containers, locks, threads, queues, logging and small system services.
add_library(cv_base STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/uRecordList.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/uList.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/uHash.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untSync.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untShare.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untSysUtils.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untWrtLog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untCPU.cpp)
target_include_directories(cv_base PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cv_base PUBLIC cv_platform Threads::Threads PRIVATE fmt::fmt)
target_compile_definitions(cv_base PRIVATE CV_PROGRAM_VERSION="${PROJECT_VERSION}")
