# cmake -P jni_mangle_test.cmake: checks the JNI name escaping against names
# mangled by hand. Fails with the first mismatch.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/JniMangle.cmake)

function(expect_mangled text expected)
  jni_mangle(got "${text}")
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "jni_mangle('${text}') = '${got}', expected '${expected}'")
  endif()
endfunction()

expect_mangled("com.vellicor.core.Vorn" "com_vellicor_core_Vorn")
expect_mangled("org/my_plugin2" "org_my_1plugin2")
expect_mangled("a_1" "a_11")
expect_mangled("x;y[z" "x_2y_3z")
expect_mangled("Inner$Class" "Inner_00024Class")
expect_mangled("a-b" "a_0002db")
expect_mangled("café" "caf_000e9")
expect_mangled("中文" "_04e2d_06587")
# Outside the Basic Multilingual Plane: one escape per UTF-16 surrogate.
expect_mangled("x😀" "x_0d83d_0de00")

jni_short_name(name "com.quorvane.core.nativeengine.NativeEngineBridge" "nativeEvaluateClock")
if(NOT name STREQUAL "Java_com_quorvane_core_nativeengine_NativeEngineBridge_nativeEvaluateClock")
  message(FATAL_ERROR "jni_short_name gave '${name}'")
endif()
message(STATUS "JNI name mangling: all cases passed")
