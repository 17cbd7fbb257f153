# The SQLite that libvellicor_ffi (and every test or benchmark that opens a
# database itself) links: target `project_sqlite`.
#
# Default: the bundled SQLite, the amalgamation made by
# scripts/fetch-sqlite.sh (Debian's source package with its security
# patches, checksums pinned), compiled here by this build's own C compiler
# (a cross toolchain's too) into a static library of PIC objects. Its symbols
# never leave the shared library: hidden visibility, --exclude-libs,ALL and
# the version script's `local: *;` each keep them in.
#   VELLICOR_SQLITE_SOURCE_DIR  folder with sqlite3.c and sqlite3.h; empty:
#                               configure runs scripts/fetch-sqlite.sh
#                               (cached in build-deps/sqlite).
#   VELLICOR_SYSTEM_SQLITE=ON   link the system's libsqlite3 instead, for
#                               distribution packages (NEEDED gains
#                               libsqlite3.so.0; SQLite 3.20+, thread-safe).
option(VELLICOR_SYSTEM_SQLITE "Link the system's libsqlite3 instead of the bundled SQLite" OFF)
set(VELLICOR_SQLITE_SOURCE_DIR "" CACHE PATH
    "Folder holding the bundled SQLite's sqlite3.c and sqlite3.h; empty to fetch it")

# Compile options of the bundled SQLite, chosen for how the library uses it:
# every load and save opens its own connection, used by one thread, on a
# file whose schema it may not have written. README.md gives the reasons.
set(PROJECT_SQLITE_OPTIONS
  SQLITE_THREADSAFE=2              # connections never shared; global state still locked
  SQLITE_DEFAULT_MEMSTATUS=0       # no global lock around every allocation's accounting
  SQLITE_OMIT_LOAD_EXTENSION       # no SQL that loads native code
  SQLITE_DQS=2                     # no "string" literals in our statements; legacy schemas still open
  SQLITE_OMIT_DEPRECATED
  SQLITE_OMIT_SHARED_CACHE
  SQLITE_LIKE_DOESNT_MATCH_BLOBS)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # What SQLite's configure finds on every glibc and musl: without
  # HAVE_USLEEP the busy wait sleeps in whole seconds.
  list(APPEND PROJECT_SQLITE_OPTIONS HAVE_USLEEP=1 HAVE_FDATASYNC=1 HAVE_LOCALTIME_R=1
       HAVE_GMTIME_R=1 HAVE_STRCHRNUL=1)
endif()

if(VELLICOR_SYSTEM_SQLITE)
  find_package(SQLite3 REQUIRED)
  add_library(project_sqlite INTERFACE)
  target_link_libraries(project_sqlite INTERFACE SQLite::SQLite3)
  set(PROJECT_SQLITE_NEEDED libsqlite3.so.0)
else()
  if(NOT VELLICOR_SQLITE_SOURCE_DIR)
    execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-sqlite.sh
                    OUTPUT_VARIABLE fetched RESULT_VARIABLE fetch_status
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT fetch_status EQUAL 0)
      message(FATAL_ERROR "scripts/fetch-sqlite.sh failed: set VELLICOR_SQLITE_SOURCE_DIR to a "
                          "folder holding sqlite3.c and sqlite3.h, or -DVELLICOR_SYSTEM_SQLITE=ON")
    endif()
    string(REGEX REPLACE ".*\n" "" fetched "${fetched}")
    set(VELLICOR_SQLITE_SOURCE_DIR "${fetched}" CACHE PATH
        "Folder holding the bundled SQLite's sqlite3.c and sqlite3.h; empty to fetch it" FORCE)
  endif()
  if(NOT EXISTS "${VELLICOR_SQLITE_SOURCE_DIR}/sqlite3.c")
    message(FATAL_ERROR "No sqlite3.c in VELLICOR_SQLITE_SOURCE_DIR=${VELLICOR_SQLITE_SOURCE_DIR}")
  endif()
  set(THREADS_PREFER_PTHREAD_FLAG ON)
  find_package(Threads REQUIRED)
  add_library(project_sqlite STATIC ${VELLICOR_SQLITE_SOURCE_DIR}/sqlite3.c)
  set_target_properties(project_sqlite PROPERTIES
    C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
  target_include_directories(project_sqlite SYSTEM PUBLIC ${VELLICOR_SQLITE_SOURCE_DIR})
  target_compile_definitions(project_sqlite PRIVATE ${PROJECT_SQLITE_OPTIONS})
  # Third-party code: its warnings are not ours to fix.
  target_compile_options(project_sqlite PRIVATE -w)
  target_link_libraries(project_sqlite PUBLIC Threads::Threads)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_libraries(project_sqlite PUBLIC m)
  endif()
  set(PROJECT_SQLITE_NEEDED "")
endif()
