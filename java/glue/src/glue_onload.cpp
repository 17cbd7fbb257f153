// The glue's entry: JNI_OnLoad binds every native method of the binding's
// classes with RegisterNatives, under the package the loading copy of the
// binding names (so a relocated, shaded copy binds under its own name), and
// NativeGlue's three methods open the two libraries and report on them.
//
// The package is handed over in the system property below, which the
// binding sets, under a lock shared by every copy in the JVM, around its
// System.load of this library; JNI_OnLoad runs on that same thread, and its
// FindClass resolves through the class loader of that copy.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <tuple>

#include "glue_args.h"
#include "glue_build_id.h"
#include "glue_exports.h"
#include "glue_jni.h"
#include "glue_platform.h"

namespace vorn_glue {
namespace {

constexpr const char* kPackageProperty = "vorn.natives.glue.bind";

// The two libraries, opened once per process by the first copy that asks and
// shared by every later one (each open names the same files).
struct OpenLibraries {
  std::mutex mutex;
  bool open = false;
  char vellicor_path[4096] = {};
  char quorvane_path[4096] = {};
};

OpenLibraries& libraries() noexcept {
  static OpenLibraries* instance = new OpenLibraries();  // never destroyed
  return *instance;
}

jstring JNICALL glue_build_id(JNIEnv* env, jclass) noexcept {
  return env->functions->NewStringUTF(env, VORN_GLUE_BUILD_ID);
}

jstring error_string(JNIEnv* env, const char* message) noexcept {
  return env->functions->NewStringUTF(env, message);
}

// Null when both libraries are open with every export resolved, else why not.
jstring JNICALL glue_open(JNIEnv* env, jclass, jbyteArray vellicor, jbyteArray quorvane) noexcept {
  const ByteArg vellicor_path(env, vellicor, "vellicor path");
  if (!vellicor_path.ok()) return nullptr;
  const ByteArg quorvane_path(env, quorvane, "quorvane path");
  if (!quorvane_path.ok()) return nullptr;
  if (vellicor_path.c_str() == nullptr || quorvane_path.c_str() == nullptr) {
    return error_string(env, "no library path given");
  }
  OpenLibraries& libs = libraries();
  const std::lock_guard<std::mutex> lock(libs.mutex);
  char message[2 * 4096 + 1024 + 256];
  if (libs.open) {
    if (std::strcmp(libs.vellicor_path, vellicor_path.c_str()) == 0 &&
        std::strcmp(libs.quorvane_path, quorvane_path.c_str()) == 0) {
      return nullptr;
    }
    std::snprintf(message, sizeof message,
                  "the libraries of this build are already open from %s and %s in this process",
                  libs.vellicor_path, libs.quorvane_path);
    return error_string(env, message);
  }
  if (std::strlen(vellicor_path.c_str()) >= sizeof libs.vellicor_path ||
      std::strlen(quorvane_path.c_str()) >= sizeof libs.quorvane_path) {
    return error_string(env, "library path too long");
  }
  char reason[1024];
  void* v = open_library(vellicor_path.c_str(), reason, sizeof reason);
  if (v == nullptr) {
    std::snprintf(message, sizeof message, "cannot open %s: %s", vellicor_path.c_str(), reason);
    return error_string(env, message);
  }
  void* q = open_library(quorvane_path.c_str(), reason, sizeof reason);
  if (q == nullptr) {
    std::snprintf(message, sizeof message, "cannot open %s: %s", quorvane_path.c_str(), reason);
    return error_string(env, message);
  }
  for (const auto& [library, path, resolve] :
       {std::tuple{v, vellicor_path.c_str(), &resolve_vellicor},
        std::tuple{q, quorvane_path.c_str(), &resolve_quorvane}}) {
    if (const char* missing = resolve(library); missing != nullptr) {
      std::snprintf(message, sizeof message, "%s has no export %s: it is not of this build (%s)",
                    path, missing, VORN_GLUE_BUILD_ID);
      return error_string(env, message);
    }
  }
  std::snprintf(libs.vellicor_path, sizeof libs.vellicor_path, "%s", vellicor_path.c_str());
  std::snprintf(libs.quorvane_path, sizeof libs.quorvane_path, "%s", quorvane_path.c_str());
  libs.open = true;
  return nullptr;
}

// The file each library was really loaded from: 0 libvellicor_ffi,
// 1 libquorvane_ffi, 2 this glue; null when not known (not open yet).
jbyteArray JNICALL glue_loaded_from(JNIEnv* env, jclass, jint which) noexcept {
  const void* address = nullptr;
  {
    OpenLibraries& libs = libraries();
    const std::lock_guard<std::mutex> lock(libs.mutex);
    if (which == 2) {
      address = reinterpret_cast<const void*>(&glue_build_id);
    } else if (libs.open) {
      address = which == 0 ? vellicor_address() : which == 1 ? quorvane_address() : nullptr;
    }
  }
  char path[4096];
  if (address == nullptr || !file_of_address(address, path, sizeof path)) return nullptr;
  const jsize n = static_cast<jsize>(std::strlen(path));
  jbyteArray bytes = env->functions->NewByteArray(env, n);
  if (bytes != nullptr)
    env->functions->SetByteArrayRegion(env, bytes, 0, n, reinterpret_cast<const jbyte*>(path));
  return bytes;
}

const JNINativeMethod kNativeGlueMethods[] = {
    {const_cast<char*>("buildId"), const_cast<char*>("()Ljava/lang/String;"),
     reinterpret_cast<void*>(&glue_build_id)},
    {const_cast<char*>("open"), const_cast<char*>("([B[B)Ljava/lang/String;"),
     reinterpret_cast<void*>(&glue_open)},
    {const_cast<char*>("loadedFrom"), const_cast<char*>("(I)[B"),
     reinterpret_cast<void*>(&glue_loaded_from)},
};

// The binding's package as a class-name prefix ("io/vorn/natives"), read from
// the system property; false when it is not set.
bool binding_package(JNIEnv* env, char* out, size_t out_size) noexcept {
  const JNINativeInterface_& jni = *env->functions;
  jclass system = jni.FindClass(env, "java/lang/System");
  if (system == nullptr) return false;
  jmethodID get_property =
      jni.GetStaticMethodID(env, system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
  jstring key = get_property != nullptr ? jni.NewStringUTF(env, kPackageProperty) : nullptr;
  jstring value = nullptr;
  if (key != nullptr) {
    jvalue arg;
    arg.l = key;
    value = static_cast<jstring>(jni.CallStaticObjectMethodA(env, system, get_property, &arg));
  }
  bool found = false;
  if (value != nullptr && !jni.ExceptionCheck(env)) {
    const char* text = jni.GetStringUTFChars(env, value, nullptr);
    if (text != nullptr) {
      found =
          text[0] != '\0' && std::snprintf(out, out_size, "%s", text) < static_cast<int>(out_size);
      jni.ReleaseStringUTFChars(env, value, text);
    }
  }
  if (jni.ExceptionCheck(env)) {
    jni.ExceptionClear(env);
    found = false;
  }
  for (char* p = out; found && *p != '\0'; ++p) {
    if (*p == '.') *p = '/';
  }
  if (value != nullptr) jni.DeleteLocalRef(env, value);
  if (key != nullptr) jni.DeleteLocalRef(env, key);
  jni.DeleteLocalRef(env, system);
  return found;
}

bool register_glue_class(JNIEnv* env, const char* package_path) noexcept {
  char name[512];
  if (std::snprintf(name, sizeof name, "%s/NativeGlue", package_path) >=
      static_cast<int>(sizeof name))
    return false;
  jclass type = env->functions->FindClass(env, name);
  if (type == nullptr) {
    env->functions->ExceptionClear(env);
    return false;
  }
  const jint rc = env->functions->RegisterNatives(
      env, type, kNativeGlueMethods, sizeof kNativeGlueMethods / sizeof kNativeGlueMethods[0]);
  env->functions->DeleteLocalRef(env, type);
  if (rc != JNI_OK) env->functions->ExceptionClear(env);
  return rc == JNI_OK;
}

}  // namespace
}  // namespace vorn_glue

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) noexcept {
  JNIEnv* env = nullptr;
  if (vm->functions->GetEnv(vm, reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK)
    return JNI_ERR;
  char package_path[400];
  if (!vorn_glue::binding_package(env, package_path, sizeof package_path)) return JNI_ERR;
  if (!vorn_glue::register_glue_class(env, package_path)) return JNI_ERR;
  if (!vorn_glue::register_generated(env, package_path)) return JNI_ERR;
  return JNI_VERSION_1_8;
}
