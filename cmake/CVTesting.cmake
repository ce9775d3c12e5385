include(GoogleTest OPTIONAL)

# cv_add_test(<name> SOURCES ... LIBS ... LABELS ... [GUI])
#   One GoogleTest executable; each of its tests becomes a ctest test carrying
#   LABELS. GUI tests run offscreen with a private runtime folder.
function(cv_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT CV_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Test helpers are included from the repository root ("tests/net/net_test_util.h").
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    CV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CV_BINARY_DIR="${CMAKE_BINARY_DIR}"
    CV_PROGRAM_DIR="${CV_PROGRAM_DIR}")
  if(T_GUI)
    # Offscreen, with a private session folder (XDG_RUNTIME_DIR) of the build.
    # The environment goes through the test's launcher: in discovery before
    # the test, a list in PROPERTIES reaches the test with only its first item.
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/xdg-runtime)
    file(CHMOD ${CMAKE_BINARY_DIR}/xdg-runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
      "/usr/bin/env;QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT})
  # The labels are set by a script that ctest reads after the discovered
  # tests: discovery before the test keeps only the first item of a list
  # given in PROPERTIES.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_script}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()

# cv_add_fuzzer(<name> SOURCES ... LIBS ...)
#   One libFuzzer target; built only in the fuzz build (clang), with the ASan
#   settings of fuzz/sanitizer_defaults.cpp. A file <name>.options beside the
#   sources (libFuzzer flags, see scripts/run-fuzzers.sh) goes beside the
#   program, where the runner reads it.
function(cv_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT CV_BUILD_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/sanitizer_defaults.cpp)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}.options)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${name}.options ${CMAKE_BINARY_DIR}/fuzzers/${name}.options COPYONLY)
  endif()
  # The fuzz build checks the libraries' lock contracts (see the fuzz preset); a harness that
  # drives them from one thread is not held to them, as the tsa build does not build it either.
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -Wno-thread-safety)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE CV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  set_property(GLOBAL APPEND PROPERTY CV_FUZZERS ${name})
endfunction()
