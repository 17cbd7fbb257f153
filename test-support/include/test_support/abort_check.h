// Checks what a built library does when an allocation inside one of its
// exports fails: the process must end at once by SIGABRT (on Windows, with
// abort's exit code 3), writing nothing.
//
// The export runs in a forked child that loads the library itself, with
// stdout and stderr sent to a pipe, core dumps off, and an address space
// capped a little above what the child already uses, so that the copy the
// export must make of a huge argument cannot be allocated.
//
// Windows has neither fork() nor RLIMIT_AS. There the test program starts
// itself again for the running test (fresh_process.h), handing the child the
// write end of a pipe to take as its stdout and stderr once its test begins,
// so that the test framework's own lines before it are not counted. The cap
// is a job object's limit on the child's committed memory, set a little
// above what it has committed once the library is loaded and the huge
// argument made. Wine accepts that limit but does not apply it; the child
// finds that out by allocating a copy of the huge argument itself, and the
// check is then skipped. Reserving all free address space instead, the
// analogue of RLIMIT_AS, is no way round that: wine keeps a byte per
// reserved page, so reserving a 47-bit address space costs it 32 GiB.
#pragma once

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include <cstdint>

#include "test_support/fresh_process.h"  // includes windows.h, which psapi.h needs first
#include <psapi.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "test_support/dynamic_library.h"

namespace test_support {

// Address space the child may still map once capped: far less than a copy
// of the huge argument.
inline constexpr std::size_t kAllocationHeadroom = std::size_t{64} << 20;
inline constexpr std::size_t kHugeArgumentSize = std::size_t{256} << 20;

#if defined(_WIN32)
namespace detail {

// What a Windows child ends with. abort() there ends the process with exit
// code 3, so the child's own failures are numbered apart from it.
inline constexpr DWORD kAbortExitCode = 3;
enum OutOfMemoryChildFailure : DWORD {
  kChildNoOutput = 21,
  kChildLoadFailed = 22,
  kChildHostNewHandlerSet = 23,
  kChildNoHugeArgument = 24,
  kChildNoCap = 25,
  kChildExportReturned = 27,
  kChildCapNotApplied = 28,
};

// Names the inheritable pipe end the child writes to.
inline constexpr const char* kOutputHandleVariable = "ABORT_CHECK_OUTPUT";

// Makes the pipe end the parent named this process's stdout and stderr, for
// the C runtime and for Windows alike.
inline bool send_output_to_parent_pipe() {
  char value[32];
  const DWORD length = GetEnvironmentVariableA(kOutputHandleVariable, value, sizeof value);
  if (length == 0 || length >= sizeof value) return false;
  const auto pipe = reinterpret_cast<HANDLE>(std::strtoull(value, nullptr, 10));
  const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(pipe), _O_WRONLY | _O_BINARY);
  if (fd < 0) return false;
  std::fflush(nullptr);
  if (_dup2(fd, 1) != 0 || _dup2(fd, 2) != 0) return false;
  return SetStdHandle(STD_OUTPUT_HANDLE, pipe) && SetStdHandle(STD_ERROR_HANDLE, pipe);
}

// Puts this process in a job whose limit on committed memory is what the
// process has committed now plus kAllocationHeadroom. False if the job could
// not be made or joined.
inline bool cap_committed_memory() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(),
                               reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters)) {
    return false;
  }
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
  limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  limit.ProcessMemoryLimit = counters.PrivateUsage + kAllocationHeadroom;
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit) &&
         AssignProcessToJobObject(job, GetCurrentProcess());
}

template <class Call>
[[noreturn]] void run_out_of_memory_child(const char* library_path, Call& call) {
  // A crash is to end the child, not to wait on an error dialog or debugger.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (!send_output_to_parent_pipe()) std::_Exit(kChildNoOutput);
  void* handle = open_library(library_path);
  if (handle == nullptr) std::_Exit(kChildLoadFailed);
  // The library's handler is its own: this process's is still unset.
  if (std::get_new_handler() != nullptr) std::_Exit(kChildHostNewHandlerSet);

  char* huge = static_cast<char*>(std::malloc(kHugeArgumentSize + 1));
  if (huge == nullptr) std::_Exit(kChildNoHugeArgument);
  std::memset(huge, 'a', kHugeArgumentSize);
  huge[kHugeArgumentSize] = '\0';

  if (!cap_committed_memory()) std::_Exit(kChildNoCap);
  // Whether the cap holds: a copy of the huge argument must not fit now.
  if (void* copy = std::malloc(kHugeArgumentSize + 1)) {
    std::free(copy);
    std::_Exit(kChildCapNotApplied);
  }

  call(handle, static_cast<const char*>(huge));
  std::_Exit(kChildExportReturned);
}

}  // namespace detail
#endif

