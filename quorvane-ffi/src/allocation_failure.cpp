// Installs the library's out-of-memory behaviour when it is loaded, before
// any export can run: see common/allocation_failure.h.
#include "common/allocation_failure.h"

namespace {

__attribute__((constructor)) void install_allocation_failure_handler_at_load() noexcept {
  common::install_allocation_failure_handler();
}

}  // namespace
