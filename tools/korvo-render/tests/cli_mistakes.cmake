# Runs korvo-render with mistakes on its command line and in its script: each must exit
# with its code, name the problem on stderr and write no file.
#   -DEMULATOR=<wine or empty> -DPROGRAM=<korvo-render> -DMODULE=<module path as the program sees it>
#   -DHOST_ROOT=<"Z:" under wine or empty> -DWORK=<scratch folder>
set(script ${WORK}/cli-mistake.notes)
set(out ${WORK}/cli-mistake.wav)
file(WRITE ${script} "tempo 100\nnote 0 60 0.5 1\nnote 1 61 0.5 -2\n")
file(REMOVE ${out})

function(expect_failure code pattern)
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL code)
    message(FATAL_ERROR "korvo-render ${ARGN}: exit ${result}, expected ${code}\n${output}${error}")
  endif()
  if(NOT error MATCHES "${pattern}")
    message(FATAL_ERROR "korvo-render ${ARGN}: stderr does not match '${pattern}':\n${error}")
  endif()
  if(EXISTS ${out})
    message(FATAL_ERROR "korvo-render ${ARGN}: left ${out} behind")
  endif()
endfunction()

set(common --plugin ${MODULE} --script ${HOST_ROOT}${script} --out ${HOST_ROOT}${out})
expect_failure(2 "--plugin, --script \\(or --preset\\) and --out are required" --plugin ${MODULE})
expect_failure(1 "no built-in preset is called \"No Such Sound\"" --plugin ${MODULE} --preset "No Such Sound" --out ${HOST_ROOT}${out})
expect_failure(2 "unknown option '--speed'" ${common} --speed 2)
expect_failure(2 "--rate takes a whole number of hertz from 1000 to 1000000, not '48k'" ${common} --rate 48k)
expect_failure(2 "--block takes a whole number of frames from 1 to 8192, not '0'" ${common} --block 0)
expect_failure(2 "--tail takes seconds from 0 to 3600, not 'nan'" ${common} --tail nan)
expect_failure(2 "--out needs a value" --plugin ${MODULE} --out)
expect_failure(2 "unexpected argument 'extra'" ${common} extra)
expect_failure(1 "korvo-render: [^\n]*cli-mistake\\.notes:3: length '-2' is negative\n" ${common})

# --help describes the script format and exits 0.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --help RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "note <time> <key> <velocity> <length>")
  message(FATAL_ERROR "korvo-render --help: exit ${result}\n${output}")
endif()
