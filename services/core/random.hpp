#pragma once
// Cryptographically strong randomness (OpenSSL) for tokens, codes and identifiers.
#include <string>

namespace talvo {

// `size` bytes as lower-case hex.
std::string to_hex(const unsigned char* data, std::size_t size);
// `bytes` random bytes as lower-case hex.
std::string random_hex(std::size_t bytes);
// A bearer token: 32 random bytes, URL-safe base64 without padding.
std::string random_token();
// `count` decimal digits, uniformly distributed.
std::string random_digits(std::size_t count);
// A version-4 UUID in canonical lower-case form.
std::string random_uuid();
// SHA-256 of `text` as hex; tokens are stored only as this digest.
std::string sha256_hex(std::string_view text);

}  // namespace talvo
