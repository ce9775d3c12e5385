# Our stand-ins for the platform services both programs rely on (clock, message sink, completion port).
file(GLOB CV_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/*.cpp)
add_library(cv_platform STATIC ${CV_PLATFORM_SOURCES})
target_include_directories(cv_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(cv_platform PUBLIC Threads::Threads)
