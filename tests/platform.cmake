cv_add_test(test_platform
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform/test_clock.cpp
  LIBS cv_platform
  LABELS unit)
