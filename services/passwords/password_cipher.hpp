#pragma once
// The stored form of a password entry's `password`, as every client reads it: OpenSSL's salted
// format (EVP_BytesToKey with MD5 and one iteration, AES-256-CBC, PKCS#7), in Base64.
#include <string>
#include <string_view>

namespace talvo::passwords {

// A fresh random salt each call, so equal passwords give different texts.
[[nodiscard]] std::string encrypt_password(std::string_view plain, std::string_view passphrase);

}  // namespace talvo::passwords
