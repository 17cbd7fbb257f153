# A plugin's view of the published binding (java/plugin-test):
#  - java_plugin_build: the plugin-like Maven project shades and relocates
#    the binding from the build's Maven repository, with and without
#    Multi-Release (plugin_build.sh);
#  - java_plugin_suite_<jar>_java<N>: the binding's JUnit suite, relocated
#    inside each plugin jar, on every JVM found (17, 21, 25), JNA on no class
#    path;
#  - java_plugin_reload_java<N>: 50 reloads in fresh class loaders, and two
#    relocated copies sharing one state (checks/ReloadCheck.java);
#  - java_plugin_safepoint_java<N>: the longest time to reach a safepoint
#    while 4 threads put 10,000,000 blocks under System.gc() every 10 ms,
#    beside the same threads in plain Java (safepoint_check.sh).
# Maven fetches its plugins and JUnit once from Maven Central into
# build/m2 (shared by the presets) and works offline after that.
# Development builds of this machine only: the sanitizer builds cannot load
# into a JVM, and the portable builds test their natives through the suites.
set(VORN_PLUGIN_TESTS_DEFAULT OFF)
if(BUILD_TESTING AND NOT PROJECT_SANITIZE AND NOT CMAKE_CROSSCOMPILING AND NOT PORTABLE_SYSROOT)
  set(VORN_PLUGIN_TESTS_DEFAULT ON)
endif()
option(VORN_PLUGIN_TESTS "Test the published binding shaded into a plugin (needs Maven)" ${VORN_PLUGIN_TESTS_DEFAULT})
if(NOT VORN_PLUGIN_TESTS)
  return()
endif()
find_program(VORN_MAVEN mvn DOC "Apache Maven (Debian: maven)")
if(NOT VORN_MAVEN)
  message(WARNING "mvn not found (Debian: maven, scripts/install-deps.sh): the plugin tests are not run")
  return()
endif()
set(VORN_MAVEN_LOCAL_REPO ${PROJECT_SOURCE_DIR}/build/m2 CACHE PATH
    "Local Maven repository for the plugin tests and the JMH benchmarks")
set(VORN_JDK21 ${PROJECT_SOURCE_DIR}/build/jdk21 CACHE PATH
    "A Java 21 runtime for the plugin tests (scripts/fetch-java21.sh)")
set(VORN_JUNIT_PLATFORM_VERSION 1.11.4)

# The JVMs: the configured JDK (17), the Java 21 runtime when fetched, and
# the newest JDK found (binding.cmake).
get_filename_component(jdk17_home ${Java_JAVAC_EXECUTABLE} REALPATH)
get_filename_component(jdk17_home ${jdk17_home} DIRECTORY)
get_filename_component(jdk17_home ${jdk17_home} DIRECTORY)
set(plugin_jvms ${Java_VERSION_MAJOR} ${jdk17_home}/bin/java)
if(EXISTS ${VORN_JDK21}/bin/java)
  list(APPEND plugin_jvms 21 ${VORN_JDK21}/bin/java)
else()
  message(STATUS "Plugin tests: no Java 21 runtime in ${VORN_JDK21} (scripts/fetch-java21.sh); Java 21 is not tested")
endif()
if(newer_jdk)
  vorn_jdk_feature(${newer_jdk} newest_feature)
  list(APPEND plugin_jvms ${newest_feature} ${newer_jdk}/bin/java)
endif()

set(plugin_dir ${CMAKE_CURRENT_SOURCE_DIR}/plugin-test)
set(plugin_out ${CMAKE_CURRENT_BINARY_DIR}/plugin-test)
set(published_jar_in_repo
    ${VORN_MAVEN_REPO}/io/vorn/${VORN_MAVEN_ARTIFACT}/${VORN_MAVEN_VERSION}/${VORN_MAVEN_ARTIFACT}-${VORN_MAVEN_VERSION}.jar)
set(junit_console_jar ${VORN_MAVEN_LOCAL_REPO}/org/junit/platform/junit-platform-console-standalone/${VORN_JUNIT_PLATFORM_VERSION}/junit-platform-console-standalone-${VORN_JUNIT_PLATFORM_VERSION}.jar)
set(relocated_package org.example.plugin.libs.vorn)

add_test(NAME java_plugin_build
         COMMAND ${plugin_dir}/plugin_build.sh ${VORN_MAVEN} ${jdk17_home} ${VORN_MAVEN_LOCAL_REPO}
                 ${VORN_MAVEN_REPO} ${VORN_MAVEN_VERSION} ${binding_dir}/tests ${published_jar_in_repo}
                 ${plugin_out} ${VORN_JUNIT_PLATFORM_VERSION})
set_tests_properties(java_plugin_build PROPERTIES
  FIXTURES_SETUP vorn_plugin_jars PASS_REGULAR_EXPRESSION "plugin jars OK" TIMEOUT 900 RUN_SERIAL TRUE)

