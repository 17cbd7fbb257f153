// Memory exhausted inside an export ends the process at once, silently.
#include <test_support/abort_check.h>

#include "vellicor_ffi.h"

namespace {

// The store must copy the data string it is given.
TEST(AllocationFailure, AbortsWithoutAWord) {
  test_support::expect_silent_abort_when_allocation_fails(
      VELLICOR_FFI_PATH, [](void* library, const char* huge) {
        const auto put = reinterpret_cast<decltype(&vellicor_put_block)>(
            test_support::library_symbol(library, "vellicor_put_block"));
        if (put != nullptr) put("world", 1, 2, 3, "machine", huge);
      });
}

}  // namespace
