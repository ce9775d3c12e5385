# Warnings and sanitizers shared by every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CV_WERROR)
  add_compile_options(-Werror)
endif()

if(CV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(CV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CV_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(CV_BUILD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "CV_BUILD_FUZZ needs clang (use the 'fuzz' preset)")
endif()

# Folder of the build's program files: the delivered database and sound
# folders are put beside the programs here.
set(CV_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CV_PROGRAM_DIR})

# In the fuzz build every library is instrumented for coverage so libFuzzer
# can steer into the parsers it links.
if(CV_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# cv_expose_headers(<target> <folder>)
#   The target's headers are included from the repository root
#   ("net/socket_engine.h"), but a target and its users see only the folders
#   of the libraries they link: each library exposes its own folder through a
#   link in a root of its own, so an include of a folder above it fails to
#   build.
function(cv_expose_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A compiler cache, where the machine has one, makes rebuilds of several work
# trees cheap; a fresh machine builds without it.
find_program(CV_CCACHE ccache)
if(CV_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${CV_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CV_CCACHE})
endif()
