# Fails when a file under libs/ includes a header from engine/ or product/:
# the runtime knows the product only through its description.
# Usage: cmake -DROOT=<source dir> -P check_layers.cmake
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/libs/*.h ${ROOT}/libs/*.hpp ${ROOT}/libs/*.cpp ${ROOT}/libs/*.c)
set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](engine|product)/")
  foreach(line IN LISTS lines)
    list(APPEND offenders "${source}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "libs/ must not include engine/ or product/:\n${text}")
endif()
