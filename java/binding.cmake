# The Java binding over the C exports of both libraries (package io.vorn.natives):
#   target vellicor_quorvane_jar -> java/vellicor-quorvane.jar in the build tree
# A multi-release jar: the base classes (Java 17, JNA back-end) and, when a
# JDK 22 or newer is found, the foreign-function back-end under
# META-INF/versions/22; the libraries of this build under
# natives/linux-<cpu>/, plus any natives/ trees listed in
# VORN_JAR_EXTRA_NATIVES (for example the libraries of another CPU).

# The machine's jars, also in a build against another userland (a sysroot).
find_file(VORN_HOST_JNA_JAR NAMES jna.jar PATHS /usr/share/java NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          DOC "JNA jar (Debian: libjna-java)")
find_file(VORN_HOST_JUNIT_JAR NAMES junit-platform-console-standalone.jar PATHS /usr/share/java
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH DOC "JUnit 5 console launcher (Debian: junit5)")
if(NOT VORN_HOST_JNA_JAR)
  message(FATAL_ERROR "jna.jar not found: install Debian's libjna-java (scripts/install-deps.sh)")
endif()
set(VORN_JAR_EXTRA_NATIVES "" CACHE STRING
    "Directories holding a natives/<os>-<cpu>/ tree to put into the jar beside this build's libraries")

# A JDK 22 or newer for the foreign-function classes and their tests: the
# cache variable VORN_FFM_JDK, else the newest one under /usr/lib/jvm.
set(VORN_FFM_JDK "" CACHE STRING "Home of a JDK 22 or newer (empty: look under /usr/lib/jvm; none: build without)")
function(vorn_jdk_feature home out)
  set(${out} 0 PARENT_SCOPE)
  if(EXISTS ${home}/release AND EXISTS ${home}/bin/javac)
    file(STRINGS ${home}/release line REGEX "^JAVA_VERSION=")
    if(line MATCHES "JAVA_VERSION=\"([0-9]+)")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
    endif()
  endif()
endfunction()
set(ffm_jdk "")
if(VORN_FFM_JDK STREQUAL "none")
  # JNA back-end only, as on a machine without a newer JDK.
elseif(VORN_FFM_JDK)
  vorn_jdk_feature(${VORN_FFM_JDK} feature)
  if(feature LESS 22)
    message(FATAL_ERROR "VORN_FFM_JDK=${VORN_FFM_JDK} is not a JDK 22 or newer")
  endif()
  set(ffm_jdk ${VORN_FFM_JDK})
