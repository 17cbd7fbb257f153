# Shared part of the cross toolchains built on zig (scripts/fetch-zig.sh puts
# the pinned zig in build-toolchains/): clang with musl, mingw-w64 and the
# macOS SDK stubs, and a libc++ that zig links statically into every shared
# library. Expects ZIG_TARGET (a zig target triple, e.g. x86_64-linux-musl),
# CMAKE_SYSTEM_NAME and CMAKE_SYSTEM_PROCESSOR to be set by the including
# toolchain file.
#
# CMake is given small wrapper scripts (one folder per target) rather than
# `zig` itself, since zig needs its subcommand and target before the
# compiler's arguments. The wrappers also pin zig's caches (the libc++ and C
# library builds of each target) to the build tree, and the CPU to the
# target's baseline ISA: zig otherwise builds for the build machine's CPU
# when the target's architecture is the machine's own.
get_filename_component(_zig_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(_zig_version 0.14.0)
if(NOT ZIG_HOME)
  if(DEFINED ENV{ZIG_HOME})
    set(ZIG_HOME "$ENV{ZIG_HOME}")
  else()
    set(ZIG_HOME "${_zig_source_dir}/build-toolchains/zig-${_zig_version}")
  endif()
endif()
if(NOT EXISTS "${ZIG_HOME}/.toolchain-ready")
  message(FATAL_ERROR "No zig at ${ZIG_HOME}: run scripts/fetch-zig.sh")
endif()
# The mark ends with the checksum of the patch that keeps the C++ runtime's
# symbols inside each library: a toolchain fetched before the patch, or with
# another one, would export them.
file(SHA256 "${_zig_source_dir}/scripts/zig-runtime-exports.patch" _zig_patch_sha256)
file(STRINGS "${ZIG_HOME}/.toolchain-ready" _zig_ready LIMIT_COUNT 1)
if(NOT _zig_ready MATCHES " ${_zig_patch_sha256}$")
  message(FATAL_ERROR "The zig at ${ZIG_HOME} lacks scripts/zig-runtime-exports.patch: "
                      "run scripts/fetch-zig.sh")
endif()
# Seen by try_compile projects too, which re-read this file.
set(ENV{ZIG_HOME} "${ZIG_HOME}")

set(_zig_wrappers "${ZIG_HOME}/bin/${ZIG_TARGET}")
set(_zig_cache "${ZIG_HOME}/cache")
set(_zig_cpu baseline)
foreach(tool cc c++ ar ranlib)
  if(tool MATCHES "^c")
    set(_zig_args "${tool} -target ${ZIG_TARGET} -mcpu=${_zig_cpu}")
  else()
    set(_zig_args "${tool}")
  endif()
  file(CONFIGURE OUTPUT "${_zig_wrappers}/${tool}" @ONLY
       CONTENT "#!/bin/sh\nZIG_GLOBAL_CACHE_DIR='${_zig_cache}' ZIG_LOCAL_CACHE_DIR='${_zig_cache}' exec '${ZIG_HOME}/ziglang/zig' ${_zig_args} \"$@\"\n")
  file(CHMOD "${_zig_wrappers}/${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CMAKE_C_COMPILER "${_zig_wrappers}/cc")
set(CMAKE_CXX_COMPILER "${_zig_wrappers}/c++")
set(CMAKE_AR "${_zig_wrappers}/ar" CACHE FILEPATH "")
set(CMAKE_RANLIB "${_zig_wrappers}/ranlib" CACHE FILEPATH "")

# Nothing of the build machine is searched: zig brings the target's C
# library headers itself.
set(CMAKE_FIND_ROOT_PATH "${ZIG_HOME}/no-root")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Read by cmake/SharedLibrary.cmake: zig's linker always links libc++
# statically and takes no --exclude-libs (the export list alone decides).
set(PROJECT_ZIG_TOOLCHAIN ON)
# GoogleTest for the test programs is built from Debian's source package
# with this toolchain.
set(PROJECT_GTEST_SOURCE_DIR /usr/src/googletest)
