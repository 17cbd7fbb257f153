# Shared part of the portable toolchains: g++ 12 with its C++20 headers and
# static libstdc++, linked against Debian 11's glibc 2.31 (in a sysroot made
# by scripts/make-sysroot.sh), so that the libraries load on every glibc
# from 2.17 on. Expects PORTABLE_ARCH (x86_64 or aarch64), PORTABLE_TRIPLE
# and the compilers to be set by the including toolchain file.
#
# What GCC 12's static runtime brings in that glibc 2.31 lacks is dealt with
# here and in glibc_compat.c:
#   - libgcc_eh.a calls _dl_find_object (2.35): GCC 10's unwinder from the
#     sysroot is searched first (it uses dl_iterate_phdr);
#   - libstdc++.a reads __libc_single_threaded (2.32) and calls arc4random
#     (2.36) and getrandom (2.25): hidden stand-ins, linked into every
#     executable and shared library by the top-level CMakeLists.txt;
#   - before 2.34 pthread lives in libpthread.so.0: without -pthread the
#     weak pthread references of libstdc++ resolve to nothing and mutexes
#     silently become no-ops.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${PORTABLE_ARCH})

get_filename_component(_portable_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
if(NOT PORTABLE_SYSROOT)
  if(DEFINED ENV{PORTABLE_SYSROOT})
    set(PORTABLE_SYSROOT "$ENV{PORTABLE_SYSROOT}")
  else()
    set(PORTABLE_SYSROOT "${_portable_source_dir}/build-sysroot/${PORTABLE_ARCH}")
  endif()
endif()
if(NOT EXISTS "${PORTABLE_SYSROOT}/.sysroot-ready")
  message(FATAL_ERROR "No sysroot at ${PORTABLE_SYSROOT}: run scripts/make-sysroot.sh ${PORTABLE_ARCH}")
endif()
# Seen by try_compile projects too, which re-read this file.
set(ENV{PORTABLE_SYSROOT} "${PORTABLE_SYSROOT}")
set(CMAKE_SYSROOT "${PORTABLE_SYSROOT}")

set(CMAKE_FIND_ROOT_PATH "${PORTABLE_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's g++ searches its own multiarch folders before the sysroot's, so
# the sysroot's are named first; -B finds its crt1.o and crti.o.
set(_portable_lib "${PORTABLE_SYSROOT}/usr/lib/${PORTABLE_TRIPLE}")
set(_portable_link
    "-pthread -static-libstdc++ -static-libgcc"
    " -L${PORTABLE_SYSROOT}/usr/lib/portable-unwind"
    " -L${_portable_lib} -L${PORTABLE_SYSROOT}/lib/${PORTABLE_TRIPLE} -B${_portable_lib}"
    " -Wl,-rpath-link,${_portable_lib}:${PORTABLE_SYSROOT}/lib/${PORTABLE_TRIPLE}")
string(CONCAT _portable_link ${_portable_link})
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_portable_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_portable_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_portable_link}")

# Test programs run on the sysroot's C library and loader.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${_portable_source_dir}/cmake/portable/run-in-sysroot.sh;${PORTABLE_ARCH};${PORTABLE_SYSROOT}")

# Read by the top-level CMakeLists.txt.
set(PROJECT_GLIBC_COMPAT ON)
# The newest glibc symbol version the libraries may need.
set(PROJECT_MAX_GLIBC_VERSION 2.17)

# GoogleTest is built from Debian's source package for the target; the
# machine's libgtest.a is built for the machine's glibc.
set(PROJECT_GTEST_SOURCE_DIR /usr/src/googletest)

# jni.h and jni_md.h are the same for every Linux architecture: the
# machine's JDK provides them. The JVM test runs the sysroot's own JVM.
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  find_program(_portable_javac javac NO_CMAKE_FIND_ROOT_PATH)
  if(_portable_javac)
    file(REAL_PATH "${_portable_javac}" _portable_javac)
    get_filename_component(_portable_jdk "${_portable_javac}" DIRECTORY)
    get_filename_component(_portable_jdk "${_portable_jdk}" DIRECTORY)
    set(JAVA_HOME "${_portable_jdk}" CACHE PATH "JDK for jni.h and javac")
  endif()
endif()
if(JAVA_HOME)
  set(JAVA_INCLUDE_PATH "${JAVA_HOME}/include" CACHE PATH "")
  set(JAVA_INCLUDE_PATH2 "${JAVA_HOME}/include/linux" CACHE PATH "")
  set(JAVA_JVM_LIBRARY "${JAVA_HOME}/lib/server/libjvm.so" CACHE FILEPATH "")
endif()
# JUnit's console launcher is plain Java: the machine's serves (Debian 11's
# lacks the Jupiter API). JNA has a native part, so its jar is the
# sysroot's (found there by the re-rooted search), matching the sysroot's
# libjnidispatch that the sysroot's JVM loads (the machine's needs glibc 2.34).
if(EXISTS /usr/share/java/junit-platform-console-standalone.jar)
  set(VORN_JUNIT_CONSOLE_JAR /usr/share/java/junit-platform-console-standalone.jar
      CACHE FILEPATH "JUnit 5 console launcher")
endif()
if(PORTABLE_ARCH STREQUAL "x86_64")
  set(_portable_jvm_arch amd64)
else()
  set(_portable_jvm_arch arm64)
endif()
set(PORTABLE_SYSROOT_JAVA "${PORTABLE_SYSROOT}/usr/lib/jvm/java-17-openjdk-${_portable_jvm_arch}/bin/java")
