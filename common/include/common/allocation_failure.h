// What both libraries do when memory runs out: end the process at once,
// writing nothing.
//
// An exception must never leave an export, and an export cannot do anything
// useful without the memory it asked for. Letting std::bad_alloc unwind to
// the export's noexcept boundary would make std::terminate print its message
// into the host's console, after the unwinding had released locks over
// half-changed tables. Instead, allocation failure never throws:
//   - operator new calls the new-handler below, which aborts;
//   - code that allocates with malloc calls allocation_failed() on NULL.
//
// Each library links its own copy of the C++ runtime, kept local, so the
// new-handler it installs (once, when it is loaded) governs only its own
// operator new; the host's handler, and the other library's, are untouched.
#pragma once

#include <cstdlib>
#include <new>

namespace common {

// Ends the process with SIGABRT; prints nothing, runs no exit handler.
[[noreturn]] inline void allocation_failed() noexcept { std::abort(); }

// Makes every failed operator new of the calling library call
// allocation_failed() instead of throwing std::bad_alloc. Called from the
// library's load-time constructor (in the singletons file of each library).
inline void install_allocation_failure_handler() noexcept {
  std::set_new_handler(&allocation_failed);
}

}  // namespace common
