# Checks with clang that every source of a build (its compile_commands.json)
# that the fuzz build compiles too (the layers, the tools, the game; not the
# tests and benchmarks, which only g++ builds) compiles: a syntax-only pass
# (clang's full front end, templates instantiated, no code made), so that
# code only g++ takes is seen in the build that runs the tests, not first in
# the fuzz build. Writes a ninja file with one step per source under
# BUILD/clang-check and runs it: a second run checks again only the sources
# whose files changed.
#
#   cmake -DBUILD=build/ci [-DJOBS=n] -P cmake/ClangCheck.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT BUILD)
  message(FATAL_ERROR "usage: cmake -DBUILD=<build folder> [-DJOBS=n] -P cmake/ClangCheck.cmake")
endif()
get_filename_component(BUILD "${BUILD}" ABSOLUTE)
find_program(CLANGXX clang++)
find_program(CLANG clang)
find_program(NINJA ninja REQUIRED)
if(NOT CLANGXX OR NOT CLANG)
  message(FATAL_ERROR "clang-check: clang is not installed (scripts/install-deps installs it)")
endif()
file(READ "${BUILD}/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
set(out "${BUILD}/clang-check")
file(MAKE_DIRECTORY "${out}")

# Options only g++ knows, and those that make or name an output.
set(drop_exact -Werror -Wno-subobject-linkage -MD -c)
set(drop_with_argument -o -MT -MF)
# Each step runs in its source's folder: the stamp and the dependency file
# are named from this one.
set(rules "rule check\n  command = $cmd -fsyntax-only -w -MD -MF ${out}/$out.d $in && touch ${out}/$out\n  deps = gcc\n  depfile = $out.d\n  description = clang $in\n\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON source GET "${commands}" ${i} file)
  # The tests and benchmarks are built by g++ alone.
  if(source MATCHES "/(tests|bench)/")
    continue()
  endif()
  string(JSON line GET "${commands}" ${i} command)
  string(JSON directory GET "${commands}" ${i} directory)
  separate_arguments(words UNIX_COMMAND "${line}")
  set(kept "")
  set(skip FALSE)
  set(compiler "")
  foreach(word IN LISTS words)
    if(skip)
      set(skip FALSE)
    elseif(compiler STREQUAL "")
      # The first word (or the one after a compiler launcher) is the compiler.
      if(NOT word MATCHES "ccache$")
        if(source MATCHES "\\.c$")
          set(compiler "${CLANG}")
        else()
          set(compiler "${CLANGXX}")
        endif()
      endif()
    elseif(word IN_LIST drop_with_argument)
      set(skip TRUE)
    elseif(word IN_LIST drop_exact OR word MATCHES "^(-f(no-)?sanitize|--param|-Wshadow=)" OR word STREQUAL source)
    else()
      list(APPEND kept "${word}")
    endif()
  endforeach()
  list(JOIN kept " " flags)
  string(MD5 stamp "${source}")
  string(REPLACE "$" "$$" flags "${flags}")
  string(APPEND rules "build ${stamp}.ok: check ${source}\n  cmd = cd ${directory} && ${compiler} ${flags}\n")
endforeach()
file(WRITE "${out}/build.ninja.new" "${rules}")
# Rewritten only when it changes, so that ninja keeps what it checked.
file(COPY_FILE "${out}/build.ninja.new" "${out}/build.ninja" ONLY_IF_DIFFERENT)
if(NOT JOBS)
  cmake_host_system_information(RESULT JOBS QUERY NUMBER_OF_LOGICAL_CORES)
endif()
execute_process(COMMAND "${NINJA}" -C "${out}" -j ${JOBS} --quiet RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "clang-check: clang rejects the sources above")
endif()
