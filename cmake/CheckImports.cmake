# Fails when a Windows program imports a DLL that a Windows PC does not have by itself: the
# runtime of the compiler (libgcc, libstdc++, winpthread) must be linked in.
# cmake -DOBJDUMP=... -DPROGRAM=... -P CheckImports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cannot read the imports of ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
message(STATUS "${PROGRAM} imports: ${imports}")
foreach(dll IN LISTS imports)
    if(dll MATCHES "^(libgcc|libstdc\\+\\+|libwinpthread|libsqlite|libgtest)")
        message(FATAL_ERROR "${PROGRAM} needs ${dll}, which a Windows PC does not have")
    endif()
endforeach()
