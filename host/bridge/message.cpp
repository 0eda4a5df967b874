/*
 * Parses a page's invoke message into token, command name and args without throwing, and builds
 * the JSON envelopes sent back. Each failed check returns its own reason after one shared prefix.
 */
#include "bridge/message.hpp"

namespace talvo {

std::variant<BridgeMessage, std::string> parse_bridge_message(std::string_view text) {
  const std::string prefix = "invalid invoke message: ";
  // With allow_exceptions false, bad JSON gives a discarded value instead of an exception.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return prefix + "not JSON";
  if (!message.is_object()) return prefix + "not an object";
  const auto token = message.find("token");
  if (token == message.end() || !token->is_string()) return prefix + "no token";
  const auto name = message.find("name");
  if (name == message.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    return prefix + "command must be a non-empty string";
  }
  BridgeMessage parsed{token->get<std::string>(), name->get<std::string>(), nlohmann::json::object()};
  // Any JSON value is kept as args, not only an object; invoke rejects non-objects later.
  if (const auto args = message.find("args"); args != message.end()) parsed.args = *args;
  return parsed;
}

std::string success_envelope(const nlohmann::json& value) {
  // The replace handler writes invalid UTF-8 as U+FFFD instead of throwing during dump.
  return nlohmann::json{{"ok", true}, {"value", value}}.dump(-1, ' ', false,
                                                               nlohmann::json::error_handler_t::replace);
}

std::string failure_envelope(std::string_view error) {
  return nlohmann::json{{"ok", false}, {"error", std::string(error)}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace talvo
