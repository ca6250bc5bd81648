/*
 * Draws every number from std::rand and ignores the GRand passed in, so the two seed functions
 * have no effect.
 */
#include "brush/BrushRandom.h"

#include <cstdlib>
#include <ctime>

namespace {
// The generator's range on the platform the brush engine was tuned on; RAND_MAX on glibc is the same.
constexpr double kRandMax = 2147483647.0;
}  // namespace

GRand* g_rand_new() {
  std::srand(static_cast<unsigned int>(std::time(nullptr)));
  return new GRand{0};
}

void g_rand_free(GRand* rand) { delete rand; }

void g_rand_set_seed(GRand*, unsigned int) {}

void g_rand_set_seed_array(GRand*, const unsigned int*, int) {}

double g_rand_double(GRand*) { return std::rand() / kRandMax; }

uint32_t g_rand_int(GRand*) {
  uint32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    uint32_t byte = static_cast<uint32_t>(std::rand() / kRandMax * 255.0);
    value |= byte << (8 * k);
  }
  return value;
}

// Sums four 15-bit draws, which approaches a normal curve. The sum runs from 0 to 131068 with its
// middle at 65534; scaling and shifting map these to -3.4641, 3.4641 and 0.
float rand_gauss(GRand* rand) {
  uint32_t a = g_rand_int(rand);
  uint32_t b = g_rand_int(rand);
  float sum = 0.0f;
  sum += static_cast<float>(a & 0x7FFF);
  sum += static_cast<float>((a >> 16) & 0x7FFF);
  sum += static_cast<float>(b & 0x7FFF);
  sum += static_cast<float>((b >> 16) & 0x7FFF);
  return static_cast<float>(sum * 5.28596089837e-5 - 3.46410161514);
}
