/*
 * Encrypts and decrypts bytes in place by XOR with a keystream drawn from three 32-bit keys. The
 * constructor mixes the password into the keys, and each plaintext byte then advances them, so one
 * object must handle an entry's header first and its data after it, in order.
 */
#include "brush/ZipCrypto.h"

#include <random>

#include <zlib.h>

namespace {
uint32_t crcByte(uint32_t crc, unsigned char b) {
  static const z_crc_t* table = get_crc_table();
  return static_cast<uint32_t>(table[(crc ^ b) & 0xFF]) ^ (crc >> 8);
}
}  // namespace

ZipCrypto::ZipCrypto(const char* password) : m_keys{0x12345678u, 0x23456789u, 0x34567890u} {
  for (const char* p = password; p && *p; ++p) update(static_cast<unsigned char>(*p));
}

ZipCrypto::~ZipCrypto() {
  // Writing through volatile keeps these last stores from being dropped as dead.
  volatile uint32_t* keys = m_keys;
  for (int i = 0; i < 3; ++i) keys[i] = 0;
}

unsigned char ZipCrypto::keystreamByte() const {
  // temp stays within 16 bits, so its product with temp ^ 1 fits in 32 bits.
  const uint32_t temp = (m_keys[2] | 2u) & 0xFFFFu;
  return static_cast<unsigned char>(((temp * (temp ^ 1u)) >> 8) & 0xFFu);
}

void ZipCrypto::update(unsigned char plain) {
  m_keys[0] = crcByte(m_keys[0], plain);
  m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFFu)) * 134775813u + 1u;
  m_keys[2] = crcByte(m_keys[2], static_cast<unsigned char>(m_keys[1] >> 24));
}

void ZipCrypto::encrypt(unsigned char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    // Saved first, because the keys advance by the plaintext and the next line overwrites it.
    const unsigned char plain = data[i];
    data[i] = plain ^ keystreamByte();
    update(plain);
  }
}

void ZipCrypto::decrypt(unsigned char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    data[i] ^= keystreamByte();
    update(data[i]);
  }
}

void ZipCryptHeader(ZipCrypto& crypto, uint32_t crc, unsigned char header[ZIP_CRYPT_HEADER_SIZE]) {
  std::random_device random;
  for (size_t i = 0; i < ZIP_CRYPT_HEADER_SIZE - 2; ++i) header[i] = static_cast<unsigned char>(random());
  // A CRC of 0xAABBCCDD puts 0xBB here and 0xAA in the last byte.
  header[10] = static_cast<unsigned char>((crc >> 16) & 0xFFu);
  header[11] = static_cast<unsigned char>((crc >> 24) & 0xFFu);
  crypto.encrypt(header, ZIP_CRYPT_HEADER_SIZE);
}

bool ZipCryptCheckHeader(ZipCrypto& crypto, uint32_t crc, unsigned char header[ZIP_CRYPT_HEADER_SIZE]) {
  crypto.decrypt(header, ZIP_CRYPT_HEADER_SIZE);
  return header[11] == ((crc >> 24) & 0xFFu);
}
