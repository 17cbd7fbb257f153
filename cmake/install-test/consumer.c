/* A plugin host in C, built against the installed headers and libraries:
 * one call into each library, checked, so that a wrong or missing library
 * fails the run rather than only the link. */
#include <stdint.h>
#include <stdio.h>

#include <quorvane_ffi.h>
#include <vellicor_ffi.h>

int main(void) {
  const int32_t values[] = {INT32_MAX, 1, -1};
  const int32_t sum = vellicor_sum_saturating(values, 3);
  const int natural = quorvane_is_boss_natural("Kraken");
  const int made_up = quorvane_is_boss_natural("wither_storm");
  printf("saturating sum %d, natural boss %d, unknown boss %d\n", (int)sum, natural, made_up);
  if (sum != INT32_MAX - 1 || natural != 1 || made_up != 0) {
    fprintf(stderr, "unexpected results from the installed libraries\n");
    return 1;
  }
  return 0;
}
