# JMH benchmarks of the published binding beside what a plugin would write
# instead, on Java 17 and on the newest JDK found (java/bench/jmh):
#   cmake --build --preset release --target java_bench_jmh
# JMH options go through VORN_JMH_OPTIONS (for a short look:
# -DVORN_JMH_OPTIONS="ChatBenchmark;-wi;1;-i;2"). Not run by the tests.
find_program(VORN_MAVEN mvn DOC "Apache Maven (Debian: maven)")
if(NOT VORN_MAVEN)
  return()
endif()
set(VORN_MAVEN_LOCAL_REPO ${PROJECT_SOURCE_DIR}/build/m2 CACHE PATH
    "Local Maven repository for the plugin tests and the JMH benchmarks")
set(VORN_JMH_OPTIONS "" CACHE STRING "Options for the JMH runner of target java_bench_jmh (a CMake list)")
get_filename_component(jmh_jdk17 ${Java_JAVAC_EXECUTABLE} REALPATH)
get_filename_component(jmh_jdk17 ${jmh_jdk17} DIRECTORY)
get_filename_component(jmh_jdk17 ${jmh_jdk17} DIRECTORY)
set(jmh_javas ${jmh_jdk17}/bin/java)
if(newer_jdk)
  list(APPEND jmh_javas ${newer_jdk}/bin/java)
endif()
add_custom_target(java_bench_jmh
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/bench/jmh/run_jmh.sh ${VORN_MAVEN} ${jmh_jdk17} ${VORN_MAVEN_LOCAL_REPO}
          ${VORN_MAVEN_REPO} ${VORN_MAVEN_VERSION} ${CMAKE_CURRENT_BINARY_DIR}/bench-jmh ${jmh_javas}
          -- ${VORN_JMH_OPTIONS}
  DEPENDS vorn_maven_repo
  USES_TERMINAL
  VERBATIM)
