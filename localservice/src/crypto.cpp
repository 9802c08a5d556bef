/*
 * Draws random secrets from libsodium and turns text into SHA-256 digests that can be compared; no
 * state is kept here, but crypto_init must succeed before the rest is used.
 */
#include "crypto.h"

#include <sodium.h>

#include <array>
#include <cstdio>

namespace mirelo::localservice {

bool crypto_init() { return sodium_init() >= 0; }

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // The computed length includes the terminating NUL: 32 bytes need 44, and the cut leaves 43
  // characters.
  out.resize(out.find('\0'));
  sodium_memzero(bytes.data(), bytes.size());
  return out;
}

std::string random_code() {
  char buf[8];
  // Leading zeros are kept, so a draw of 42 gives "000042".
  std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
  return buf;
}

std::string digest_hex(std::string_view text) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> hash{};
  crypto_hash_sha256(hash.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
  std::string hex(hash.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
  hex.pop_back();
  return hex;
}

bool digests_equal(std::string_view a, std::string_view b) {
  // Sizes are checked first because sodium_memcmp reads a.size() bytes from both.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace mirelo::localservice
