# The binding published as Java libraries are: a Maven-layout repository
#   target vorn_maven_repo -> java/maven-repo/io/vorn/vellicor-quorvane/<version>/ in the build tree
# holding the jar (the binding jar with Automatic-Module-Name and its version
# in the manifest), a sources jar, a javadoc jar (the JDK's javadoc) and a pom
# without dependencies, each with its .md5/.sha1/.sha256/.sha512 checksum.
# A plugin's build points a repository at that folder (README: "Published
# artifacts").
set(VORN_MAVEN_GROUP io.vorn)
set(VORN_MAVEN_ARTIFACT vellicor-quorvane)
set(VORN_MAVEN_VERSION ${PROJECT_VERSION})
set(VORN_MAVEN_REPO ${CMAKE_CURRENT_BINARY_DIR}/maven-repo)

set(publish_dir ${CMAKE_CURRENT_SOURCE_DIR}/publish)
set(publish_out ${CMAKE_CURRENT_BINARY_DIR}/publish)
configure_file(${publish_dir}/pom.xml.in ${publish_out}/${VORN_MAVEN_ARTIFACT}.pom @ONLY)
configure_file(${publish_dir}/publish.mf ${publish_out}/publish.mf @ONLY)

if(Java_JAVADOC_EXECUTABLE)
  set(javadoc_tool ${Java_JAVADOC_EXECUTABLE})
else()
  get_filename_component(java_bin ${Java_JAVAC_EXECUTABLE} DIRECTORY)
  set(javadoc_tool ${java_bin}/javadoc)
endif()

set(published_jar ${publish_out}/${VORN_MAVEN_ARTIFACT}.jar)
set(sources_jar ${publish_out}/${VORN_MAVEN_ARTIFACT}-sources.jar)
set(javadoc_jar ${publish_out}/${VORN_MAVEN_ARTIFACT}-javadoc.jar)
set(javadoc_dir ${publish_out}/javadoc)
set(sources_stage ${publish_out}/sources)

# The sources jar holds what the classes were compiled from: the API
# sources and the native declarations generated from the headers.
set(all_binding_sources ${binding_sources})

add_custom_command(
  OUTPUT ${published_jar} ${sources_jar} ${javadoc_jar}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${published_jar} ${sources_jar} ${javadoc_jar} ${javadoc_dir} ${sources_stage}
  # The published jar is the binding jar as built, with the module name and
  # version added to its manifest.
  COMMAND ${CMAKE_COMMAND} -E copy ${VORN_JAR} ${published_jar}
  COMMAND ${Java_JAR_EXECUTABLE} --update --file ${published_jar} --manifest ${publish_out}/publish.mf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sources_stage}/io/vorn/natives
  COMMAND ${CMAKE_COMMAND} -E copy ${all_binding_sources} ${sources_stage}/io/vorn/natives/
  COMMAND ${Java_JAR_EXECUTABLE} --create --file ${sources_jar} -C ${sources_stage} .
  # The public API as a Java 17 plugin sees it; -quiet keeps the per-file
  # progress out of the build log.
  COMMAND ${javadoc_tool} -quiet --release 17 -encoding UTF-8 -docencoding UTF-8 -charset UTF-8
          -Xdoclint:all,-missing -Werror
          -doctitle "Vellicor and Quorvane native engines ${VORN_MAVEN_VERSION}"
          -d ${javadoc_dir} ${binding_sources}
  COMMAND ${Java_JAR_EXECUTABLE} --create --file ${javadoc_jar} -C ${javadoc_dir} .
  DEPENDS ${VORN_JAR} ${all_binding_sources} ${publish_out}/publish.mf vellicor_quorvane_jar
  COMMENT "Building the published jar, sources jar and javadoc jar"
  VERBATIM)

set(repo_stamp ${publish_out}/maven-repo.stamp)
add_custom_command(
  OUTPUT ${repo_stamp}
  COMMAND ${CMAKE_COMMAND} -DREPO=${VORN_MAVEN_REPO} -DGROUP=${VORN_MAVEN_GROUP}
          -DARTIFACT=${VORN_MAVEN_ARTIFACT} -DVERSION=${VORN_MAVEN_VERSION}
          -DJAR=${published_jar} -DSOURCES=${sources_jar} -DJAVADOC=${javadoc_jar}
          -DPOM=${publish_out}/${VORN_MAVEN_ARTIFACT}.pom
          -P ${publish_dir}/make_maven_repo.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${repo_stamp}
  DEPENDS ${published_jar} ${sources_jar} ${javadoc_jar} ${publish_out}/${VORN_MAVEN_ARTIFACT}.pom
          ${publish_dir}/make_maven_repo.cmake
  COMMENT "Laying out the Maven repository ${VORN_MAVEN_REPO}"
  VERBATIM)
add_custom_target(vorn_maven_repo ALL DEPENDS ${repo_stamp})