# The binding's own relocated copy (binding.cmake), which the suite loads
# beside the plugin's.
set(relocated_option "")
if(VORN_RELOCATED_JAR)
  set(relocated_option -Dtest.relocated.jar=${VORN_RELOCATED_JAR})
endif()

# Two suites are tied to the binding's own package by design and run in the
# plain suites only: DeclarationsTest compares the headers with the
# generated classes named io.vorn.natives.* (what it checks is fixed at build
# time, before any shading), and IsolationTest's probe library binds its
# native method by the JNI name of the unrelocated class.
set(unshaded_only_suites ".*\\.(DeclarationsTest|IsolationTest)")

set(jvm_list ${plugin_jvms})
while(jvm_list)
  list(POP_FRONT jvm_list feature java)
  # Java 18 and newer default to UTF-8; COMPAT makes the default charset
  # follow LANG=C again, as the suite expects.
  set(charset_option "")
  if(feature GREATER_EQUAL 18)
    set(charset_option -Dfile.encoding=COMPAT)
  endif()
  foreach(jar plugin-multi-release plugin-plain)
    set(name java_plugin_suite_${jar}_java${feature})
    set(shaded ${plugin_out}/maven/${jar}.jar)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env LANG=C LC_ALL=C --unset=JAVA_TOOL_OPTIONS
                     XDG_CACHE_HOME=${plugin_out}/cache-${name}
                     --unset=VELLICOR_LIBRARY_PATH --unset=QUORVANE_LIBRARY_PATH --unset=VORN_LIBRARY_DIR
                     --unset=VORN_NATIVES_DIR
                     ${java} --enable-native-access=ALL-UNNAMED -Xcheck:jni ${charset_option}
                     -Dtest.expected.charset=US-ASCII
                     -Dtest.child.java=${java}
                     -Dtest.binding.jar=${shaded}
                     ${relocated_option}
                     -Dtest.vellicor.lib=$<TARGET_FILE:vellicor_ffi>
                     -Dtest.quorvane.lib=$<TARGET_FILE:quorvane_ffi>
                     -Dtest.glue.lib=$<TARGET_FILE:vorn_natives_jni>
                     -Dtest.vellicor.header=${PROJECT_SOURCE_DIR}/vellicor-ffi/include/vellicor_ffi.h
                     -Dtest.quorvane.header=${PROJECT_SOURCE_DIR}/quorvane-ffi/include/quorvane_ffi.h
                     ${probe_option}
                     -Djava.io.tmpdir=${plugin_out}/tmp-${name}
                     -jar ${junit_console_jar} execute
                     --class-path ${shaded}
                     --select-package ${relocated_package}
                     --exclude-classname ${unshaded_only_suites}
                     --disable-banner --details=summary --fail-if-no-tests)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED vorn_plugin_jars TIMEOUT 600
                         FAIL_REGULAR_EXPRESSION "WARNING in native method|FATAL ERROR in native method")
    file(MAKE_DIRECTORY ${plugin_out}/tmp-${name})
  endforeach()

  add_test(NAME java_plugin_reload_java${feature}
           COMMAND ${CMAKE_COMMAND} -E env --unset=JAVA_TOOL_OPTIONS
                   --unset=VELLICOR_LIBRARY_PATH --unset=QUORVANE_LIBRARY_PATH --unset=VORN_LIBRARY_DIR
                   --unset=VORN_NATIVES_DIR
                   ${java} --enable-native-access=ALL-UNNAMED -Xmx256m -Xms256m -XX:+AlwaysPreTouch
                   -Djava.io.tmpdir=${plugin_out}/tmp-reload-java${feature}
                   -cp ${plugin_out}/checks ReloadCheck 50 ${published_jar_in_repo}
                   ${plugin_out}/maven/plugin-plain.jar ${relocated_package})
  set_tests_properties(java_plugin_reload_java${feature} PROPERTIES
    FIXTURES_REQUIRED vorn_plugin_jars PASS_REGULAR_EXPRESSION "reload check passed" TIMEOUT 600)
  file(MAKE_DIRECTORY ${plugin_out}/tmp-reload-java${feature})

  # RUN_SERIAL: the time to reach a safepoint is what is measured; another
  # test on the same cores would only add its own noise.
  add_test(NAME java_plugin_safepoint_java${feature}
           COMMAND ${CMAKE_COMMAND} -E env --unset=JAVA_TOOL_OPTIONS
                   --unset=VELLICOR_LIBRARY_PATH --unset=QUORVANE_LIBRARY_PATH --unset=VORN_LIBRARY_DIR
                   --unset=VORN_NATIVES_DIR
                   ${plugin_dir}/safepoint_check.sh ${java} ${published_jar_in_repo}:${plugin_out}/checks
                   ${plugin_out}/safepoint-java${feature} 4 10000000 1000000)
  set_tests_properties(java_plugin_safepoint_java${feature} PROPERTIES
    FIXTURES_REQUIRED vorn_plugin_jars RUN_SERIAL TRUE TIMEOUT 900 SKIP_RETURN_CODE 77
    PASS_REGULAR_EXPRESSION "safepoint check passed")
endwhile()
