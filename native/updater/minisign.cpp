#include "updater/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace mirelo::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  text = trim(text);
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
  return lines;
}

// Text that is not a minisign file itself may be the Base64 of one.
std::string unwrap(std::string_view text) {
  if (trim(text).substr(0, kUntrusted.size()) == kUntrusted) return std::string(text);
  if (auto raw = base64_decode(text)) {
    std::string inner(raw->begin(), raw->end());
    if (trim(inner).substr(0, kUntrusted.size()) == kUntrusted) return inner;
  }
  return std::string(text);
}

}  // namespace

std::string key_id_hex(const std::array<std::uint8_t, 8>& id) {
  std::string out;
  char buf[3];
  for (int i = 7; i >= 0; --i) {
    std::snprintf(buf, sizeof buf, "%02X", id[i]);
    out += buf;
  }
  // minisign prints the id as a number, without leading zeros.
  const auto first = out.find_first_not_of('0');
  return first == std::string::npos ? "0" : out.substr(first);
}

Result<PublicKey> parse_public_key(std::string_view text) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  std::string file = unwrap(text);
  auto lines = lines_of(file);
  std::string_view key_line;
  if (lines.size() == 1 && lines[0].substr(0, kUntrusted.size()) != kUntrusted) {
    key_line = lines[0];
  } else if (lines.size() == 2 && lines[0].substr(0, kUntrusted.size()) == kUntrusted) {
    key_line = lines[1];
  } else {
    return make_error("the public key is not a minisign public key");
  }
  auto raw = base64_decode(key_line);
  if (!raw) return make_error("the public key is not valid base64");
  if (raw->size() != 42) return make_error("the public key has the wrong length");
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return make_error("the public key is not an Ed25519 key");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<Signature> parse_signature(std::string_view text) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  std::string file = unwrap(text);
  auto lines = lines_of(file);
  if (lines.size() != 4 || lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted) {
    return make_error("the signature is not a minisign signature");
  }
  auto raw = base64_decode(lines[1]);
  if (!raw) return make_error("the signature is not valid base64");
  if (raw->size() != 74) return make_error("the signature has the wrong length");
  if ((*raw)[0] == 'E' && (*raw)[1] == 'd') {
    return make_error("legacy minisign signatures (not prehashed) are refused");
  }
  if ((*raw)[0] != 'E' || (*raw)[1] != 'D') {
    return make_error("unsupported signature algorithm \"" + std::string(raw->begin(), raw->begin() + 2) + "\"");
  }
  auto global = base64_decode(lines[3]);
  if (!global) return make_error("the global signature is not valid base64");
  if (global->size() != 64) return make_error("the global signature has the wrong length");
  Signature sig;
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

struct Blake2b512::State {
  crypto_generichash_blake2b_state s;
};

Blake2b512::Blake2b512() : state_(std::make_unique<State>()) {
  sodium_ready();
  crypto_generichash_blake2b_init(&state_->s, nullptr, 0, 64);
}
Blake2b512::~Blake2b512() = default;

void Blake2b512::update(const std::uint8_t* data, std::size_t size) {
  crypto_generichash_blake2b_update(&state_->s, data, size);
}

std::array<std::uint8_t, 64> Blake2b512::finish() {
  std::array<std::uint8_t, 64> out{};
  crypto_generichash_blake2b_final(&state_->s, out.data(), out.size());
  return out;
}

Status verify_digest(const PublicKey& key, const Signature& sig, const std::array<std::uint8_t, 64>& digest) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  if (sig.key_id != key.key_id) {
    return make_error("the package was signed with key " + key_id_hex(sig.key_id) +
                      ", not with the configured key " + key_id_hex(key.key_id));
  }
  if (crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(), key.key.data()) != 0) {
    return make_error("the package's signature does not verify against the configured public key");
  }
  return verify_trusted_comment(key, sig);
}

Status verify_trusted_comment(const PublicKey& key, const Signature& sig) {
  if (!sodium_ready()) return make_error("libsodium could not be initialised");
  if (sig.key_id != key.key_id) {
    return make_error("the package was signed with key " + key_id_hex(sig.key_id) +
                      ", not with the configured key " + key_id_hex(key.key_id));
  }
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0) {
    return make_error("the signature's trusted comment does not verify against the configured public key");
  }
  return ok_status();
}

Status verify_file(const PublicKey& key, const Signature& sig, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return make_error("cannot read the package " + path);
  Blake2b512 hash;
  std::vector<char> buf(1 << 16);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    if (in.gcount() > 0) hash.update(reinterpret_cast<const std::uint8_t*>(buf.data()), static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return make_error("cannot read the package " + path);
  return verify_digest(key, sig, hash.finish());
}

}  // namespace mirelo::updater
