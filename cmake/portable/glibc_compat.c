// Stand-ins for glibc symbols that GCC 12's static libstdc++ (and the bundled
// SQLite) references but that the oldest C library the portable builds
// support lacks. Linked into
// every program and shared library of a portable build, hidden, so that the
// references resolve here at link time and the loader never looks for them.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#define COMPAT_HIDDEN __attribute__((visibility("hidden")))

// glibc 2.32 sets this to 1 while the process has a single thread, letting
// libstdc++ skip atomic reference counting. 0 means "there may be several
// threads": always correct, and this is how libstdc++ behaves without it.
COMPAT_HIDDEN char __libc_single_threaded = 0;

// glibc 2.25 wraps the getrandom system call (Linux 3.17); calling it
// directly keeps the symbol version requirement at the glibc baseline.
COMPAT_HIDDEN ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
  return syscall(SYS_getrandom, buffer, length, flags);
}

// glibc 2.36's arc4random, which std::random_device uses: random bytes from
// the kernel, retrying on interruption. Like glibc's, it cannot fail: if the
// kernel refuses, the process is aborted rather than given weak randomness.
COMPAT_HIDDEN uint32_t arc4random(void) {
  uint32_t value;
  unsigned char* out = (unsigned char*)&value;
  size_t filled = 0;
  while (filled < sizeof value) {
    const ssize_t got = getrandom(out + filled, sizeof value - filled, 0);
    if (got > 0) {
      filled += (size_t)got;
    } else if (got < 0 && errno != EINTR) {
      abort();
    }
  }
  return value;
}

// glibc 2.28 headers turn fcntl into fcntl64 when a file asks for 64-bit file
// offsets, as SQLite does. On the 64-bit targets the portable builds serve,
// off_t and struct flock are 64-bit either way and glibc's fcntl64 is its
// fcntl under a new name; like glibc's, the third argument is passed on as a
// pointer-sized value, whatever the command.
_Static_assert(sizeof(off_t) == 8, "fcntl64 is fcntl only where off_t is 64-bit");
COMPAT_HIDDEN int fcntl64(int fd, int command, ...) {
  va_list args;
  va_start(args, command);
  void* argument = va_arg(args, void*);
  va_end(args);
  return fcntl(fd, command, argument);
}
