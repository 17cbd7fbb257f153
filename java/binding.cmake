# The Java binding over every C export of both libraries (package io.vorn.natives):
#   target vellicor_quorvane_jar -> java/vellicor-quorvane.jar in the build tree
# One jar for Java 17 and newer: the API classes, the native declarations
# generated from the headers (java/glue), and natives/<platform>/ holding the
# two libraries and the JNI glue of this build, plus any natives/ trees listed
# in VORN_JAR_EXTRA_NATIVES (the libraries of other platforms). No
# third-party jar at run time.

find_file(VORN_HOST_JUNIT_JAR NAMES junit-platform-console-standalone.jar PATHS /usr/share/java
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "JUnit 5 console launcher (Debian: junit5)")
set(VORN_JAR_EXTRA_NATIVES "" CACHE STRING
    "Directories holding a natives/<platform>/ tree to put into the jar beside this build's libraries")

# A second, newer JDK the suites also run on: the cache variable
# VORN_NEWER_JDK, else the newest JDK 21 or newer under /usr/lib/jvm.
set(VORN_NEWER_JDK "" CACHE STRING "Home of a newer JDK to run the suites on too (empty: look under /usr/lib/jvm; none: only the configured one)")
function(vorn_jdk_feature home out)
  set(${out} 0 PARENT_SCOPE)
  if(EXISTS ${home}/release AND EXISTS ${home}/bin/java)
    file(STRINGS ${home}/release line REGEX "^JAVA_VERSION=")
    if(line MATCHES "JAVA_VERSION=\"([0-9]+)")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    endif()
  endif()
endfunction()
set(newer_jdk "")
if(VORN_NEWER_JDK STREQUAL "none")
elseif(VORN_NEWER_JDK)
  set(newer_jdk ${VORN_NEWER_JDK})
