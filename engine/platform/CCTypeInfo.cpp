/*
 * Folds a text byte by byte into a case-insensitive 32-bit hash; a null or empty text gives 0.
 */
#include "engine/platform/CCTypeInfo.h"

#include <cctype>
#include <cstdint>

namespace stage2d {

unsigned int getHashCodeByString(const char* key) {
  uint32_t hash = 0;
  if (!key) return 0;
  for (const char* p = key; *p; ++p) {
    hash *= 16777619u;
    hash ^= static_cast<uint32_t>(static_cast<unsigned char>(toupper(static_cast<signed char>(*p))));
  }
  return hash;
}

}  // namespace stage2d
