#pragma once
// The real-time hub: WebSocket connections speaking the SignalR JSON hub protocol, each tied
// to the user of its hub token, and the publisher that fans events out to them.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/events.hpp"
#include "net/event_loop.hpp"
#include "net/upgrade.hpp"
#include "store/store.hpp"

namespace talvo {

struct HubOptions {
  // The client gives up after 30 s without a message from the server.
  std::chrono::milliseconds ping_interval{15000};
  // The client pings every 15 s; a connection silent for this long is closed.
  std::chrono::milliseconds client_timeout{30000};
  std::chrono::milliseconds handshake_timeout{15000};
  // A connection that falls this far behind is dropped (its client recovers by pulling).
  std::size_t max_queued_bytes = std::size_t{8} << 20;
};

class Hub final : public EventPublisher, public net::UpgradeHandler {
 public:
  Hub(net::EventLoop& loop, Store& store, const Clock& clock, HubOptions options = {});
  ~Hub() override;
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // Any thread.
  void publish(const std::vector<std::string>& user_ids, std::string_view event,
               const nlohmann::json& argument) override;

  // I/O thread: tells every connection to reconnect later (close with allowReconnect) and
  // refuses new ones.
  void shutdown();
  // I/O thread: open connections, handshake done or not.
  [[nodiscard]] std::size_t connection_count() const;

  std::variant<Response, net::Admission> admit(const Request& request) override;
  void attach(net::Admission admission, net::detail::UpgradedConnection&& connection) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace talvo
