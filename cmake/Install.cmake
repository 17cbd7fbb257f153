# `cmake --install` of a build: both libraries (file name = SONAME), their
# headers, a CMake package per library with an imported target
# (vellicor::vellicor_ffi, quorvane::quorvane_ffi) and a pkg-config file per
# library. The libraries link the C++ runtime statically, so a consumer needs
# nothing but the C runtime (and libsqlite3 for vellicor_ffi when built with
# VELLICOR_SYSTEM_SQLITE=ON).
include(CMakePackageConfigHelpers)

set(PROJECT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake)

function(project_install_library target namespace header)
  get_target_property(build_includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${build_includes}>;$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  install(TARGETS ${target} EXPORT ${namespace}Targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${namespace}Targets NAMESPACE ${namespace}::
          DESTINATION ${PROJECT_INSTALL_CMAKEDIR}/${namespace})

  set(PACKAGE_NAMESPACE ${namespace})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/package/Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/package/${namespace}Config.cmake
    INSTALL_DESTINATION ${PROJECT_INSTALL_CMAKEDIR}/${namespace})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/package/${namespace}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${namespace}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/package/${namespace}ConfigVersion.cmake
          DESTINATION ${PROJECT_INSTALL_CMAKEDIR}/${namespace})

  file(RELATIVE_PATH PC_PREFIX_FROM_PCFILEDIR /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" PC_PREFIX_FROM_PCFILEDIR "${PC_PREFIX_FROM_PCFILEDIR}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/${target}.pc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/package/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/${target}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

project_install_library(vellicor_ffi vellicor ${PROJECT_SOURCE_DIR}/vellicor-ffi/include/vellicor_ffi.h)
# The JNI methods' declarations, under the names this build exports.
install(FILES ${PROJECT_BINARY_DIR}/vellicor-ffi/generated/vellicor_jni.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
project_install_library(quorvane_ffi quorvane ${PROJECT_SOURCE_DIR}/quorvane-ffi/include/quorvane_ffi.h)

# Installs the build into a scratch prefix, then builds and runs a small C
# program against it twice: through find_package and through pkg-config.
# Not for sanitizer builds, whose libraries need the sanitizer runtime, nor
# for the cross builds, which ship in the jar rather than an installed tree.
if(BUILD_TESTING AND NOT PROJECT_SANITIZE AND NOT PROJECT_ZIG_TOOLCHAIN)
  # The runner is a list; '|' keeps it one argument on the way.
  string(REPLACE ";" "|" emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set(install_test_args
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/cmake/install-test
    -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
    -DGENERATOR=${CMAKE_GENERATOR}
    -DC_COMPILER=${CMAKE_C_COMPILER}
    -DEMULATOR=${emulator})
  if(CMAKE_TOOLCHAIN_FILE)
    list(APPEND install_test_args -DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE})
  endif()
  if(CMAKE_SYSROOT)
    list(APPEND install_test_args -DSYSROOT=${CMAKE_SYSROOT}
         "-DLINK_FLAGS=${CMAKE_EXE_LINKER_FLAGS}")
  endif()
  add_test(NAME install_consumer
           COMMAND ${CMAKE_COMMAND} ${install_test_args}
                   -P ${PROJECT_SOURCE_DIR}/cmake/install-test/run.cmake)
  set_tests_properties(install_consumer PROPERTIES
    PASS_REGULAR_EXPRESSION "installed tree works through CMake and pkg-config"
    TIMEOUT 300)
endif()
