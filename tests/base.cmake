cv_add_test(test_base
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/base/test_record_list.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/base/test_double_list.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/base/test_hash.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/base/test_sync.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/base/test_queue_stress.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/base/test_services.cpp
  LIBS cv_base
  LABELS unit)
if(TARGET test_base)
  target_compile_definitions(test_base PRIVATE CV_EXPECTED_VERSION="${PROJECT_VERSION}")
endif()
