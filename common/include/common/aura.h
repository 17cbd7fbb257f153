// The boss aura test, compiled into both libraries so that both do exactly
// the same arithmetic: the squared distance summed x, then y, then z, compared
// with radius * radius. No square root; any NaN makes the comparison false.
// Build with -ffp-contract=off: a fused multiply-add would change the last bit.
#pragma once

namespace common {

inline double squared_distance(double x1, double y1, double z1, double x2, double y2,
                               double z2) noexcept {
  const double dx = x1 - x2;
  const double dy = y1 - y2;
  const double dz = z1 - z2;
  const double xy = dx * dx + dy * dy;
  return xy + dz * dz;
}

inline bool within_aura(double x1, double y1, double z1, double x2, double y2, double z2,
                        double radius) noexcept {
  return radius * radius >= squared_distance(x1, y1, z1, x2, y2, z2);
}

}  // namespace common
