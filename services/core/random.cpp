/*
 * Random and hashing helpers on OpenSSL. random_bytes draws from RAND_bytes and throws if it
 * fails. The other helpers shape those bytes into lower-case hex, a URL-safe token, decimal digits
 * or a version 4 UUID. sha256_hex hashes text with a digest algorithm fetched once per process.
 */
#include "core/random.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace talvo {
namespace {

std::vector<unsigned char> random_bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) throw std::runtime_error("random source failed");
  return bytes;
}

}  // namespace

std::string to_hex(const unsigned char* data, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0x0f]);
  }
  return out;
}

std::string random_hex(std::size_t bytes) {
  const auto data = random_bytes(bytes);
  return to_hex(data.data(), data.size());
}

std::string random_token() {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  // 32 bytes are 256 bits: 42 full six-bit characters plus 4 leftover bits, zero-padded into a
  // 43rd.
  const auto data = random_bytes(32);
  std::string out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char byte : data) {
    // Only the bits below `bits` are ever read, so older bits shifted out of the 32-bit buffer do
    // not matter.
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(alphabet[(buffer >> bits) & 0x3f]);
    }
  }
  if (bits > 0) out.push_back(alphabet[(buffer << (6 - bits)) & 0x3f]);
  return out;
}

std::string random_digits(std::size_t count) {
  std::string out;
  out.reserve(count);
  while (out.size() < count) {
    // Rejection sampling keeps every digit equally likely.
    for (unsigned char byte : random_bytes(count)) {
      // 250 is the largest multiple of 10 below 256. Bytes 250 to 255 are dropped, so each digit
      // keeps exactly 25 of the 250 accepted values.
      if (byte < 250 && out.size() < count) out.push_back(static_cast<char>('0' + byte % 10));
    }
  }
  return out;
}

std::string random_uuid() {
  auto data = random_bytes(16);
  // Sets the version nibble to 4 and the top two bits of byte 8 to binary 10, the standard UUID
  // variant.
  data[6] = static_cast<unsigned char>((data[6] & 0x0f) | 0x40);
  data[8] = static_cast<unsigned char>((data[8] & 0x3f) | 0x80);
  const std::string hex = to_hex(data.data(), data.size());
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-' +
         hex.substr(20);
}

std::string sha256_hex(std::string_view text) {
  // Every authenticated request hashes its token: fetch the algorithm once, not per call.
  struct Sha256 {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    ~Sha256() { EVP_MD_free(md); }
  };
  // A function-local static is initialised once, even when first calls race; if the fetch failed,
  // every call throws.
  static const Sha256 sha256;
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  unsigned int size = 0;
  if (!sha256.md || EVP_Digest(text.data(), text.size(), digest.data(), &size, sha256.md, nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return to_hex(digest.data(), size);
}

}  // namespace talvo
