#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace talvo {

// One message of the page's bridge script: {"token": string, "name": string, "args"?: any}.
struct BridgeMessage {
  std::string token;
  std::string name;
  nlohmann::json args;  // absent in the message means {}
};

// Parses what the page sent; the error text starts with "invalid invoke message: ".
std::variant<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

// What travels back to the page: the bridge script turns it into a resolved or rejected promise.
std::string success_envelope(const nlohmann::json& value);
std::string failure_envelope(std::string_view error);

}  // namespace talvo
