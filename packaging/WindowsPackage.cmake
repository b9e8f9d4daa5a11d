# Makes the zip to hand out (cmake -P): both programs, LESMEG.txt and the licence notices of what
# is linked into them, in one folder. The same inputs give the same bytes: the entries in sorted
# order, each with the same time and permissions.
# -DZIP= -DSTAGE= -DWINDOW= -DCOMMAND= -DREADME= -DSQLITE_SOURCE= -DMINGW_COPYRIGHT=
# -DGCC_COPYRIGHT= -DFOLDER= -DZIP_PROGRAM=
foreach(input WINDOW COMMAND README SQLITE_SOURCE MINGW_COPYRIGHT GCC_COPYRIGHT)
    if(NOT EXISTS "${${input}}")
        message(FATAL_ERROR "${input} not found: '${${input}}'")
    endif()
endforeach()

# Texts for Windows: CR LF, and UTF-8 with the byte order mark, so that Notepad on Windows 7
# shows the Norwegian letters.
function(write_windows_text file text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    string(ASCII 239 187 191 mark)
    file(WRITE "${file}" "${mark}${text}")
endfunction()

# SQLite's own words: the blessing at the head of the amalgamation, in place of a licence.
function(sqlite_notice result)
    file(STRINGS "${SQLITE_SOURCE}" head LIMIT_COUNT 60)
    set(version "")
    set(blessing "")
    set(taking FALSE)
    foreach(line IN LISTS head)
        if(version STREQUAL "" AND line MATCHES "version ([0-9]+\\.[0-9]+\\.[0-9]+)")
            set(version ${CMAKE_MATCH_1})
        endif()
        if(line MATCHES "The author disclaims copyright")
            set(taking TRUE)
        endif()
        if(taking)
            string(REGEX REPLACE "^\\*\\* ?" "" line "${line}")
            string(APPEND blessing "${line}\n")
            if(line MATCHES "May you share freely")
                break()
            endif()
        endif()
    endforeach()
    if(version STREQUAL "" OR NOT blessing MATCHES "May you share freely")
        message(FATAL_ERROR "No version or blessing at the head of ${SQLITE_SOURCE}")
    endif()
    string(CONCAT notice "SQLite ${version} (https://sqlite.org/), linked into both programs.\n\n"
                  "From the head of its source:\n\n${blessing}")
    set(${result} "${notice}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${STAGE}")
set(root "${STAGE}/${FOLDER}")
file(MAKE_DIRECTORY "${root}/LISENSER")
file(COPY_FILE "${WINDOW}" "${root}/PalvoWinExport.exe")
file(COPY_FILE "${COMMAND}" "${root}/palvo-export.exe")
file(READ "${README}" readme)
write_windows_text("${root}/LESMEG.txt" "${readme}")
sqlite_notice(sqlite)
write_windows_text("${root}/LISENSER/SQLite.txt" "${sqlite}")
file(READ "${MINGW_COPYRIGHT}" mingw)
string(CONCAT mingw "The MinGW-w64 runtime and winpthreads, linked into both programs.\n"
       "Debian's copyright file of the package mingw-w64:\n\n${mingw}")
write_windows_text("${root}/LISENSER/MinGW-w64.txt" "${mingw}")
file(READ "${GCC_COPYRIGHT}" gcc)
string(CONCAT gcc "The GCC runtime (libgcc, libstdc++), linked into both programs under the GCC "
       "Runtime Library Exception.\nDebian's copyright file of the package gcc-mingw-w64:\n\n${gcc}")
write_windows_text("${root}/LISENSER/GCC-runtime.txt" "${gcc}")

file(GLOB_RECURSE entries RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT entries)
foreach(entry IN LISTS entries)
    file(CHMOD "${STAGE}/${entry}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
# Zip keeps local times: one time for every file, read as UTC whatever the builder's time zone;
# no extra fields (-X: the Unix owner, the access time). The zip appears only once whole, so
# that a failed run leaves no zip that the build takes as made.
file(REMOVE "${ZIP}" "${ZIP}.part")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC touch -d "2026-01-01 00:00:00" -- ${entries}
    WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE touched)
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${ZIP_PROGRAM}" -X -D -9 -q "${ZIP}.part" -- ${entries}
    WORKING_DIRECTORY "${STAGE}" RESULT_VARIABLE zipped)
if(NOT touched EQUAL 0 OR NOT zipped EQUAL 0)
    file(REMOVE "${ZIP}.part")
    message(FATAL_ERROR "Cannot write ${ZIP} (touch: ${touched}, zip: ${zipped})")
endif()
file(RENAME "${ZIP}.part" "${ZIP}")
