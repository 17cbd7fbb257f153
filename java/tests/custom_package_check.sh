#!/usr/bin/env bash
# custom_package_check.sh <source-dir> <work-dir> <c-compiler> <c++-compiler> <java-home> [cmake] [ctest]
#
# Configures a second build of the project with Java packages that need
# escaping (an underscore before a digit, a non-ASCII letter), builds only the
# JNI library and the Java classes, then checks that
#   - the library exports the JNI names, mangled here by hand, and no default one;
#   - its ABI test (the exact export list) passes;
#   - a JVM binds and runs every native method from the renamed classes.
# It links the system's SQLite, as a distribution package would: that keeps
# the packagers' configuration built and ABI-tested, and saves compiling the
# bundled SQLite once more.
set -euo pipefail
src=$1 work=$2 cc=$3 cxx=$4 java_home=$5 cmake=${6:-cmake} ctest=${7:-ctest}
engine_pkg="org.my_plugin2.v1"
bridge_pkg="net.suite_9.café"

"$cmake" -S "$src" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DJAVA_HOME="$java_home" \
  -DPROJECT_BUILD_BENCH=OFF -DBUILD_TESTING=ON -DPROJECT_BUILD_JAVA=ON \
  -DVELLICOR_JNI_ENGINE_PACKAGE="$engine_pkg" -DVELLICOR_JNI_BRIDGE_PACKAGE="$bridge_pkg" \
  -DVELLICOR_SYSTEM_SQLITE=ON >/dev/null
"$cmake" --build "$work" --target vellicor_ffi vellicor_java_classes >/dev/null

lib="$work/vellicor-ffi/libvellicor_ffi.so"
exported=$(readelf --dyn-syms --wide "$lib" | awk '$7 != "UND" {print $8}' | sed 's/@.*//')
engine="Java_org_my_1plugin2_v1_core_services_nativeengine_VornNativeEngine"
bridge="Java_net_suite_19_caf_000e9_core_nativeengine_NativeEngineBridge"
status=0
for sym in "${engine}_nativeSumSaturating" "${engine}_nativeAbiVersion" \
           "${engine}_nativeCalculateMarketPrice" "${bridge}_nativeCheckBossAura" \
           "${bridge}_nativeEvaluateClock" "${bridge}_nativeSumSaturating"; do
  grep -qx "$sym" <<<"$exported" || { echo "missing export: $sym"; status=1; }
done
if grep -q "Java_com_" <<<"$exported"; then
  echo "default-package export left over:"; grep "Java_com_" <<<"$exported"; status=1
fi
"$ctest" --test-dir "$work" -R '^(vellicor_ffi_abi|vellicor_jni_jvm)$' --output-on-failure || status=1
[[ $status == 0 ]] && echo "custom package symbols OK"
exit $status
