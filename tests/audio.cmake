# Sound: chains, number words and the schedule (plain C++, every build); the
# players with a fake graph (Qt) and the real GStreamer graph (audio).
cv_add_test(test_audio_core
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/audio/test_chain.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/audio/test_schedule.cpp
  LIBS cv_stnaudio_core
  LABELS unit)

cv_add_test(test_audio_schedule_db
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/audio/test_schedule_load.cpp
  LIBS cv_stnaudio_core cv_dbfixture
  LABELS db)

if(CV_BUILD_AUDIO)
  cv_add_test(test_audio_players
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/audio/qt_env.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/audio/test_players.cpp
    LIBS cv_stnaudio cv_dbfixture
    LABELS unit)

  cv_add_test(test_audio_gstreamer
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/audio/qt_env.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/audio/test_gst_graph.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/audio/test_gst_playback.cpp
    LIBS cv_stnaudio cv_dbfixture
    LABELS audio)
endif()
