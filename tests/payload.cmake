file(GLOB CV_PAYLOAD_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/payload/*.cpp)
if(CV_PAYLOAD_TESTS)
  cv_add_test(test_payload
    SOURCES ${CV_PAYLOAD_TESTS}
    LIBS cv_payload
    LABELS unit)
endif()
