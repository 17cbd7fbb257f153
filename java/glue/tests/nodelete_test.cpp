// The libraries and the glue are linked -z nodelete: a dlclose that drops
// the last reference leaves them mapped and their state intact, as when a
// JVM class loader that loaded them is collected. A DLL has no such mark:
// on Windows the glue pins each library it loads, so there the libraries are
// loaded as the glue loads them and FreeLibrary stands for dlclose.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "quorvane_ffi.h"
#include "vellicor_ffi.h"

#ifdef _WIN32
#include <windows.h>

#include "glue_platform.h"

namespace {

#define RTLD_NOW 0
#define RTLD_LOCAL 0
#define RTLD_LAZY 0

void* dlopen(const char* path, int) {
  char error[256];
  return vorn_glue::open_library(path, error, sizeof error);
}

void* dlsym(void* handle, const char* name) { return vorn_glue::find_symbol(handle, name); }

int dlclose(void* handle) { return FreeLibrary(static_cast<HMODULE>(handle)) ? 0 : 1; }

const char* dlerror() { return "the library did not load"; }

bool still_loaded(const char* path) { return GetModuleHandleA(path) != nullptr; }

}  // namespace
#else
#include <dlfcn.h>

namespace {

bool still_loaded(const char* path) {
  void* const handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

}  // namespace
#endif

namespace {

template <class Fn>
Fn* symbol(void* handle, const char* name) {
  void* const address = dlsym(handle, name);
  EXPECT_NE(address, nullptr) << name;
  return reinterpret_cast<Fn*>(address);
}

TEST(NoDelete, VellicorKeepsItsBlocksAcrossDlclose) {
  void* handle = dlopen(VELLICOR_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  ASSERT_EQ(symbol<decltype(vellicor_put_block)>(handle, "vellicor_put_block")("nodelete", 1, 2, 3,
                                                                               "vorn:kept", ""),
            1);
  ASSERT_EQ(dlclose(handle), 0);
  EXPECT_TRUE(still_loaded(VELLICOR_FFI_PATH));

  handle = dlopen(VELLICOR_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  char* id =
      symbol<decltype(vellicor_get_block_id)>(handle, "vellicor_get_block_id")("nodelete", 1, 2, 3);
  ASSERT_NE(id, nullptr) << "the block vanished with the dlclose";
  EXPECT_EQ(std::string(id), "vorn:kept");
  symbol<decltype(vellicor_free_string)>(handle, "vellicor_free_string")(id);
  dlclose(handle);
}

TEST(NoDelete, QuorvaneKeepsItsClockCountsAcrossDlclose) {
  void* handle = dlopen(QUORVANE_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto* evaluate = symbol<decltype(quorvane_evaluate_clock)>(handle, "quorvane_evaluate_clock");
  for (int i = 1; i <= 41; ++i) evaluate(7, 8, 9, 1, 0);
  ASSERT_EQ(dlclose(handle), 0);
  EXPECT_TRUE(still_loaded(QUORVANE_FFI_PATH));

  handle = dlopen(QUORVANE_FFI_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  // The 42nd event at the position halts: the first 41 were kept.
  EXPECT_EQ(
      symbol<decltype(quorvane_evaluate_clock)>(handle, "quorvane_evaluate_clock")(7, 8, 9, 1, 0),
      2);
  dlclose(handle);
}

TEST(NoDelete, TheGlueStaysMappedAfterDlclose) {
#ifdef _WIN32
  GTEST_SKIP() << "a DLL cannot be marked to stay loaded; the JVM's own load of the glue decides";
#endif
  // As the JVM opens a JNI library.
  void* handle = dlopen(VORN_GLUE_PATH, RTLD_LAZY);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_NE(dlsym(handle, "JNI_OnLoad"), nullptr);
  ASSERT_EQ(dlclose(handle), 0);
  EXPECT_TRUE(still_loaded(VORN_GLUE_PATH));
}

}  // namespace
