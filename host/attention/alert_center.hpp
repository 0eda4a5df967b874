#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "attention/session_bus.hpp"

namespace talvo::attention {

// One desktop alert of the page. `id` names what it is about (a conversation, say): a newer alert
// with the id of one still shown takes its place instead of piling up, and a click on it is
// reported with this id.
struct Alert {
  std::string id;
  std::string title;
  std::string body;
};

// The page's desktop alerts on the notification server. Main thread.
class AlertCenter {
 public:
  // Settles one show(): nothing when shown, else the reason.
  using Done = std::function<void(std::optional<std::string> error)>;

  static constexpr std::string_view kDefaultAction = "default";

  AlertCenter(SessionBus& bus, std::string app_name, std::string desktop_id)
      : bus_(bus), app_name_(std::move(app_name)), desktop_id_(std::move(desktop_id)) {}

  void show(Alert alert, Done done);

  // The server's ActionInvoked: the id of the alert whose default action (a click on its body) was
  // invoked, if it is one of ours.
  std::optional<std::string> action_invoked(std::uint32_t server_id, std::string_view action_key) const;

  // The server's NotificationClosed.
  void closed(std::uint32_t server_id);

 private:
  struct Queued {
    Alert alert;
    Done done;
  };
  // The alerts of one id: the server's notification showing it, and what waits for the answer to
  // the Notify call in flight (its id is needed to replace it).
  struct Slot {
    std::optional<std::uint32_t> server_id;
    bool in_flight = false;
    std::optional<Queued> next;
  };

  void send(const std::string& id, Alert alert, Done done);
  NotifyCall call_for(const Alert& alert, std::uint32_t replaces_id) const;

  SessionBus& bus_;
  std::string app_name_;
  std::string desktop_id_;
  std::map<std::string, Slot, std::less<>> slots_;
  std::map<std::uint32_t, std::string> ids_;  // server id -> alert id
};

}  // namespace talvo::attention
