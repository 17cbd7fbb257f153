#!/usr/bin/env bash
# bundled_jni_header_check.sh <source-dir> <work-dir> <c-compiler> <c++-compiler> <java-home> <cmake> <ctest>
#
# Configures a second build of the project with the bundled jni_types.h
# forced in place of the JDK's jni.h (as on a machine without a JDK), builds
# only the JNI library and the Java classes, then checks that
#   - the bridge was compiled against the bundled header, not the JDK's;
#   - the library's ABI test (the exact export list) passes;
#   - a JVM, checking JNI use, binds and runs every native method.
set -euo pipefail
src=$1 work=$2 cc=$3 cxx=$4 java_home=$5 cmake=$6 ctest=$7

# The system's SQLite, as in the custom-package check: the JNI header is what
# differs here, and the bundled SQLite would only be compiled once more.
"$cmake" -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DJAVA_HOME="$java_home" \
  -DPROJECT_BUILD_BENCH=OFF -DBUILD_TESTING=ON -DPROJECT_BUILD_JAVA=ON \
  -DVELLICOR_JNI_HEADER=bundled -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DVELLICOR_SYSTEM_SQLITE=ON >/dev/null
"$cmake" --build "$work" --target vellicor_ffi vellicor_java_classes >/dev/null

status=0
bridge_command=$(grep -F '"command"' "$work/compile_commands.json" | grep -F 'src/jni_bridge.cpp' || true)
if [[ -z $bridge_command ]]; then
  echo "no compile command for jni_bridge.cpp"; status=1
elif ! grep -q -- '-DVELLICOR_JNI_BUNDLED_HEADER' <<<"$bridge_command" ||
     grep -qF -- "$java_home/include" <<<"$bridge_command"; then
  echo "jni_bridge.cpp was not compiled against the bundled header:"; echo "$bridge_command"; status=1
fi
"$ctest" --test-dir "$work" -R '^(vellicor_ffi_abi|vellicor_jni_jvm)$' --output-on-failure || status=1
[[ $status == 0 ]] && echo "bundled JNI header OK"
exit $status
