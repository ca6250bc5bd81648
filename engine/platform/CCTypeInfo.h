#pragma once
// The engine's small run-time type-id interface.

namespace stage2d {

// Case-insensitive hash of a text: h = h * 16777619 (mod 2^32), then XOR the low byte of toupper(byte).
unsigned int getHashCodeByString(const char* key);

class TypeInfo {
 public:
  virtual long getClassTypeInfo() = 0;
  virtual ~TypeInfo() = default;
};

}  // namespace stage2d
