#pragma once
// A small WebSocket client for hub tests: connects, speaks raw hub protocol records and waits
// for what the server sends, each wait bounded by a timeout.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "testing/test_server.hpp"

namespace talvo::testing {

class HubClient {
 public:
  HubClient();
  ~HubClient();
  HubClient(const HubClient&) = delete;
  HubClient& operator=(const HubClient&) = delete;

  // Opens ws://127.0.0.1:port + target. Returns 101 when upgraded, else the HTTP status of the
  // refusal (0 when nothing answered).
  int connect(std::uint16_t port, std::string_view target, const Headers& headers = {});
  // The HTTP body of a refused upgrade.
  [[nodiscard]] const std::string& refusal_body() const;

  // One WebSocket text message.
  void send(std::string_view text);
  // Sends the JSON protocol handshake; true when the server answered `{}`.
  bool handshake();

  // The next record from the server (separator removed), or nullopt on timeout or close.
  std::optional<std::string> next_record(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The next record that is not a ping, parsed.
  std::optional<nlohmann::json> next_message(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // True once the server has closed the connection (waiting up to `timeout`).
  bool wait_closed(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  [[nodiscard]] bool closed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Connects with `token` as the browser does (URL-encoded ?access_token=) and completes the
// handshake; fails the test otherwise.
std::unique_ptr<HubClient> connect_hub(std::uint16_t port, std::string_view token);

}  // namespace talvo::testing
