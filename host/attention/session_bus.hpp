#pragma once
// What the host says on the desktop's session bus, as plain values: the platform backend turns these
// into D-Bus messages, and tests read them from a fake bus.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace talvo::attention {

using BusValue = std::variant<std::int64_t, bool, std::string>;  // D-Bus x, b, s
using BusProperties = std::vector<std::pair<std::string, BusValue>>;  // D-Bus a{sv}

// The launcher-entry signal: com.canonical.Unity.LauncherEntry.Update(s app_uri, a{sv} properties).
struct LauncherUpdate {
  std::string object_path;
  std::string app_uri;
  BusProperties properties;
};

// org.freedesktop.Notifications.Notify(susssasa{sv}i).
struct NotifyCall {
  std::string app_name;
  std::uint32_t replaces_id = 0;
  std::string app_icon;
  std::string summary;  // plain text
  std::string body;     // plain text: the backend escapes it for servers that read markup in bodies
  std::vector<std::string> actions;  // key, label, key, label, ...
  BusProperties hints;
  std::int32_t expire_timeout = -1;
};

// The server's id for the notification, or why it was not shown.
using NotifyResult = std::variant<std::uint32_t, std::string>;

class SessionBus {
 public:
  virtual ~SessionBus() = default;
  // Sent without an answer; without a session bus nothing happens.
  virtual void emit(const LauncherUpdate& update) = 0;
  // `done` runs later on the main loop, exactly once.
  virtual void notify(const NotifyCall& call, std::function<void(NotifyResult)> done) = 0;
};

}  // namespace talvo::attention
