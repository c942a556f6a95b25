# korvo-7b.vst3: the bundle folder VST3 hosts load. Its one binary exports
# exactly GetPluginFactory, InitDll and ExitDll and reaches the plug-in through
# its CLAP entry record, linked into the same module.
add_library(korvo7b_vst3 SHARED vst3_exports.cpp)
target_link_libraries(korvo7b_vst3 PRIVATE korvo_options korvo_plugin clap_vst3)
set(korvo_vst3_bundle ${CMAKE_BINARY_DIR}/korvo-7b.vst3)
if(WIN32)
  set(korvo_vst3_arch_dir ${korvo_vst3_bundle}/Contents/x86_64-win)
  set_target_properties(korvo7b_vst3 PROPERTIES OUTPUT_NAME korvo-7b PREFIX "" SUFFIX ".vst3"
                                                IMPORT_PREFIX "" IMPORT_SUFFIX ".vst3.a")
else()
  # A native build of the same module, for the sanitizer runs of its tests.
  set(korvo_vst3_arch_dir ${korvo_vst3_bundle}/Contents/x86_64-linux)
  set_target_properties(korvo7b_vst3 PROPERTIES OUTPUT_NAME korvo-7b PREFIX "" SUFFIX ".so")
  target_link_options(korvo7b_vst3 PRIVATE -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/vst3_exports.map
                                           -Wl,--no-undefined)
  set_property(TARGET korvo7b_vst3 APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/vst3_exports.map)
endif()
set_target_properties(korvo7b_vst3 PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${korvo_vst3_arch_dir}
  RUNTIME_OUTPUT_DIRECTORY ${korvo_vst3_arch_dir}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

if(KORVO_BUILD_TESTS)
  add_test(NAME korvo7b_vst3_exports
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KORVO_OBJDUMP} -DMODULE=$<TARGET_FILE:korvo7b_vst3>
            "-DEXPORTS=GetPluginFactory\\;InitDll\\;ExitDll" -DWINDOWS=${WIN32}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.cmake)
endif()
