// The generated half of the glue: one JNI function per export, the tables of
// function pointers they call through, and the classes they are registered
// to (glue_generated.inc, made by gen_bindings.py).
#ifndef VORN_GLUE_EXPORTS_H_
#define VORN_GLUE_EXPORTS_H_

#include "glue_jni.h"

namespace vorn_glue {

// Fill the tables from the opened libraries; NULL when every symbol was
// found, else the name of the first missing one. Called under the glue's
// open lock, before any generated function can run.
const char* resolve_vellicor(void* library) noexcept;
const char* resolve_quorvane(void* library) noexcept;

// Registers the generated classes' methods on the classes named
// <package>/<simple name>; false (with the JNI error cleared) when a class is
// missing or refuses a method.
bool register_generated(JNIEnv* env, const char* package_path) noexcept;

// An address inside each library, once resolved (to name its file).
const void* vellicor_address() noexcept;
const void* quorvane_address() noexcept;

}  // namespace vorn_glue

#endif  // VORN_GLUE_EXPORTS_H_
