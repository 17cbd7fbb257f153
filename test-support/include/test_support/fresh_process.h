// Runs a scenario in a forked child that loads the built library itself, so
// the scenario sees the library's singletons as a fresh host process does.
// Windows has no fork(): there the scenarios are skipped, and the same
// exports are covered in-process by the other tests.
#pragma once

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "test_support/dynamic_library.h"

// Inside a scenario: report and end the child on failure.
#define FRESH_CHECK(cond)                                                     \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::_Exit(1);                                                          \
    }                                                                         \
  } while (0)

class FreshLibrary {
 public:
  explicit FreshLibrary(void* handle) : handle_(handle) {}
  template <class Fn>
  Fn get(const char* name) const {
    void* symbol = test_support::library_symbol(handle_, name);
    FRESH_CHECK(symbol != nullptr);
    return reinterpret_cast<Fn>(symbol);
  }

 private:
  void* handle_;
};

template <class Scenario>
void run_in_fresh_process(const char* library_path, Scenario&& scenario) {
#if defined(_WIN32)
  (void)library_path;
  (void)scenario;
  GTEST_SKIP() << "a scenario needs a forked process that has not loaded the library; "
                  "Windows cannot fork";
#else
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    // The library must not be loaded yet: otherwise the child inherits state.
    FRESH_CHECK(!test_support::library_loaded(library_path));
    void* handle = test_support::open_library(library_path);
    FRESH_CHECK(handle != nullptr);
    scenario(FreshLibrary(handle));
    std::fflush(nullptr);
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "scenario process died";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "scenario failed (see its output)";
#endif
}
