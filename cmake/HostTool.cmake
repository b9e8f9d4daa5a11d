# Build tools run on the build machine while building. In a cross build the target's compiler
# would make programs for the other system, so they are compiled with the host's own.
#
# palvo_host_tool(NAME SOURCE) defines NAME_COMMAND (what to run) and NAME_DEPENDS (what a
# custom command that runs it depends on).
function(palvo_host_tool name source)
    if(CMAKE_CROSSCOMPILING)
        find_program(PALVO_HOST_CXX NAMES c++ g++ REQUIRED)
        set(program ${CMAKE_BINARY_DIR}/host-tools/${name})
        add_custom_command(
            OUTPUT ${program}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
            COMMAND ${PALVO_HOST_CXX} -std=c++20 -O2 -Wall -Wextra -o ${program} ${source}
            DEPENDS ${source}
            VERBATIM)
        add_custom_target(${name} DEPENDS ${program})
        set(${name}_COMMAND ${program} PARENT_SCOPE)
        set(${name}_DEPENDS ${name} ${program} PARENT_SCOPE)
    else()
        add_executable(${name} ${source})
        set(${name}_COMMAND ${name} PARENT_SCOPE)
        set(${name}_DEPENDS ${name} PARENT_SCOPE)
    endif()
endfunction()
