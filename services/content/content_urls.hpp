#pragma once
// Signed, expiring content links: anyone holding one may fetch those bytes, with no bearer
// token, until it expires. The signature (HMAC-SHA256) covers the area, the key, the media
// type served and the expiry, so changing any of them voids the link.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "content/content_store.hpp"

namespace talvo {

class ContentUrlSigner {
 public:
  // The key lives in `data_dir`/content-url.key (32 random bytes, readable by the owner only);
  // it is made on first start, and again if the file was damaged (old links then stop working).
  static ContentUrlSigner open(const std::filesystem::path& data_dir);

  // "/content/<area>/<key>?type=…&expires=…&signature=…"; `expires` in Unix seconds.
  [[nodiscard]] std::string signed_path(ContentArea area, std::string_view key, std::string_view content_type,
                                        std::int64_t expires) const;
  // Checks the signature only (in constant time); the caller checks the expiry.
  [[nodiscard]] bool verify(std::string_view area, std::string_view key, std::string_view content_type,
                            std::string_view expires, std::string_view signature) const;

 private:
  explicit ContentUrlSigner(const std::array<unsigned char, 32>& key) : key_(key) {}
  [[nodiscard]] std::string signature(std::string_view area, std::string_view key, std::string_view content_type,
                                      std::string_view expires) const;

  std::array<unsigned char, 32> key_;
};

// Percent-encodes everything but the unreserved characters of RFC 3986.
[[nodiscard]] std::string percent_encode(std::string_view text);

}  // namespace talvo
