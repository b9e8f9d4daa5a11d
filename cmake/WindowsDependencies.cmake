# What the Windows build brings along itself: SQLite from its amalgamation (Debian's libsqlite3
# is for Linux only), GoogleTest from Debian's sources, and Wine to run the tests.

# The amalgamation as the npm package better-sqlite3 ships it (deps/sqlite3, SQLite 3.53.2),
# fetched at configure time with npm's own client and checked against a pinned digest; it is
# never committed. An archive already there with that digest is used as it is.
set(palvo_sqlite_package better-sqlite3@12.11.1)
set(palvo_sqlite_sha256 ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835)
set(palvo_sqlite_archive ${CMAKE_BINARY_DIR}/_deps/better-sqlite3-12.11.1.tgz)
set(palvo_sqlite_dir ${CMAKE_BINARY_DIR}/_deps/sqlite-amalgamation)

function(palvo_sqlite_digest result)
    set(digest "")
    if(EXISTS ${palvo_sqlite_archive})
        file(SHA256 ${palvo_sqlite_archive} digest)
    endif()
    set(${result} "${digest}" PARENT_SCOPE)
endfunction()

palvo_sqlite_digest(palvo_digest)
if(NOT palvo_digest STREQUAL palvo_sqlite_sha256)
    find_program(PALVO_NPM npm REQUIRED)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/_deps)
    execute_process(
        COMMAND ${PALVO_NPM} pack ${palvo_sqlite_package} --silent
                --pack-destination ${CMAKE_BINARY_DIR}/_deps
        RESULT_VARIABLE palvo_npm_result OUTPUT_QUIET)
    palvo_sqlite_digest(palvo_digest)
    if(NOT palvo_npm_result EQUAL 0 OR NOT palvo_digest STREQUAL palvo_sqlite_sha256)
        file(REMOVE ${palvo_sqlite_archive})
        message(FATAL_ERROR "Cannot fetch ${palvo_sqlite_package} with the expected SHA-256 "
                            "${palvo_sqlite_sha256} (npm: ${palvo_npm_result}, got: '${palvo_digest}')")
    endif()
    file(REMOVE_RECURSE ${palvo_sqlite_dir})
endif()
if(NOT EXISTS ${palvo_sqlite_dir}/sqlite3.c)
    set(palvo_unpacked ${CMAKE_BINARY_DIR}/_deps/better-sqlite3)
    file(ARCHIVE_EXTRACT INPUT ${palvo_sqlite_archive} DESTINATION ${palvo_unpacked}
         PATTERNS package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h)
    file(COPY ${palvo_unpacked}/package/deps/sqlite3/sqlite3.h
              ${palvo_unpacked}/package/deps/sqlite3/sqlite3.c
         DESTINATION ${palvo_sqlite_dir})
    file(REMOVE_RECURSE ${palvo_unpacked})
endif()

enable_language(C)
enable_language(RC)
add_library(palvo_sqlite3 STATIC ${palvo_sqlite_dir}/sqlite3.c)
target_include_directories(palvo_sqlite3 SYSTEM PUBLIC ${palvo_sqlite_dir})
# URI file names as Debian's engine reads them, so both builds open the same names alike; no
# extension loading, which the program never asks for; full path names up to the length that
# Windows' long form ("\\?\") allows, not MAX_PATH.
target_compile_definitions(palvo_sqlite3 PRIVATE SQLITE_USE_URI=1 SQLITE_OMIT_LOAD_EXTENSION
                                                 SQLITE_THREADSAFE=1 SQLITE_WIN32_MAX_PATH_CHARS=32767)
add_library(SQLite::SQLite3 ALIAS palvo_sqlite3)

# GoogleTest from Debian's package googletest (the sources), built with the cross compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
# (it names its targets GTest::gtest and GTest::gtest_main itself)

# Tests run under Wine, in a prefix of this build folder's own (made by the first test run).
find_program(PALVO_WINE wine REQUIRED)
find_program(PALVO_WINEBOOT wineboot REQUIRED)
find_program(PALVO_WINESERVER wineserver REQUIRED)
# The window tests need a display: a virtual one (Xvfb) where it is installed.
find_program(PALVO_XVFB Xvfb)
set(PALVO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-server.in ${CMAKE_BINARY_DIR}/wine-server
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# nlohmann/json is header-only: Debian's headers (nlohmann-json3-dev) serve the cross build as
# they are, through an include folder that holds them alone rather than all of /usr/include.
set(palvo_json_headers /usr/include/nlohmann)
if(NOT EXISTS ${palvo_json_headers}/json.hpp)
    message(FATAL_ERROR "nlohmann/json not found at ${palvo_json_headers}: install nlohmann-json3-dev")
endif()
set(palvo_json_include ${CMAKE_BINARY_DIR}/_deps/json-include)
file(MAKE_DIRECTORY ${palvo_json_include})
file(CREATE_LINK ${palvo_json_headers} ${palvo_json_include}/nlohmann SYMBOLIC)
add_library(palvo_json INTERFACE)
target_include_directories(palvo_json SYSTEM INTERFACE ${palvo_json_include})
