#pragma once
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "attention/session_bus.hpp"
#include "platform/linux/gobject_ptr.hpp"

namespace talvo::platform {

// The session bus through GIO. It connects once, in the background; what is asked before the
// connection is there waits for it, and without a session bus it is dropped (launcher updates) or
// refused (notifications). Main thread only.
class GioSessionBus final : public attention::SessionBus {
 public:
  // The notification server's signals about our notifications.
  struct Listener {
    std::function<void(std::uint32_t id, std::string action_key)> action_invoked;
    std::function<void(std::uint32_t id)> closed;
    std::function<void(std::uint32_t id, std::string token)> activation_token;
  };

  GioSessionBus();
  ~GioSessionBus() override;
  GioSessionBus(const GioSessionBus&) = delete;
  GioSessionBus& operator=(const GioSessionBus&) = delete;

  void set_listener(Listener listener) { listener_ = std::move(listener); }

  void emit(const attention::LauncherUpdate& update) override;
  void notify(const attention::NotifyCall& call, std::function<void(attention::NotifyResult)> done) override;

 private:
  using Use = std::function<void(GDBusConnection* bus, const std::string& missing)>;
  void with_bus(Use use);
  void connected(GDBusConnection* bus, std::string missing);
  void on_signal(const char* member, GVariant* parameters);

  enum class State { connecting, ready, none };
  State state_ = State::connecting;
  GObjectPtr<GDBusConnection> bus_;
  std::string missing_;  // why there is no bus
  std::vector<Use> waiting_;
  std::vector<guint> subscriptions_;
  std::optional<bool> body_markup_;  // whether the server reads markup in bodies, once asked
  Listener listener_;
  GCancellable* cancellable_ = g_cancellable_new();
};

}  // namespace talvo::platform
