#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace talvo {

// Delivers host events to the page's listeners. Callable from any thread; the events of one caller
// arrive in the order it emitted them.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string event, nlohmann::json payload) = 0;
};

}  // namespace talvo
