# The station service: request handling of the seats, and its start and stop.
add_library(cv_stnsvc STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/untNBStnSend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untNBStnCommSvr.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untNBStnCommSvrDispose.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untNBStnStart.cpp)
target_include_directories(cv_stnsvc PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cv_stnsvc PUBLIC cv_net cv_stndb cv_payload cv_base cv_records fmt::fmt)
# Sound chains come from the sound library; the service itself needs no
# GStreamer: only the start creates the sound output, where it is built.
if(TARGET cv_stnaudio_core)
  target_link_libraries(cv_stnsvc PUBLIC cv_stnaudio_core)
else()
  target_sources(cv_stnsvc PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/untPlayAudio.cpp)
endif()
if(TARGET cv_stnaudio)
  target_link_libraries(cv_stnsvc PUBLIC cv_stnaudio)
  target_compile_definitions(cv_stnsvc PRIVATE CV_HAVE_STNAUDIO=1)
endif()

# The headless host of the station service.
add_executable(cvstationd ${CMAKE_CURRENT_SOURCE_DIR}/cvstationd.cpp)
target_link_libraries(cvstationd PRIVATE cv_stnsvc fmt::fmt)
set_target_properties(cvstationd PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CV_PROGRAM_DIR})
if(TARGET cv_stnaudio)
  target_compile_definitions(cvstationd PRIVATE CV_HAVE_STNAUDIO=1)
endif()
# Its --init copies the delivered database and sound folders from beside it.
add_dependencies(cvstationd cv_database)
if(TARGET cv_sounds)
  add_dependencies(cvstationd cv_sounds)
endif()
