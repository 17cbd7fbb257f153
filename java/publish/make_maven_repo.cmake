# Lays out one artifact as a Maven repository does, with the checksum files
# Maven's resolver reads (.md5, .sha1) and the newer ones (.sha256, .sha512):
#   <REPO>/<group as folders>/<ARTIFACT>/<VERSION>/<ARTIFACT>-<VERSION>[-classifier].jar, .pom
#   <REPO>/<group as folders>/<ARTIFACT>/maven-metadata.xml
# cmake -DREPO=... -DGROUP=... -DARTIFACT=... -DVERSION=... -DJAR=... -DSOURCES=... -DJAVADOC=... -DPOM=...
#       -P make_maven_repo.cmake
foreach(var REPO GROUP ARTIFACT VERSION JAR SOURCES JAVADOC POM)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_maven_repo.cmake: ${var} is not set")
  endif()
endforeach()

string(REPLACE "." "/" group_path "${GROUP}")
set(artifact_dir "${REPO}/${group_path}/${ARTIFACT}")
set(version_dir "${artifact_dir}/${VERSION}")
# A stale file of another version or layout must not survive beside this one.
file(REMOVE_RECURSE "${artifact_dir}")
file(MAKE_DIRECTORY "${version_dir}")

function(publish source name)
  set(target "${version_dir}/${name}")
  file(COPY_FILE "${source}" "${target}")
  foreach(algorithm MD5 SHA1 SHA256 SHA512)
    file(${algorithm} "${target}" digest)
    string(TOLOWER "${algorithm}" extension)
    file(WRITE "${target}.${extension}" "${digest}")
  endforeach()
endfunction()

set(base "${ARTIFACT}-${VERSION}")
publish("${JAR}" "${base}.jar")
publish("${SOURCES}" "${base}-sources.jar")
publish("${JAVADOC}" "${base}-javadoc.jar")
publish("${POM}" "${base}.pom")

string(TIMESTAMP updated "%Y%m%d%H%M%S" UTC)
file(WRITE "${artifact_dir}/maven-metadata.xml"
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<metadata>
  <groupId>${GROUP}</groupId>
  <artifactId>${ARTIFACT}</artifactId>
  <versioning>
    <latest>${VERSION}</latest>
    <release>${VERSION}</release>
    <versions>
      <version>${VERSION}</version>
    </versions>
    <lastUpdated>${updated}</lastUpdated>
  </versioning>
</metadata>
")
foreach(algorithm MD5 SHA1 SHA256 SHA512)
  file(${algorithm} "${artifact_dir}/maven-metadata.xml" digest)
  string(TOLOWER "${algorithm}" extension)
  file(WRITE "${artifact_dir}/maven-metadata.xml.${extension}" "${digest}")
endforeach()
