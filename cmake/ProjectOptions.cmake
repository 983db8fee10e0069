# Shared compile options for every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # ccache keeps a source compiled over a precompiled header (every test
  # source) only when told to overlook the header's defines, its time macros
  # and its fresh time stamps; without it a second build compiles every test
  # again.
  set(ZAV_CCACHE_LAUNCHER env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ZAV_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZAV_CCACHE_LAUNCHER})
endif()

# LLVM's linker, when installed, links the sanitized test executables in a
# third of the CPU time of the default one; the build works without it.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZAV_HAVE_LLD)
if(ZAV_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_library(zav_options INTERFACE)
target_compile_options(zav_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zav_options INTERFACE -Wshadow=local)
endif()
# In a unity build every source is an included file, for which g++ reports
# types of file-local namespaces used in classes; that is the build's artifact.
# Only targets built in batches take the flag: the others keep their command
# lines, and with them their compiler-cache entries.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zav_options INTERFACE
    $<$<BOOL:$<TARGET_PROPERTY:UNITY_BUILD>>:-Wno-subobject-linkage>)
endif()
if(ZAV_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zav_options INTERFACE -Werror)
endif()

if(ZAV_SANITIZE)
  # GCC leaves float-to-integer overflow out of "undefined"; floats read from
  # files reach such conversions.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # The checks' records make tens of megabytes of pointers, which a
  # position-independent program relocates at every start: the tests start
  # the game and the tools hundreds of times.
  add_link_options(-no-pie)
endif()
if(FUZZ)
  # Undefined behaviour stops the fuzzer and leaves a reproducer, as in the ci build.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZAV_BOUNDS)
  # clang checks an index into an array of known size also where a pointer
  # walk starts from one (a pixel's three bytes stepped across a frame);
  # g++'s checks do not. The first report ends the run.
  add_compile_options(-fsanitize=bounds -fno-sanitize-recover=bounds)
  add_link_options(-fsanitize=bounds)
endif()
if(ZAV_COVERAGE)
  # Every target, the tests too: an inline function compiled in a test
  # without counters could be the copy the linker keeps. The counters live
  # in the profile file itself (continuous mode, %c in LLVM_PROFILE_FILE):
  # the game ends with _Exit, which runs no handler that would write them.
  # Sources and headers are compiled by paths relative to the build folder;
  # the map names them by absolute ones.
  file(RELATIVE_PATH zav_up ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  string(REGEX REPLACE "/$" "" zav_up "${zav_up}")
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping
                      "SHELL:-mllvm -runtime-counter-relocation"
                      -fcoverage-prefix-map=${zav_up}=${PROJECT_SOURCE_DIR})
  add_link_options(-fprofile-instr-generate)
endif()
if(ZAV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Adds every .cpp below DIR (recursively) to TARGET, minus EXCLUDE regexes.
function(zav_glob_sources target dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX ${pattern})
  endforeach()
  if(NOT srcs)
    # A layer with no sources yet still has to be a valid library.
    set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${placeholder} "")
    set(srcs ${placeholder})
  endif()
  target_sources(${target} PRIVATE ${srcs})
endfunction()

function(zav_target_options target)
  target_link_libraries(${target} PRIVATE zav_options)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Classes register themselves in their factories from static initialisers, which
# a plain static-library link drops when nothing names the object file. Programs
# that create classes by name link the engine and the game whole.
function(zav_link_engine_whole target)
  target_link_libraries(${target} PRIVATE Game Library Console)
  target_link_options(${target} PRIVATE
    "LINKER:--whole-archive" "$<TARGET_FILE:Game>" "$<TARGET_FILE:Library>" "LINKER:--no-whole-archive")
endfunction()
