# Skinned control library (Qt Widgets) and its gallery.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

# The pictures are drawn by a small program at build time and compiled in as a resource.
add_executable(xwpicgen ${CMAKE_CURRENT_SOURCE_DIR}/pictures/xwpicgen.cpp)
target_link_libraries(xwpicgen PRIVATE Qt6::Gui)
set_target_properties(xwpicgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(CV_PICTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set(CV_PICTURE_NAMES xwdialog xwtool xwsizeable xwskinformmain min1 max1 ext1 min max ext
    a b c d sb n)
set(CV_PICTURE_FILES "")
foreach(pic IN LISTS CV_PICTURE_NAMES)
  list(APPEND CV_PICTURE_FILES ${CV_PICTURE_DIR}/${pic}.bmp)
endforeach()
add_custom_command(
  OUTPUT ${CV_PICTURE_DIR}/cvpictures.qrc ${CV_PICTURE_FILES}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:xwpicgen> ${CV_PICTURE_DIR}
  DEPENDS xwpicgen
  COMMENT "Drawing the controls' pictures")
add_custom_command(
  OUTPUT ${CV_PICTURE_DIR}/qrc_cvpictures.cpp
  COMMAND Qt6::rcc --name cvpictures -o ${CV_PICTURE_DIR}/qrc_cvpictures.cpp ${CV_PICTURE_DIR}/cvpictures.qrc
  DEPENDS ${CV_PICTURE_DIR}/cvpictures.qrc ${CV_PICTURE_FILES}
  COMMENT "Compiling the controls' pictures")

add_library(cv_controls STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWPictures.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWSkinFrame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWSkinForm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWSkinMain.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untLabelButton.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWSkinPage.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWStatusBar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWNavBar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWBtnPageMgr.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untXWGallery.cpp
  ${CV_PICTURE_DIR}/qrc_cvpictures.cpp)
target_include_directories(cv_controls PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cv_controls PUBLIC Qt6::Widgets PRIVATE cv_payload)
set_target_properties(cv_controls PROPERTIES AUTOMOC ON)

add_executable(xwgallery ${CMAKE_CURRENT_SOURCE_DIR}/xwgallery.cpp)
target_link_libraries(xwgallery PRIVATE cv_controls)
set_target_properties(xwgallery PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