else()
  file(GLOB jdk_homes LIST_DIRECTORIES true /usr/lib/jvm/*)
  set(best ${Java_VERSION_MAJOR})
  foreach(home IN LISTS jdk_homes)
    if(IS_DIRECTORY ${home} AND NOT IS_SYMLINK ${home})
      vorn_jdk_feature(${home} feature)
      if(feature GREATER best)
        set(best ${feature})
        set(newer_jdk ${home})
      endif()
    endif()
  endforeach()
endif()
if(newer_jdk)
  message(STATUS "Java binding: suites also run on ${newer_jdk}")
endif()

set(binding_dir ${CMAKE_CURRENT_SOURCE_DIR}/binding)
file(GLOB binding_sources CONFIGURE_DEPENDS ${binding_dir}/src/io/vorn/natives/*.java)
list(APPEND binding_sources ${VORN_GENERATED_JAVA})
set(out ${CMAKE_CURRENT_BINARY_DIR}/binding)
set(VORN_JAR ${CMAKE_CURRENT_BINARY_DIR}/vellicor-quorvane.jar)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(natives_platform linux-x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(natives_platform linux-aarch64)
else()
  set(natives_platform linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(classes ${out}/classes)
set(natives_stage ${out}/stage)
set(extra_natives "")
foreach(dir IN LISTS VORN_JAR_EXTRA_NATIVES)
  list(APPEND extra_natives -C ${dir} natives)
endforeach()
add_custom_command(
  OUTPUT ${VORN_JAR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${classes} ${natives_stage}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -encoding UTF-8 -Xlint:all -Werror -d ${classes} ${binding_sources}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${natives_stage}/natives/${natives_platform}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vellicor_ffi> $<TARGET_FILE:quorvane_ffi>
          $<TARGET_FILE:vorn_natives_jni> ${natives_stage}/natives/${natives_platform}/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VORN_JAR}
  COMMAND ${Java_JAR_EXECUTABLE} --create --file ${VORN_JAR}
          --manifest ${binding_dir}/MANIFEST.MF
          -C ${natives_stage} natives ${extra_natives} -C ${classes} .
  DEPENDS ${binding_sources} ${binding_dir}/MANIFEST.MF vellicor_ffi quorvane_ffi vorn_natives_jni
          vorn_natives_generated
  COMMENT "Building the Java binding jar"
  VERBATIM)
add_custom_target(vellicor_quorvane_jar ALL DEPENDS ${VORN_JAR})

if(VORN_HOST_JUNIT_JAR)
  configure_file(${VORN_HOST_JUNIT_JAR} ${out}/junit-platform-console-standalone.jar COPYONLY)
  set(junit_console ${out}/junit-platform-console-standalone.jar)
endif()

# ---- JUnit tests ---------------------------------------------------------------
file(GLOB binding_tests CONFIGURE_DEPENDS ${binding_dir}/tests/io/vorn/natives/*.java)
set(test_classes ${out}/test-classes)
if(VORN_HOST_JUNIT_JAR)
  add_custom_command(
    OUTPUT ${out}/test-classes.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${test_classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -encoding UTF-8 -Xlint:all -Werror
            -cp ${VORN_JAR}:${junit_console} -d ${test_classes} ${binding_tests}
    COMMAND ${CMAKE_COMMAND} -E touch ${out}/test-classes.stamp
    DEPENDS ${binding_tests} ${VORN_JAR}
    COMMENT "Compiling the Java binding tests"
    VERBATIM)
  set(VORN_RELOCATED_JAR ${out}/relocated-binding.jar)
  add_custom_command(
    OUTPUT ${VORN_RELOCATED_JAR}
    COMMAND ${binding_dir}/tests/make_relocated_jar.sh ${Java_JAVAC_EXECUTABLE} ${Java_JAR_EXECUTABLE}
            ${VORN_RELOCATED_JAR} ${natives_stage} ${binding_sources}
    DEPENDS ${VORN_JAR} ${binding_dir}/tests/make_relocated_jar.sh
    COMMENT "Building a relocated copy of the binding for the tests"
    VERBATIM)
  add_custom_target(vellicor_quorvane_jar_tests ALL DEPENDS ${out}/test-classes.stamp ${VORN_RELOCATED_JAR})
  if(TARGET vorn_global_symbol_probe)
    add_dependencies(vellicor_quorvane_jar_tests vorn_global_symbol_probe)
  endif()
elseif(BUILD_TESTING)
  message(WARNING "junit-platform-console-standalone.jar not found (Debian: junit5): "
                  "the Java binding tests are not built")
endif()

# The suites run under LANG=C, so the default charset and the file-name
# encoding are ASCII: every string must still cross as UTF-8. A third run
# uses a Latin-1 locale (compiled into the build tree: few machines have
# one), so that file names are Latin-1 bytes. The loader tests start child
# JVMs with the same launcher as the suite.
set(binding_test_timeout 300)
set(emulated_jvm_options "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(binding_test_timeout 1500) # a JVM under an emulator
  set(emulated_jvm_options -Djdk.lang.Process.launchMechanism=FORK)
endif()
set(native_tests OFF)
if(NOT CMAKE_CROSSCOMPILING OR CMAKE_SYSTEM_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
  set(native_tests ON)
endif()
if(BUILD_TESTING AND NOT PROJECT_SANITIZE AND VORN_HOST_JUNIT_JAR)
  set(probe_option "")
  if(VORN_GLOBAL_SYMBOL_PROBE)
    set(probe_option -Dtest.global.symbol.probe=${VORN_GLOBAL_SYMBOL_PROBE})
  endif()
  function(vorn_binding_test name java locale charset)
    set(jvm_options ${ARGN})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env LANG=${locale} LC_ALL=${locale} LOCPATH=${out}/locales
                     --unset=JAVA_TOOL_OPTIONS XDG_CACHE_HOME=${out}/cache-${name}
                     --unset=VELLICOR_LIBRARY_PATH --unset=QUORVANE_LIBRARY_PATH --unset=VORN_LIBRARY_DIR
                     --unset=VORN_NATIVES_DIR
                     ${java} --enable-native-access=ALL-UNNAMED -Xcheck:jni ${jvm_options} ${emulated_jvm_options}
                     -Dtest.expected.charset=${charset}
                     -Dtest.child.java=${java}
                     -Dtest.binding.jar=${VORN_JAR}
                     -Dtest.relocated.jar=${VORN_RELOCATED_JAR}
                     -Dtest.vellicor.lib=$<TARGET_FILE:vellicor_ffi>
                     -Dtest.quorvane.lib=$<TARGET_FILE:quorvane_ffi>
                     -Dtest.glue.lib=$<TARGET_FILE:vorn_natives_jni>
                     -Dtest.vellicor.header=${PROJECT_SOURCE_DIR}/vellicor-ffi/include/vellicor_ffi.h
                     -Dtest.quorvane.header=${PROJECT_SOURCE_DIR}/quorvane-ffi/include/quorvane_ffi.h
                     ${probe_option}
                     -Djava.io.tmpdir=${out}/tmp-${name}
                     -jar ${junit_console}
                     --class-path ${VORN_JAR}:${test_classes}
                     --select-package io.vorn.natives
                     --disable-banner --details=summary --fail-if-no-tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${binding_test_timeout}
                         FAIL_REGULAR_EXPRESSION "WARNING in native method|FATAL ERROR in native method")
    file(MAKE_DIRECTORY ${out}/tmp-${name})
  endfunction()
  vorn_binding_test(java_binding_jdk${Java_VERSION_MAJOR} ${Java_JAVA_EXECUTABLE} C US-ASCII)
  if(newer_jdk AND native_tests)
    vorn_jdk_feature(${newer_jdk} newer_feature)
    # COMPAT makes the default charset follow the locale as on Java 17.
    vorn_binding_test(java_binding_jdk${newer_feature} ${newer_jdk}/bin/java C US-ASCII -Dfile.encoding=COMPAT)
  endif()
  if(native_tests)
    # File names in Latin-1: es_ES.ISO-8859-1 compiled into the build tree.
    add_test(NAME java_binding_latin1_locale
             COMMAND localedef -i es_ES -f ISO-8859-1 ${out}/locales/es_ES.ISO-8859-1)
    set_tests_properties(java_binding_latin1_locale PROPERTIES FIXTURES_SETUP vorn_latin1_locale)
    vorn_binding_test(java_binding_latin1_file_names ${Java_JAVA_EXECUTABLE} es_ES.ISO-8859-1 ISO-8859-1
                      -Dfile.encoding=ISO-8859-1)
    set_tests_properties(java_binding_latin1_file_names PROPERTIES FIXTURES_REQUIRED vorn_latin1_locale)
    file(MAKE_DIRECTORY ${out}/locales)
  endif()
  # A temporary directory really mounted noexec, where the machine allows
  # mounting (root with CAP_SYS_ADMIN); skipped elsewhere.
  if(native_tests)
    add_test(NAME java_binding_noexec_tmpdir
             COMMAND ${binding_dir}/tests/noexec_tmpdir_check.sh ${Java_JAVA_EXECUTABLE} ${VORN_JAR} ${test_classes})
    set_tests_properties(java_binding_noexec_tmpdir PROPERTIES SKIP_RETURN_CODE 77
                         TIMEOUT ${binding_test_timeout} PASS_REGULAR_EXPRESSION "noexec fallback OK")
  endif()
endif()

# ---- Demo -------------------------------------------------------------------------
set(demo_classes ${out}/demo-classes)
add_custom_command(
  OUTPUT ${out}/demo-classes.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${demo_classes}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -encoding UTF-8 -Xlint:all -Werror
          -cp ${VORN_JAR} -d ${demo_classes} ${binding_dir}/demo/ServerDemo.java
  COMMAND ${CMAKE_COMMAND} -E touch ${out}/demo-classes.stamp
  DEPENDS ${binding_dir}/demo/ServerDemo.java ${VORN_JAR}
  COMMENT "Compiling the Java demo"
  VERBATIM)
add_custom_target(vellicor_quorvane_demo ALL DEPENDS ${out}/demo-classes.stamp)
# What scripts/demo.sh runs: the JVM, its class path and the main class.
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/demo-command.txt
     CONTENT "${Java_JAVA_EXECUTABLE}\n${VORN_JAR}:${demo_classes}\n")

# ---- Benchmarks -----------------------------------------------------------------------
# cmake --build --preset release --target java_bench_binding
file(GLOB binding_bench CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/binding/*.java)
set(bench_classes ${out}/bench-classes)
add_custom_command(
  OUTPUT ${out}/bench-classes.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${bench_classes}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -encoding UTF-8 -Xlint:all -Werror
          -cp ${VORN_JAR} -d ${bench_classes} ${binding_bench}
  COMMAND ${CMAKE_COMMAND} -E touch ${out}/bench-classes.stamp
  DEPENDS ${binding_bench} ${VORN_JAR}
  COMMENT "Compiling the Java binding benchmarks"
  VERBATIM)
add_custom_target(java_bench_binding_classes DEPENDS ${out}/bench-classes.stamp)
set(bench_runs
  COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C
          ${Java_JAVA_EXECUTABLE} --enable-native-access=ALL-UNNAMED
          -cp ${VORN_JAR}:${bench_classes} io.vorn.natives.bench.BindingBench)
if(newer_jdk)
  list(APPEND bench_runs
    COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C
            ${newer_jdk}/bin/java --enable-native-access=ALL-UNNAMED
            -cp ${VORN_JAR}:${bench_classes} io.vorn.natives.bench.BindingBench)
endif()
# cmake --build --preset release --target java_bench_binding_hot
set(hot_runs COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C ${Java_JAVA_EXECUTABLE} --enable-native-access=ALL-UNNAMED
              -cp ${VORN_JAR}:${bench_classes} io.vorn.natives.bench.HotCallsBench)
if(newer_jdk)
  list(APPEND hot_runs COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C ${newer_jdk}/bin/java
       --enable-native-access=ALL-UNNAMED -cp ${VORN_JAR}:${bench_classes} io.vorn.natives.bench.HotCallsBench)
endif()
add_custom_target(java_bench_binding_hot ${hot_runs} DEPENDS java_bench_binding_classes USES_TERMINAL VERBATIM)

add_custom_target(java_bench_binding
  ${bench_runs}
  DEPENDS java_bench_binding_classes
  USES_TERMINAL
  VERBATIM)
