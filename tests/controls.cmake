# Skinned controls: pure geometry tables and offscreen widget tests.
if(CV_BUILD_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  cv_add_test(test_controls_geometry
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/controls/test_geometry.cpp
    LIBS cv_controls
    LABELS gui GUI)
  cv_add_test(test_controls_widgets
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/controls/qt_env.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/controls/test_frames.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/controls/test_buttons.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/controls/test_strips.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/controls/test_gallery.cpp
    LIBS cv_controls Qt6::Test
    LABELS gui GUI)
endif()
