# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DWORK_DIR=... -DGENERATOR=...
#       -DC_COMPILER=... [-DTOOLCHAIN_FILE=...] [-DSYSROOT=... -DLINK_FLAGS=...] [-DEMULATOR=a|b|c]
#       -P run.cmake
#
# Installs the build at BUILD_DIR into WORK_DIR/prefix, then builds the C
# consumer in SOURCE_DIR against that tree through the CMake packages and
# through pkg-config, and runs both programs (through EMULATOR when the
# build is for another C library or architecture).
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " text)
    message(FATAL_ERROR "failed (${rc}): ${text}")
  endif()
endfunction()

string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(lib libvellicor_ffi.so libquorvane_ffi.so)
  file(GLOB_RECURSE found ${prefix}/*/${lib})
  if(NOT found)
    message(FATAL_ERROR "${lib} not installed")
  endif()
  list(GET found 0 library)
  get_filename_component(libdir ${library} DIRECTORY)
endforeach()

# Every JNI method the library exports is declared in the installed
# vellicor_jni.h under the same name.
file(GLOB_RECURSE jni_header ${prefix}/*/vellicor_jni.h)
if(NOT jni_header)
  message(FATAL_ERROR "vellicor_jni.h not installed")
endif()
file(READ ${jni_header} jni_header_text)
file(STRINGS ${BUILD_DIR}/vellicor-ffi/libvellicor_ffi.exports jni_exports REGEX "^Java_")
list(LENGTH jni_exports jni_count)
if(jni_count EQUAL 0)
  message(FATAL_ERROR "no JNI export listed for libvellicor_ffi")
endif()
foreach(name IN LISTS jni_exports)
  string(FIND "${jni_header_text}" "JNICALL ${name}(" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed vellicor_jni.h does not declare ${name}")
  endif()
endforeach()

# Through the CMake packages. The package folders are given directly: a
# cross toolchain re-roots package searches into its sysroot.
set(toolchain "")
if(TOOLCHAIN_FILE)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/cmake-build -G ${GENERATOR}
    ${toolchain} -DCMAKE_BUILD_TYPE=Release
    -Dvellicor_DIR=${libdir}/cmake/vellicor -Dquorvane_DIR=${libdir}/cmake/quorvane)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${EMULATOR} ${WORK_DIR}/cmake-build/consumer)

# Through pkg-config, with the compiler driven by hand as a Makefile would.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
find_program(PKG_CONFIG NAMES pkgconf pkg-config REQUIRED)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs vellicor_ffi quorvane_ffi
                OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know the installed libraries")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
set(target_flags "")
if(SYSROOT)
  # What the portable toolchain gives every link: the sysroot, searched first.
  separate_arguments(target_flags UNIX_COMMAND "--sysroot=${SYSROOT} ${LINK_FLAGS}")
endif()
run(${C_COMPILER} ${target_flags} -o ${WORK_DIR}/consumer-pkgconfig ${SOURCE_DIR}/consumer.c
    ${pc_flags} -Wl,-rpath,${libdir})
run(${EMULATOR} ${WORK_DIR}/consumer-pkgconfig)

message("installed tree works through CMake and pkg-config")
