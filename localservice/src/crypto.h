#pragma once
// Random secrets and their digests (libsodium). Secrets are only ever stored as digests.
#include <string>
#include <string_view>

namespace mirelo::localservice {

bool crypto_init();
std::string random_token();                    // 256 random bits, URL-safe Base64 without padding
std::string random_code();                     // six decimal digits, uniform
std::string digest_hex(std::string_view text); // SHA-256, lower-case hex
bool digests_equal(std::string_view a, std::string_view b);  // constant time

}  // namespace mirelo::localservice