// call(handle, huge) must call an export that copies `huge`, a
// NUL-terminated string of kHugeArgumentSize 'a's.
template <class Call>
void expect_silent_abort_when_allocation_fails(const char* library_path, Call&& call) {
#if defined(_WIN32)
  const std::string key = detail::scenario_key();
  const std::string wanted = detail::scenario_wanted();
  if (!wanted.empty()) {
    if (key == wanted) detail::run_out_of_memory_child(library_path, call);
    return;
  }
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  SetEnvironmentVariableA(detail::kOutputHandleVariable,
                          std::to_string(reinterpret_cast<std::uintptr_t>(write_end)).c_str());
  std::fflush(nullptr);
  const HANDLE child = detail::start_scenario_child(key);
  SetEnvironmentVariableA(detail::kOutputHandleVariable, nullptr);
  // Only the child's copy of the write end is left, so reading ends when
  // the child does.
  CloseHandle(write_end);
  std::string written;
  char buffer[4096];
  for (DWORD n = 0;
       child != nullptr && ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0;) {
    written.append(buffer, n);
  }
  CloseHandle(read_end);
  ASSERT_NE(child, nullptr) << "could not start the child";
  const DWORD code = detail::wait_for_child(child);
  if (code == detail::kChildCapNotApplied) {
    GTEST_SKIP() << "the job object's memory limit does not take effect here (wine accepts it "
                    "but does not apply it), so no allocation can be made to fail";
  }
  EXPECT_EQ(code, detail::kAbortExitCode)
      << "the child exited with code " << code
      << " (0 its test did not run, 21 no output pipe, 22 load failed, 23 host new-handler set, "
         "24-25 setup failed, 27 export returned, 102 no exit code)";
  EXPECT_EQ(written, "") << "the library wrote while ending the process";
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)library_path;
  (void)call;
  GTEST_SKIP() << "sanitizer runtimes reserve terabytes of shadow address space, so no address-"
                  "space cap can make one allocation fail, and they replace operator new with "
                  "their own, which reports a failed allocation itself";
#else
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[1]);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    void* handle = dlopen(library_path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) std::_Exit(2);
    // The library's handler is its own: this process's is still unset.
    if (std::get_new_handler() != nullptr) std::_Exit(3);

    char* huge = static_cast<char*>(std::malloc(kHugeArgumentSize + 1));
    if (huge == nullptr) std::_Exit(4);
    std::memset(huge, 'a', kHugeArgumentSize);
    huge[kHugeArgumentSize] = '\0';

    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages <= 0) std::_Exit(5);
    rlimit cap{};
    getrlimit(RLIMIT_AS, &cap);
    cap.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                   kAllocationHeadroom;
    if (setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(6);
    // qemu-user accepts the cap but does not apply it (it needs the memory
    // itself), and then reports the old limit: nothing can fail here.
    rlimit applied{};
    getrlimit(RLIMIT_AS, &applied);
    if (applied.rlim_cur != cap.rlim_cur) std::_Exit(8);

    call(handle, static_cast<const char*>(huge));
    std::_Exit(7);  // the export returned
  }
  close(out[1]);
  std::string written;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    written.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 8) {
    GTEST_SKIP() << "the address-space cap does not take effect here (as under qemu-user, "
                    "which ignores RLIMIT_AS), so no allocation can be made to fail";
  }
  if (WIFEXITED(status)) {
    ADD_FAILURE()
        << "the child exited with status " << WEXITSTATUS(status)
        << " (2 load failed, 3 host new-handler set, 4-6 setup failed, 7 export returned)";
  } else {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)
        << "the child died by signal " << WTERMSIG(status);
  }
  EXPECT_EQ(written, "") << "the library wrote while ending the process";
#endif
}

}  // namespace test_support
