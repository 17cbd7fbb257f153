// A test-only JNI library: GlobalSymbolProbe.visibleGlobally(name) tells
// whether the process's global symbol scope (dlsym(RTLD_DEFAULT, name))
// resolves the name, as any library loaded later would see it.
#include <dlfcn.h>
#include <jni.h>

extern "C" JNIEXPORT jboolean JNICALL
Java_io_vorn_natives_GlobalSymbolProbe_visibleGlobally(JNIEnv* env, jclass, jstring name) {
  const char* text = env->GetStringUTFChars(name, nullptr);
  if (text == nullptr) return JNI_FALSE;
  const bool found = dlsym(RTLD_DEFAULT, text) != nullptr;
  env->ReleaseStringUTFChars(name, text);
  return found ? JNI_TRUE : JNI_FALSE;
}
