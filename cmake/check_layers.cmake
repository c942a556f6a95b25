# Fails when an include crosses the layers downwards-up: nothing under libs/ may use
# engine/ or product/ (the runtime knows the product only through its description), and
# the engine may use neither the product nor the editor, bridge or plug-in glue.
# Usage: cmake -DROOT=<source dir> -P check_layers.cmake
set(rules
  "libs|engine|product"
  "engine|product|mosswork|mosswork-clap|mosswork-bridge|mosswork-model|mosswork-core|mosswork-host-native|mosswork-files|mosswork-text|raster|clap-vst3|clap-abi")
set(offenders "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  list(JOIN parts "|" forbidden)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.c)
  foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${forbidden})/")
    foreach(line IN LISTS lines)
      list(APPEND offenders "${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" text)
  message(FATAL_ERROR "includes against the layers (docs/architecture.md):\n${text}")
endif()
