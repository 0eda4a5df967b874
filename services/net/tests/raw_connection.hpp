#pragma once
// A plain TCP connection for sending exact bytes and reading exact answers (what an HTTP
// library would normalise away: malformed requests, headers of a 204, Expect handling).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvo::testing {

class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  [[nodiscard]] bool connected() const { return connected_; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }

  // Reads until `text` has arrived (true) or the peer closed / the time ran out (false).
  bool read_until(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received_.find(text) == std::string::npos) {
      if (read_some(deadline) != Read::Data) return false;
    }
    return true;
  }

  // The status line and headers of the next answer, consumed (for HEAD and interim answers).
  std::string read_head(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto head_end = await_head(std::chrono::steady_clock::now() + timeout);
    return take(head_end ? *head_end : received_.size());
  }

  // One whole answer with a Content-Length (or none: then up to the blank line), consumed.
  std::string read_response(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto found = await_head(deadline);
    if (!found) return take(received_.size());
    const std::size_t head_end = *found;
    std::size_t length = 0;
    const std::string head = lower(received_.substr(0, head_end));
    if (const std::size_t at = head.find("\r\ncontent-length:"); at != std::string::npos) {
      length = std::stoul(head.substr(at + 17));
    }
    while (received_.size() < head_end + length) {
      if (read_some(deadline) != Read::Data) break;
    }
    return take(std::min(received_.size(), head_end + length));
  }

  // Exactly `count` bytes (fewer when the peer closed or the time ran out), consumed.
  std::string read_exactly(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (received_.size() < count) {
      if (read_some(deadline) != Read::Data) break;
    }
    return take(std::min(count, received_.size()));
  }

  // Reads and drops `count` bytes; false when they did not all arrive.
  bool skip(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (count > 0) {
      if (received_.empty() && read_some(deadline) != Read::Data) return false;
      const std::size_t dropped = std::min(count, received_.size());
      received_.erase(0, dropped);
      count -= dropped;
    }
    return true;
  }

  // True when the peer closes the connection within `timeout`.
  bool closed_by_peer(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Read read = Read::Data;
    while (read == Read::Data) read = read_some(deadline);
    return read == Read::Closed;
  }

 private:
  enum class Read { Data, Closed, TimedOut };

  static std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

  Read read_some(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Read::TimedOut;
    pollfd waiting{fd_, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return Read::TimedOut;
    char chunk[65536];
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) return Read::Closed;
    received_.append(chunk, static_cast<std::size_t>(got));
    return Read::Data;
  }

  // The end of the next answer's head (past its blank line); nullopt when it did not arrive.
  std::optional<std::size_t> await_head(std::chrono::steady_clock::time_point deadline) {
    while (received_.find("\r\n\r\n") == std::string::npos) {
      if (read_some(deadline) != Read::Data) return std::nullopt;
    }
    return received_.find("\r\n\r\n") + 4;
  }

  std::string take(std::size_t count) {
    std::string out = received_.substr(0, count);
    received_.erase(0, count);
    return out;
  }

  int fd_;
  bool connected_ = false;
  std::string received_;
};

}  // namespace talvo::testing
