#pragma once
// HTTP/1.1 server on 127.0.0.1 with keep-alive, CORS, body and header limits and idle
// timeouts. Requests become `talvo::Request` and go through the router; WebSocket upgrades of
// registered paths go to their handler.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/router.hpp"
#include "net/event_loop.hpp"
#include "net/upgrade.hpp"

namespace talvo::net {

struct ServerOptions {
  std::uint16_t port = 0;                       // 0 picks a free port
  std::size_t header_limit = 16 * 1024;         // request line and fields
  std::chrono::seconds idle_timeout{60};        // a kept-alive connection waiting for its next request
  // Reading one request body or writing one answer; for streamed bodies and file answers, each step
  // of one (a large download to a slow reader is not cut off while it moves).
  std::chrono::seconds transfer_timeout{120};
};

class HttpServer {
 public:
  // Binds at once; throws std::runtime_error naming the address when it cannot.
  HttpServer(EventLoop& loop, const Router& router, ServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  // Upgrades of `path` go to `handler` (which must outlive the server); others are refused.
  void add_upgrade(std::string path, UpgradeHandler& handler);
  // Starts accepting; call before `EventLoop::run` or on the I/O thread.
  void start();
  // On the I/O thread: stops accepting and closes the connections, each after its current answer.
  void stop();

  struct State;  // shared with the connections (http_server.cpp)

 private:
  std::shared_ptr<State> state_;
};

}  // namespace talvo::net
