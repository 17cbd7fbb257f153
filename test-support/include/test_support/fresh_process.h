// Runs a scenario in a forked child that loads the built library itself, so
// the scenario sees the library's singletons as a fresh host process does.
#pragma once

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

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
    void* symbol = dlsym(handle_, name);
    FRESH_CHECK(symbol != nullptr);
    return reinterpret_cast<Fn>(symbol);
  }

 private:
  void* handle_;
};

template <class Scenario>
void run_in_fresh_process(const char* library_path, Scenario&& scenario) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    // The library must not be loaded yet: otherwise the child inherits state.
    FRESH_CHECK(dlopen(library_path, RTLD_NOW | RTLD_NOLOAD) == nullptr);
    void* handle = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
    FRESH_CHECK(handle != nullptr);
    scenario(FreshLibrary(handle));
    std::fflush(nullptr);
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "scenario process died";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "scenario failed (see its output)";
}
