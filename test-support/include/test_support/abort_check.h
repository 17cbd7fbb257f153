// Checks what a built library does when an allocation inside one of its
// exports fails: the process must end at once by SIGABRT, writing nothing.
//
// The export runs in a forked child that loads the library itself, with
// stdout and stderr sent to a pipe, core dumps off, and an address space
// capped a little above what the child already uses, so that the copy the
// export must make of a huge argument cannot be allocated.
//
// Windows has no fork() and no RLIMIT_AS; the form it would take there (a
// child run under a job object's memory limit) is not written, so the check
// is skipped with that reason.
#pragma once

#if !defined(_WIN32)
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

// call(handle, huge) must call an export that copies `huge`, a
// NUL-terminated string of kHugeArgumentSize 'a's.
template <class Call>
void expect_silent_abort_when_allocation_fails(const char* library_path, Call&& call) {
#if defined(_WIN32)
  (void)library_path;
  (void)call;
  GTEST_SKIP() << "needs a forked child with a capped address space; the Windows form (a job "
                  "object's memory limit) is not written";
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
