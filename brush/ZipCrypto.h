#pragma once
// Traditional PKWARE ZIP encryption (the 12-byte header and the three-key stream cipher). The system's minizip
// reads no encrypted entries and writes a variant that other ZIP tools reject, so the brush package is
// encrypted and decrypted here, around minizip's raw entry access.

#include <cstddef>
#include <cstdint>

constexpr size_t ZIP_CRYPT_HEADER_SIZE = 12;

class ZipCrypto {
 public:
  explicit ZipCrypto(const char* password);
  ~ZipCrypto();
  ZipCrypto(const ZipCrypto&) = delete;
  ZipCrypto& operator=(const ZipCrypto&) = delete;

  void encrypt(unsigned char* data, size_t length);
  void decrypt(unsigned char* data, size_t length);

 private:
  unsigned char keystreamByte() const;
  void update(unsigned char plain);
  uint32_t m_keys[3];
};

// The encryption header of an entry whose data has this CRC-32: ten random bytes, then the CRC's two high
// bytes, encrypted with crypto (which then goes on to encrypt the entry's data).
void ZipCryptHeader(ZipCrypto& crypto, uint32_t crc, unsigned char header[ZIP_CRYPT_HEADER_SIZE]);

// Decrypts an entry's header in place and tells whether the key fits: its last byte must be the CRC's top byte.
bool ZipCryptCheckHeader(ZipCrypto& crypto, uint32_t crc, unsigned char header[ZIP_CRYPT_HEADER_SIZE]);
