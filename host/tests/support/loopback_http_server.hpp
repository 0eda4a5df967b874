#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace talvo::testing {

// A scripted HTTP server on 127.0.0.1 and a free port. Each connection runs the handler on its own
// thread with the raw request head, so a test decides byte for byte what goes back (or cuts it short).
class LoopbackHttpServer {
 public:
  using Handler = std::function<void(int client, const std::string& request_head)>;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(std::string_view path) const;

 private:
  void accept_loop();

  Handler handler_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// Writes all of `data`; false when the peer has gone.
bool send_all(int fd, std::string_view data);

// "HTTP/1.1 <status> Status\r\nConnection: close\r\n", the given header lines, then the blank line.
std::string response_head(int status, std::string_view extra_headers);

}  // namespace talvo::testing
