# The station's sound: chains, the schedule and its thread (plain C++, built
# in every configuration), the GStreamer graph and the Qt players (only with
# CV_BUILD_AUDIO), and the delivered sound folders.
add_library(cv_stnaudio_core STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/untPlayAudio.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untAudioSchedule.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untPlayAudioEngine.cpp)
target_include_directories(cv_stnaudio_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cv_stnaudio_core PUBLIC cv_base cv_stndb)

if(CV_BUILD_AUDIO)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET gstreamer-1.0)
  add_library(cv_stnaudio STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/untFilterGraph.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/uFrmPlayAudio.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/untPACommon.cpp)
  target_include_directories(cv_stnaudio PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(cv_stnaudio PUBLIC cv_stnaudio_core Qt6::Core PRIVATE PkgConfig::GSTREAMER)
  add_dependencies(cv_stnaudio cv_sounds)
endif()

# The sound folders of the program folder: "其它播音" spoken by espeak-ng
# (every prompt the station and the delivered settings name), "定时播音"
# empty for the operator's timed announcements.
set(CV_SOUND_DIR ${CV_PROGRAM_DIR}/其它播音)
set(CV_SOUND_STAMP ${CMAKE_CURRENT_BINARY_DIR}/sounds.stamp)
set(_cv_sound_inputs
  ${CMAKE_CURRENT_SOURCE_DIR}/sounds/make-sounds.sh
  ${CMAKE_CURRENT_SOURCE_DIR}/sounds/words.txt)
set(_cv_sound_schema ${PROJECT_SOURCE_DIR}/db/schema.sql)
if(EXISTS ${_cv_sound_schema})
  list(APPEND _cv_sound_inputs ${_cv_sound_schema})
endif()
add_custom_command(
  OUTPUT ${CV_SOUND_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CV_PROGRAM_DIR}/定时播音
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/sounds/make-sounds.sh ${CV_SOUND_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR}/sounds/words.txt ${_cv_sound_schema}
  COMMAND ${CMAKE_COMMAND} -E touch ${CV_SOUND_STAMP}
  DEPENDS ${_cv_sound_inputs}
  COMMENT "Speaking the sound folder 其它播音"
  VERBATIM)
add_custom_target(cv_sounds ALL DEPENDS ${CV_SOUND_STAMP})
