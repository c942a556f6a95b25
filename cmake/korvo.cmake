# Shared build settings and the helpers every component uses.

# Compiler cache when present: rebuilds across build folders and checkouts reuse object files.
find_program(KORVO_CCACHE ccache)
if(KORVO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${KORVO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KORVO_CCACHE})
endif()

# Flags and include roots every korvo target gets.
add_library(korvo_options INTERFACE)
target_include_directories(korvo_options INTERFACE
  ${PROJECT_SOURCE_DIR}/libs
  ${PROJECT_SOURCE_DIR})
target_compile_options(korvo_options INTERFACE
  -Wall -Wextra -Wno-psabi
  -ffp-contract=off
  -fno-math-errno
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
if(WIN32)
  target_compile_definitions(korvo_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  # Keep the module free of MinGW runtime DLLs.
  target_link_options(korvo_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()
# GCC 12's libstdc++ inlines std::string concatenation into a memcpy whose size it
# cannot bound on MinGW and reports a false -Wrestrict (GCC bug 105329); no code of ours
# is involved, and the warning would otherwise hide real ones in the Windows build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(korvo_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
# x86-64 baseline only (SSE2): both targets must compute alike on any machine.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64" OR WIN32)
  target_compile_options(korvo_options INTERFACE -msse2 -mfpmath=sse)
endif()

# libstdc++ 12 offers std::expected only to a compiler that reports C++20
# concepts in full. Clang 16 implements what <expected> relies on
# (constrained, conditionally trivial destructors) but still reports the
# older value, so the fuzz build states it.
if(KORVO_BUILD_FUZZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 19)
  target_compile_options(korvo_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-U__cpp_concepts -D__cpp_concepts=202002L>)
endif()

# korvo_fuzzer(name SOURCES ... DEPS ...): a libFuzzer executable, fuzz preset only.
function(korvo_fuzzer name)
  if(NOT KORVO_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvo_options ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# korvo_embed_files(<prefix> <namespace> FILES...): turns each file into a C++ byte array at
# build time (cmake/embed_file.cmake). Sets in the caller, in file order:
#   <prefix>_sources       the generated .cpp files
#   <prefix>_symbols       the symbol of each file (<prefix>_<file name> as a C identifier),
#                          defining `<symbol>_data[]` and `<symbol>_size` in <namespace>
#   <prefix>_declarations  extern declarations of them, for a generated index
function(korvo_embed_files prefix namespace)
  set(sources)
  set(symbols)
  set(declarations "")
  foreach(input IN LISTS ARGN)
    get_filename_component(file ${input} NAME)
    string(MAKE_C_IDENTIFIER "${prefix}_${file}" symbol)
    set(cpp ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(
      OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${cpp} -DSYMBOL=${symbol} -DNAMESPACE=${namespace}
              -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
      VERBATIM)
    list(APPEND sources ${cpp})
    list(APPEND symbols ${symbol})
    string(APPEND declarations "extern const std::uint8_t ${symbol}_data[];\nextern const std::size_t ${symbol}_size;\n")
  endforeach()
  set(${prefix}_sources ${sources} PARENT_SCOPE)
  set(${prefix}_symbols ${symbols} PARENT_SCOPE)
  set(${prefix}_declarations "${declarations}" PARENT_SCOPE)
endfunction()

# korvo_component(name [STATIC|INTERFACE] SOURCES ... DEPS ...)
# A static library with the common options.
function(korvo_library name)
  cmake_parse_arguments(ARG "INTERFACE" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE korvo_options ${ARG_DEPS})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC korvo_options ${ARG_DEPS})
  endif()
endfunction()

if(KORVO_BUILD_TESTS)
  enable_testing()
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  endif()
  add_custom_target(concurrency_tests)
endif()

# korvo_test(name SOURCES ... DEPS ... [CONCURRENCY] [LABELS ...])
# One executable per component, one ctest entry per executable (cheap under wine).
# CONCURRENCY marks tests that also run in the ThreadSanitizer build.
function(korvo_test name)
  if(NOT KORVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "CONCURRENCY" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvo_options korvo_test_support ${ARG_DEPS} gmock gtest_main)
  set(labels ${ARG_LABELS})
  if(ARG_CONCURRENCY)
    list(APPEND labels concurrency)
    add_dependencies(concurrency_tests ${name})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    TIMEOUT 900)
endfunction()

# korvo_benchmark(name SOURCES ... DEPS ...): Google Benchmark, native builds only.
function(korvo_benchmark name)
  if(WIN32 OR NOT KORVO_BUILD_BENCHMARKS)
    return()
  endif()
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE korvo_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
