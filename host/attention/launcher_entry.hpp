#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "attention/session_bus.hpp"

namespace talvo::attention {

// The count of pending items on the application's launcher (docks that read the launcher-entry
// signal: GNOME's, KDE's and others). Main thread.
class LauncherEntry {
 public:
  static constexpr std::int64_t kMaxCount = 2147483647;

  LauncherEntry(SessionBus& bus, std::string desktop_id) : bus_(bus), desktop_id_(std::move(desktop_id)) {}

  // 0 hides the count. `count` is within 0..kMaxCount.
  void set_count(std::int64_t count) { bus_.emit(update_for(desktop_id_, count)); }

  // The signal for the desktop entry `desktop_id` (without ".desktop").
  static LauncherUpdate update_for(std::string_view desktop_id, std::int64_t count);

 private:
  SessionBus& bus_;
  std::string desktop_id_;
};

}  // namespace talvo::attention