else()
  file(GLOB jdk_homes LIST_DIRECTORIES true /usr/lib/jvm/*)
  set(best 0)
  foreach(home IN LISTS jdk_homes)
    if(IS_DIRECTORY ${home} AND NOT IS_SYMLINK ${home})
      vorn_jdk_feature(${home} feature)
      if(feature GREATER_EQUAL 22 AND feature GREATER best)
        set(best ${feature})
        set(ffm_jdk ${home})
      endif()
    endif()
  endforeach()
endif()
if(ffm_jdk)
  message(STATUS "Java binding: foreign-function back-end built with ${ffm_jdk}")
else()
  message(STATUS "Java binding: no JDK 22 or newer found or used (VORN_FFM_JDK); "
                 "the jar has the JNA back-end only and only it is tested")
endif()

set(binding_dir ${CMAKE_CURRENT_SOURCE_DIR}/binding)
file(GLOB binding_sources CONFIGURE_DEPENDS ${binding_dir}/src/io/vorn/natives/*.java)
file(GLOB binding_sources22 CONFIGURE_DEPENDS ${binding_dir}/src22/io/vorn/natives/*.java)
set(out ${CMAKE_CURRENT_BINARY_DIR}/binding)
set(VORN_JAR ${CMAKE_CURRENT_BINARY_DIR}/vellicor-quorvane.jar)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(natives_platform linux-x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(natives_platform linux-aarch64)
else()
  set(natives_platform linux-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(base_classes ${out}/classes17)
set(ffm_classes ${out}/classes22)
set(natives_stage ${out}/stage)
set(jar_inputs -C ${base_classes} .)
set(compile_commands
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${base_classes} ${ffm_classes} ${natives_stage}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 17 -encoding UTF-8 -Xlint:all -Werror
          -cp ${VORN_HOST_JNA_JAR} -d ${base_classes} ${binding_sources})
if(ffm_jdk)
  list(APPEND compile_commands
    COMMAND ${ffm_jdk}/bin/javac --release 22 -encoding UTF-8 -Xlint:all,-restricted -Werror
            -cp ${base_classes} -d ${ffm_classes} ${binding_sources22})
  list(APPEND jar_inputs --release 22 -C ${ffm_classes} .)
endif()
# The newer JDK's jar tool: JDK 17's cannot read the class files it checks
# in a versioned directory.
set(jar_tool ${Java_JAR_EXECUTABLE})
if(ffm_jdk)
  set(jar_tool ${ffm_jdk}/bin/jar)
endif()
set(extra_natives "")
foreach(dir IN LISTS VORN_JAR_EXTRA_NATIVES)
  list(APPEND extra_natives -C ${dir} natives)
endforeach()
add_custom_command(
  OUTPUT ${VORN_JAR}
  ${compile_commands}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${natives_stage}/natives/${natives_platform}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vellicor_ffi> $<TARGET_FILE:quorvane_ffi>
          ${natives_stage}/natives/${natives_platform}/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VORN_JAR}
  COMMAND ${jar_tool} --create --file ${VORN_JAR}
          --manifest ${binding_dir}/MANIFEST.MF
          -C ${natives_stage} natives ${extra_natives} ${jar_inputs}
  DEPENDS ${binding_sources} ${binding_sources22} ${binding_dir}/MANIFEST.MF vellicor_ffi quorvane_ffi
  COMMENT "Building the Java binding jar"
  VERBATIM)
add_custom_target(vellicor_quorvane_jar ALL DEPENDS ${VORN_JAR})

# The JVM that runs the binding with JNA (the configured JDK) and, when one
# was found, the JVM that runs it with the foreign-function API.
set(jna_java ${Java_JAVA_EXECUTABLE})
set(test_jna_jar ${VORN_HOST_JNA_JAR})
# In a build against a sysroot for another CPU the tests run the sysroot's
# JVM under an emulator that looks library paths up in the sysroot first: the
# sysroot's JNA jar then matches the JNA native library it loads. For the
# machine's own CPU the sysroot's JNA would look for its native library in
# the machine's directories, so there the tests run the machine's JDK.
if(PORTABLE_SYSROOT AND EXISTS ${PORTABLE_SYSROOT}/usr/share/java/jna.jar)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR AND JAVA_HOME)
    set(jna_java ${JAVA_HOME}/bin/java)
  else()
    file(REAL_PATH ${PORTABLE_SYSROOT}/usr/share/java/jna.jar test_jna_jar)
  endif()
endif()
# The console launcher is copied into the build tree: under an emulator that
# looks up paths in a sysroot first, /usr/share/java would name the sysroot's.
if(VORN_HOST_JUNIT_JAR)
  configure_file(${VORN_HOST_JUNIT_JAR} ${out}/junit-platform-console-standalone.jar COPYONLY)
  set(junit_console ${out}/junit-platform-console-standalone.jar)
endif()
if(Java_VERSION_MAJOR GREATER_EQUAL 22)
  set(default_backend ffm)
else()
  set(default_backend jna)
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
  add_custom_target(vellicor_quorvane_jar_tests ALL DEPENDS ${out}/test-classes.stamp)
elseif(BUILD_TESTING)
  message(WARNING "junit-platform-console-standalone.jar not found (Debian: junit5): "
                  "the Java binding tests are not built")
endif()

# The suites run under LANG=C so that any reliance on the default charset
# shows: every string must still cross as UTF-8. The loader tests start child
# JVMs with the same launcher as the suite (in a portable build, the target
# userland's JVM through its runner).
# The foreign-function run uses the machine's newer JDK, which can load the
# libraries only when they are built for the machine's own CPU.
set(ffm_tests OFF)
if(ffm_jdk AND (NOT CMAKE_CROSSCOMPILING OR CMAKE_SYSTEM_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR))
  set(ffm_tests ON)
endif()
set(binding_test_timeout 300)
set(emulated_jvm_options "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(binding_test_timeout 1500) # a JVM under an emulator
  # The JVM's default spawn helper is a target binary the machine cannot
  # execute; fork and exec start the child launcher (a script) directly.
  set(emulated_jvm_options -Djdk.lang.Process.launchMechanism=FORK)
endif()
if(BUILD_TESTING AND NOT PROJECT_SANITIZE AND VORN_HOST_JUNIT_JAR)
  function(vorn_binding_test name java backend classpath)
    set(jvm_options ${ARGN})
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C --unset=JAVA_TOOL_OPTIONS
                     XDG_CACHE_HOME=${out}/cache-${name}
                     --unset=VELLICOR_LIBRARY_PATH --unset=QUORVANE_LIBRARY_PATH --unset=VORN_LIBRARY_DIR
                     ${java} --enable-native-access=ALL-UNNAMED ${jvm_options} ${emulated_jvm_options}
                     -Dtest.expected.backend=${backend}
                     -Dtest.child.java=${java}
                     -Dtest.binding.jar=${VORN_JAR}
                     -Dtest.binding.classpath=${classpath}
                     -Dtest.vellicor.lib=$<TARGET_FILE:vellicor_ffi>
                     -Dtest.quorvane.lib=$<TARGET_FILE:quorvane_ffi>
                     -Djava.io.tmpdir=${out}/tmp-${name}
                     -jar ${junit_console}
                     --class-path ${classpath}:${test_classes}
                     --select-package io.vorn.natives
                     --disable-banner --details=summary --fail-if-no-tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${binding_test_timeout})
    file(MAKE_DIRECTORY ${out}/tmp-${name})
  endfunction()
  vorn_binding_test(java_binding_${default_backend} ${jna_java} ${default_backend}
                    ${VORN_JAR}:${test_jna_jar})
  if(ffm_tests AND NOT default_backend STREQUAL "ffm")
    # No JNA on the class path: the foreign-function back-end needs none.
    # COMPAT makes the default charset follow LANG=C (US-ASCII) as on Java 17.
    vorn_binding_test(java_binding_ffm ${ffm_jdk}/bin/java ffm ${VORN_JAR} -Dfile.encoding=COMPAT)
  endif()
  # A temporary directory really mounted noexec, where the machine allows
  # mounting (root with CAP_SYS_ADMIN); skipped elsewhere. Not under an
  # emulator, which maps a library's code as data and so ignores noexec.
  if(NOT CMAKE_CROSSCOMPILING OR CMAKE_SYSTEM_PROCESSOR STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
    add_test(NAME java_binding_noexec_tmpdir
             COMMAND ${binding_dir}/tests/noexec_tmpdir_check.sh ${jna_java} ${VORN_JAR}:${test_jna_jar}
                     ${test_classes})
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
     CONTENT "${Java_JAVA_EXECUTABLE}\n${VORN_JAR}:${VORN_HOST_JNA_JAR}:${demo_classes}\n")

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
          ${Java_JAVA_EXECUTABLE} --enable-native-access=ALL-UNNAMED -Dvorn.natives.backend=jna
          -cp ${VORN_JAR}:${VORN_HOST_JNA_JAR}:${bench_classes} io.vorn.natives.bench.BindingBench)
if(ffm_jdk)
  # The newer JDK twice: the foreign-function API, then JNA on the same JIT
  # (Debian's JNA native library lives in the multiarch jni directory).
  list(APPEND bench_runs
    COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C
            ${ffm_jdk}/bin/java --enable-native-access=ALL-UNNAMED -Dvorn.natives.backend=ffm
            -cp ${VORN_JAR}:${bench_classes} io.vorn.natives.bench.BindingBench
    COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C
            ${ffm_jdk}/bin/java --enable-native-access=ALL-UNNAMED -Dvorn.natives.backend=jna
            -Djava.library.path=/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/jni
            -cp ${VORN_JAR}:${VORN_HOST_JNA_JAR}:${bench_classes} io.vorn.natives.bench.BindingBench)
endif()
add_custom_target(java_bench_binding
  ${bench_runs}
  DEPENDS java_bench_binding_classes
  USES_TERMINAL
  VERBATIM)
