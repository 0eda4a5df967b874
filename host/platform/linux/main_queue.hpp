#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "bridge/command_table.hpp"
#include "bridge/event_sink.hpp"

namespace talvo::platform {

// Carries work from any thread to the GTK main loop, in order. Consecutive events are handed to the
// page in one batch, so a fast download does not cost one script call per chunk.
class MainQueue final : public EventSink {
 public:
  using Deliver = std::function<void(const nlohmann::json& batch)>;  // [[event, payload], ...]

  void set_delivery(Deliver deliver);
  void emit(std::string event, nlohmann::json payload) override;
  void post(std::function<void()> task);

  // A reply the page awaits, which may be settled, or dropped unsettled, on any thread. `answer` runs
  // once on the main thread, with the envelope given or with `unanswered` when the reply is destroyed
  // without being called, and is destroyed there too: it may own toolkit objects.
  using Answer = std::function<void(const std::string& envelope)>;
  CommandReply reply_on_main(Answer answer, std::string unanswered);

 private:
  struct Event {
    std::string name;
    nlohmann::json payload;
  };
  using Item = std::variant<Event, std::function<void()>>;

  void push(Item item);
  static int drain(void* self);

  std::mutex mutex_;
  std::deque<Item> items_;
  bool scheduled_ = false;
  Deliver deliver_;  // main thread only
};

}  // namespace talvo::platform
