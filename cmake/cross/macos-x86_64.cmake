# Toolchain of the macos-x86_64 preset: see zig-common.cmake. macOS 11 is the
# oldest release the library supports (LC_BUILD_VERSION's minos). Built and
# checked from outside (scripts/check-macos.sh), not run: no macOS here.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_OSX_DEPLOYMENT_TARGET 11.0)
set(ZIG_TARGET x86_64-macos.11.0)
include(${CMAKE_CURRENT_LIST_DIR}/zig-common.cmake)
