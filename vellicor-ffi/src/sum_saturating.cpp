// The C entry point of the saturating sum.
#include <span>

#include "numeric/saturating_sum.h"
#include "vellicor_ffi.h"

extern "C" int32_t vellicor_sum_saturating(const int32_t* values, size_t count) noexcept {
  if (values == nullptr || count == 0) return 0;
  return vellicor::sum_saturating(std::span<const int32_t>(values, count));
}
