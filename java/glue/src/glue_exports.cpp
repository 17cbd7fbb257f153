/*
 * Links the glue to two native libraries and the JVM: the resolve functions fill function tables
 * from a loaded library and return the name of the first missing export or null, and
 * register_generated binds each generated class's native methods. The tables come from
 * glue_generated.inc, kept local to this file by the anonymous namespace.
 */
#include "glue_exports.h"

#include <cstdio>

#include "glue_args.h"
#include "glue_platform.h"
#include "quorvane_ffi.h"
#include "returned_string_cache.h"
#include "vellicor_ffi.h"

namespace vorn_glue {
namespace {

#include "glue_generated.inc"

}  // namespace

const char* resolve_vellicor(void* library) noexcept {
  // The library's own JNI methods are part of its exports.
  const char* missing = resolve_vellicor_table(library);
  // The engine JNI table is resolved only once the main table has every export.
  return missing != nullptr ? missing : resolve_engine_jni_table(library);
}

const char* resolve_quorvane(void* library) noexcept { return resolve_quorvane_table(library); }

bool register_generated(JNIEnv* env, const char* package_path) noexcept {
  const JNINativeInterface_& jni = *env->functions;
  for (const GeneratedClass& c : kGeneratedClasses) {
    char name[512];
    // snprintf returns the untruncated length, so 512 or more means the class name was cut short.
    if (std::snprintf(name, sizeof name, "%s/%s", package_path, c.simple_name) >=
        static_cast<int>(sizeof name)) {
      return false;
    }
    jclass type = jni.FindClass(env, name);
    if (type == nullptr) {
      // Clearing the exception makes a failure come back as plain false with nothing pending.
      jni.ExceptionClear(env);
      return false;
    }
    const jint rc = jni.RegisterNatives(env, type, c.methods, c.count);
    jni.DeleteLocalRef(env, type);
    if (rc != JNI_OK) {
      jni.ExceptionClear(env);
      return false;
    }
  }
  return true;
}

const void* vellicor_address() noexcept {
  return reinterpret_cast<const void*>(vellicor_table.vellicor_free_string);
}

const void* quorvane_address() noexcept {
  return reinterpret_cast<const void*>(quorvane_table.quorvane_free_string);
}

}  // namespace vorn_glue
