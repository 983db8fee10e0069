# The floors of the source tree, checked on the include lines of every source
# file (run by ctest as `layers`):
#   cmake -DROOT=<source dir> -P cmake/CheckLayers.cmake
# A file that includes across a floor is named with the include and the rule.

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: give -DROOT=<source dir>")
endif()

# The foundation of the engine: it includes nothing above it.
set(FOUNDATION Base SmartPtr Memory Threads Math Debug Events Util Platform)
# What Util may use besides: the file layer and the serializer interface.
set(UTIL_ALSO "^Library/File/" "^Library/Main/Serializer\\.h$")

list(JOIN FOUNDATION ", " FOUNDATION_TEXT)
set(violations "")
macro(violation file include rule)
  # Indented, so that the message is not re-wrapped and each stays on its line.
  string(APPEND violations "  ${file}: includes \"${include}\": ${rule}\n")
endmacro()

# The floors upwards: Library < Editor < Game. A floor includes only floors below it.
set(FLOORS Library Editor Game)

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/Library/*.h ${ROOT}/Library/*.cpp ${ROOT}/Editor/*.h ${ROOT}/Editor/*.cpp
     ${ROOT}/Game/*.h ${ROOT}/Game/*.cpp)
foreach(file IN LISTS sources)
  file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  if(NOT lines)
    continue()
  endif()
  string(REGEX MATCH "^[A-Za-z]+" floor "${file}")
  list(FIND FLOORS ${floor} floor_level)
  string(REGEX MATCH "^[A-Za-z]+/[A-Za-z0-9_]+" top "${file}")
  string(REGEX REPLACE "^[A-Za-z]+/" "" module "${top}")
  string(REGEX MATCH "(^|/)wii/" in_wii "${file}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" include "${line}")

    # A module that wraps a kit may include that kit's header.
    set(kit_wrapper FALSE)
    if(file MATCHES "^Library/Graphics/Granny/" AND include MATCHES "^Console/Kits/Animation/AnimationKit\\.h$")
      set(kit_wrapper TRUE)
    endif()
    # Host memory for bookkeeping that is not the game's: no console call.
    if(include STREQUAL "Console/OS/HostAllocator.h")
      set(kit_wrapper TRUE)
    endif()
    if(NOT in_wii AND NOT kit_wrapper AND include MATCHES "^Console/")
      violation(${file} ${include} "only wii folders and kit wrappers include the console")
    endif()
    string(REGEX MATCH "^[A-Za-z]+/" include_top "${include}")
    string(REGEX REPLACE "/$" "" include_floor "${include_top}")
    list(FIND FLOORS "${include_floor}" include_level)
    if(include_level GREATER floor_level)
      violation(${file} ${include} "${floor} never includes ${include_floor} (the floors are Library < Editor < Game)")
    endif()
    if(file MATCHES "^Library/")
      if(module IN_LIST FOUNDATION AND include MATCHES "^Library/")
        string(REGEX MATCH "^Library/[A-Za-z0-9_]+" target_top "${include}")
        string(REGEX REPLACE "^Library/" "" target "${target_top}")
        set(allowed FALSE)
        if(target IN_LIST FOUNDATION AND include MATCHES "^Library/[A-Za-z0-9_]+/")
          set(allowed TRUE)
        elseif(module STREQUAL "Util")
          foreach(pattern IN LISTS UTIL_ALSO)
            if(include MATCHES "${pattern}")
              set(allowed TRUE)
            endif()
          endforeach()
        endif()
        if(NOT allowed)
          violation(${file} ${include} "the foundation (${FOUNDATION_TEXT}) includes nothing above it")
        endif()
      endif()
      if(module MATCHES "^(File|Streaming)$" AND include MATCHES "^Library/Main/")
        violation(${file} ${include} "file and streaming do not include the main program")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes across the floors:\n${violations}")
endif()
list(LENGTH sources count)
message(STATUS "Floors hold in ${count} files")
