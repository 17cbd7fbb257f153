# Pieces of the portable builds (cmake/portable/*.cmake toolchains) that
# must live in the project rather than in the toolchain file.
#
# PROJECT_GLIBC_COMPAT: links cmake/portable/glibc_compat.c into every
#   executable and shared library (project_portable_finish, called last).
# PROJECT_MAX_GLIBC_VERSION: the ABI tests fail on a library that needs a
#   newer glibc symbol version than this.
# PORTABLE_SYSROOT_JAVA: the JVM tests run the sysroot's java, through the
#   same runner as the test programs.
set(PROJECT_MAX_GLIBC_VERSION "${PROJECT_MAX_GLIBC_VERSION}" CACHE STRING
    "Newest GLIBC_x.y symbol version the libraries may need; empty for no limit")

if(PROJECT_GLIBC_COMPAT)
  add_library(project_glibc_compat OBJECT ${PROJECT_SOURCE_DIR}/cmake/portable/glibc_compat.c)
endif()

if(PORTABLE_SYSROOT_JAVA)
  # The JVM runs under qemu-user on both architectures (x86-64 on x86-64
  # too): qemu looks up every absolute path the JVM opens (the JDK's own
  # files, the libraries it loads) in the sysroot first, which the loader-based runner
  # of the test programs does not.
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sysroot-java
       CONTENT "#!/bin/sh\nexec qemu-${PORTABLE_ARCH} -L \"${PORTABLE_SYSROOT}\" \"${PORTABLE_SYSROOT_JAVA}\" \"$@\"\n")
  file(CHMOD ${CMAKE_BINARY_DIR}/sysroot-java PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(Java_JAVA_EXECUTABLE ${CMAKE_BINARY_DIR}/sysroot-java CACHE FILEPATH "The JVM the tests run" FORCE)
endif()

function(_project_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _project_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(project_portable_finish)
  if(NOT PROJECT_GLIBC_COMPAT)
    return()
  endif()
  _project_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      target_sources(${t} PRIVATE $<TARGET_OBJECTS:project_glibc_compat>)
    endif()
  endforeach()
endfunction()
