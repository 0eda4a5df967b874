#pragma once
// How service modules announce changes: a named hub event with one JSON argument, delivered
// to every live connection of the given users. Implemented by the real-time hub.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace talvo {

class EventPublisher {
 public:
  virtual ~EventPublisher() = default;
  virtual void publish(const std::vector<std::string>& user_ids, std::string_view event,
                       const nlohmann::json& argument) = 0;
};

}  // namespace talvo
