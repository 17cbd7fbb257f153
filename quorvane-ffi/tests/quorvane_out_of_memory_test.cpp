// Memory exhausted inside an export ends the process at once, silently.
#include <test_support/abort_check.h>

#include "quorvane_ffi.h"

namespace {

// The feedback line must hold a copy of the player name it is given.
TEST(AllocationFailure, AbortsWithoutAWord) {
  test_support::expect_silent_abort_when_allocation_fails(
      QUORVANE_FFI_PATH, [](void* library, const char* huge) {
        const auto troll = reinterpret_cast<decltype(&quorvane_execute_troll)>(
            test_support::library_symbol(library, "quorvane_execute_troll"));
        if (troll != nullptr) {
          char* line = troll(0, huge);
          (void)line;
        }
      });
}

}  // namespace
