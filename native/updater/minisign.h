#pragma once
// minisign signatures of update packages, checked with libsodium. Only prehashed signatures
// ("ED": Ed25519 over the BLAKE2b-512 digest of the file) are accepted; the global signature
// over the signature and its trusted comment must verify too.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace mirelo::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};  // over the BLAKE2b-512 digest of the file
  std::string trusted_comment;               // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};  // over signature + trusted comment
};

// A minisign public key: the key line itself, the text of a public-key file, or the Base64 of
// that text (the form the build setting holds).
Result<PublicKey> parse_public_key(std::string_view text);

// A .minisig file's text, or the Base64 of that text.
Result<Signature> parse_signature(std::string_view text);

// The key id as minisign prints it (upper-case hex of the little-endian number).
std::string key_id_hex(const std::array<std::uint8_t, 8>& id);

// Incremental BLAKE2b-512, so a package is hashed while it downloads.
class Blake2b512 {
 public:
  Blake2b512();
  ~Blake2b512();
  Blake2b512(const Blake2b512&) = delete;
  Blake2b512& operator=(const Blake2b512&) = delete;
  void update(const std::uint8_t* data, std::size_t size);
  std::array<std::uint8_t, 64> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Checks a signature against a key for a file's BLAKE2b-512 digest.
Status verify_digest(const PublicKey& key, const Signature& sig, const std::array<std::uint8_t, 64>& digest);

// Checks only the global signature over the signature and its trusted comment.
Status verify_trusted_comment(const PublicKey& key, const Signature& sig);

// Hashes the file and verifies it.
Status verify_file(const PublicKey& key, const Signature& sig, const std::string& path);

}  // namespace mirelo::updater
