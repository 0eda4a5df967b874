/*
 * Seals a password in OpenSSL's salted format. Each call draws an 8-byte random salt and derives
 * the 32-byte AES key and 16-byte IV from the passphrase and that salt. It then encrypts with
 * AES-256-CBC and returns Base64 of "Salted__" followed by the salt and the cipher text. Any
 * OpenSSL step that fails throws std::runtime_error naming the step.
 */
#include "passwords/password_cipher.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace talvo::passwords {
namespace {

constexpr std::string_view kMagic = "Salted__";
constexpr int kSaltSize = 8;

[[noreturn]] void fail(const char* step) { throw std::runtime_error(std::string("password cipher: ") + step); }

}  // namespace

std::string encrypt_password(std::string_view plain, std::string_view passphrase) {
  std::array<unsigned char, kSaltSize> salt{};
  if (RAND_bytes(salt.data(), kSaltSize) != 1) fail("no random salt");
  std::array<unsigned char, 32> key{};
  std::array<unsigned char, 16> iv{};
  if (EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(), salt.data(), reinterpret_cast<const unsigned char*>(passphrase.data()),
                     static_cast<int>(passphrase.size()), 1, key.data(), iv.data()) != static_cast<int>(key.size())) {
    fail("key derivation");
  }

  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1) {
    fail("cipher set-up");
  }
  std::string sealed(kMagic);
  sealed.append(reinterpret_cast<const char*>(salt.data()), salt.size());
  const std::size_t header = sealed.size();
  // CBC padding adds one to a full block, so the plain size plus one maximal block always fits the
  // output. For example, 10 plain bytes become 16, and 16 become 32.
  sealed.resize(header + plain.size() + EVP_MAX_BLOCK_LENGTH);
  auto* out = reinterpret_cast<unsigned char*>(sealed.data() + header);
  int written = 0;
  int last = 0;
  if (EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out + written, &last) != 1) {
    fail("encryption");
  }
  // The buffer keeps only what Update and Final wrote, so the spare space reserved above is not
  // encoded.
  sealed.resize(header + static_cast<std::size_t>(written + last));

  // One byte more for the terminating NUL that EVP_EncodeBlock writes.
  std::string text(4 * ((sealed.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(sealed.data()), static_cast<int>(sealed.size()));
  // EVP_EncodeBlock returns the count without its NUL, so this drops that byte. For example, 16
  // header bytes and 16 cipher bytes make 32, which encode to 44 characters in a 45-byte buffer.
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace talvo::passwords
