#pragma once
// The random source of a brush. It keeps no generator state of its own: every draw comes from the process-wide
// standard generator, so all brushes share one sequence.

#include <cstdint>

struct GRand {
  int unused;
};

GRand* g_rand_new();  // reseeds the shared generator with the current second
void g_rand_free(GRand* rand);
void g_rand_set_seed(GRand* rand, unsigned int seed);
void g_rand_set_seed_array(GRand* rand, const unsigned int* seeds, int length);
double g_rand_double(GRand* rand);  // [0, 1]
uint32_t g_rand_int(GRand* rand);
float rand_gauss(GRand* rand);  // about normal: mean 0, deviation about 1, within +-3.4641
