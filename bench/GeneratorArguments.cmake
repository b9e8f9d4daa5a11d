# The store generator's arguments as a script meets them: --help prints the usage on standard
# output and exits 0; arguments it does not take print it on standard error and exit 2.
# cmake -DGENERATOR=<palvo-generate-store> -P GeneratorArguments.cmake
set(usage "usage: palvo-generate-store --messages N --conversations M --seed S [--shape heavy] OUTDIR
       palvo-generate-store --help
")
function(expect arguments status out err)
    execute_process(COMMAND ${GENERATOR} ${arguments} RESULT_VARIABLE got_status
                    OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
    if(NOT got_status STREQUAL status OR NOT got_out STREQUAL out OR NOT got_err STREQUAL err)
        message(FATAL_ERROR "${arguments}: status ${got_status}, out [${got_out}], err [${got_err}]")
    endif()
endfunction()

expect("--help" 0 "${usage}" "")
expect("-h" 0 "${usage}" "")
expect("--colour" 2 "" "${usage}")
expect("" 2 "" "${usage}")
expect("--messages;ten" 2 "" "palvo-generate-store: --messages needs a whole number\n${usage}")
