// Runs a scenario in a forked child that loads the built library itself, so
// the scenario sees the library's singletons as a fresh host process does.
// Windows has no fork(): there the test program starts itself again
// (CreateProcessW) for the running test alone, with FRESH_PROCESS_SCENARIO
// naming the test and the scenario's place in it; the child passes over the
// test's earlier scenarios, runs that one in place of the parent and exits.
#pragma once

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "test_support/dynamic_library.h"
#include "test_support/temp_dir.h"

// Inside a scenario: report and end the child on failure.
#define FRESH_CHECK(cond)                                                           \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::_Exit(1);                                                                \
    }                                                                               \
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

#if defined(_WIN32)
namespace test_support::detail {

// The child's exit code once its scenario has run to the end. Not 0: a
// child whose filter or key matched nothing also exits 0, having run nothing.
inline constexpr DWORD kScenarioRan = 42;

// "Suite.Test#n": the n-th scenario (from 0) of the running test.
inline std::string scenario_key() {
  static std::string test;
  static int next = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  if (name != test) {
    test = name;
    next = 0;
  }
  return name + "#" + std::to_string(next++);
}

inline std::string scenario_wanted() {
  char value[512];
  const DWORD length = GetEnvironmentVariableA("FRESH_PROCESS_SCENARIO", value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// Starts this program again for the running test, with the scenario's key in
// its environment; the child inherits this process's inheritable handles.
// The child's process handle, or nullptr if it could not be started.
inline HANDLE start_scenario_child(const std::string& key) {
  wchar_t program[MAX_PATH];
  if (GetModuleFileNameW(nullptr, program, MAX_PATH) == 0) return nullptr;
  const std::string test = key.substr(0, key.rfind('#'));
  std::wstring command =
      L"\"" + std::wstring(program) + L"\" --gtest_filter=" + wide_path(test.c_str());
  SetEnvironmentVariableA("FRESH_PROCESS_SCENARIO", key.c_str());
  SetEnvironmentVariableA("FRESH_PROCESS_TEMP_DIRS", TempDir::made_names().c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableA("FRESH_PROCESS_SCENARIO", nullptr);
  SetEnvironmentVariableA("FRESH_PROCESS_TEMP_DIRS", nullptr);
  if (!started) return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Waits for a started child to end; its exit code. Closes its handle.
inline DWORD wait_for_child(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 102;
  if (!GetExitCodeProcess(process, &code)) code = 102;
  CloseHandle(process);
  return code;
}

// Runs this program again for the running test, with the scenario's key in
// its environment; the child's exit code.
inline DWORD run_scenario_child(const std::string& key) {
  const HANDLE process = start_scenario_child(key);
  return process != nullptr ? wait_for_child(process) : 101;
}

}  // namespace test_support::detail
#endif

template <class Scenario>
void run_in_fresh_process(const char* library_path, Scenario&& scenario) {
#if defined(_WIN32)
  const std::string key = test_support::detail::scenario_key();
  const std::string wanted = test_support::detail::scenario_wanted();
  if (!wanted.empty()) {
    // The child: only its own scenario runs; the test's others are passed.
    if (key != wanted) return;
    FRESH_CHECK(!test_support::library_loaded(library_path));
    void* handle = test_support::open_library(library_path);
    FRESH_CHECK(handle != nullptr);
    scenario(FreshLibrary(handle));
    std::fflush(nullptr);
    std::_Exit(static_cast<int>(test_support::detail::kScenarioRan));
  }
  std::fflush(nullptr);
  EXPECT_EQ(test_support::detail::run_scenario_child(key), test_support::detail::kScenarioRan)
      << "scenario " << key << " failed (see its output; 0: it never ran, 101: could not "
      << "start it, 102: no exit code)";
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
