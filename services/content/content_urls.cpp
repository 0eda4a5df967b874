/*
 * Signs and checks content links with HMAC-SHA-256 under a 32-byte key kept in
 * data_dir/content-url.key. open reads the key, or creates one from RAND_bytes when the file is
 * missing or not exactly 32 bytes long. signed_path builds the /content URL whose query carries
 * the type, expiry and signature, and verify recomputes the signature from the fields the route
 * received. Both sides sign the expiry as decimal text, so the value checked is the text in the
 * URL.
 */
#include "content/content_urls.hpp"

#include "core/random.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace talvo {
namespace {

namespace fs = std::filesystem;
using Key = std::array<unsigned char, 32>;

bool read_key(const fs::path& file, Key& key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  in.read(reinterpret_cast<char*>(key.data()), static_cast<std::streamsize>(key.size()));
  if (in.gcount() != static_cast<std::streamsize>(key.size())) return false;
  char extra = 0;
  // A file holding more than 32 bytes is treated as unreadable, like a short one.
  return !in.read(&extra, 1);  // exactly 32 bytes
}

Key create_key(const fs::path& file) {
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) throw std::runtime_error("random source failed");
  // The key is written to a ".new" file, flushed and renamed, so the real name only gets a fully
  // written key.
  const fs::path temporary = file.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + temporary.string());
  const ssize_t written = ::write(fd, key.data(), key.size());
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  if (written != static_cast<ssize_t>(key.size()) || !flushed ||
      ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    throw std::runtime_error("cannot write " + file.string());
  }
  return key;
}

}  // namespace

ContentUrlSigner ContentUrlSigner::open(const fs::path& data_dir) {
  fs::create_directories(data_dir);
  const fs::path file = data_dir / "content-url.key";
  Key key{};
  // An unreadable key file is replaced, and links signed under the old key stop verifying.
  if (!read_key(file, key)) key = create_key(file);
  return ContentUrlSigner(key);
}

std::string ContentUrlSigner::signature(std::string_view area, std::string_view key, std::string_view content_type,
                                        std::string_view expires) const {
  // Fields joined by a byte that none of them may hold, so no two tuples sign alike.
  std::string message;
  // The "content-link-v1" prefix keeps these messages from matching an HMAC computed with this key
  // over anything else.
  message.append("content-link-v1\n").append(area).append("\n").append(key).append("\n");
  message.append(content_type).append("\n").append(expires);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length)) {
    throw std::runtime_error("HMAC failed");
  }
  return to_hex(digest, length);
}

std::string ContentUrlSigner::signed_path(ContentArea area, std::string_view key, std::string_view content_type,
                                          std::int64_t expires) const {
  const std::string expiry = std::to_string(expires);
  std::string path = "/content/";
  path.append(area_name(area)).append("/").append(key);
  path.append("?type=").append(percent_encode(content_type));
  path.append("&expires=").append(expiry);
  path.append("&signature=").append(signature(area_name(area), key, content_type, expiry));
  return path;
}

bool ContentUrlSigner::verify(std::string_view area, std::string_view key, std::string_view content_type,
                              std::string_view expires, std::string_view given) const {
  // Newline is the field separator; with it barred from every field but the last, each message
  // splits back into exactly one tuple.
  if (content_type.find('\n') != std::string_view::npos || area.find('\n') != std::string_view::npos ||
      key.find('\n') != std::string_view::npos) {
    return false;
  }
  const std::string expected = signature(area, key, content_type, expires);
  // The lengths are compared first because CRYPTO_memcmp needs equal sizes; it then takes the same
  // time wherever the bytes differ.
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

// Unreserved characters pass through and every other byte becomes %XX in upper-case hex, so
// "image/png" becomes "image%2Fpng".
std::string percent_encode(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      // The unsigned byte keeps high bytes from indexing with a negative value: 0xC3 becomes
      // "%C3".
      out.push_back(digits[byte >> 4]);
      out.push_back(digits[byte & 0x0f]);
    }
  }
  return out;
}

}  // namespace talvo
