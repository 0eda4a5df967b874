/*
 * Frames and reads the SignalR JSON hub protocol, where each message is JSON text ended by the
 * record separator. RecordSplitter buffers incoming text and yields whole records: call feed, then
 * next until it returns nullopt. check_handshake validates the first record, parse_client_message
 * classifies later ones by type, and the builders below produce the server's frames.
 */
#include "realtime/hub_protocol.hpp"

#include <nlohmann/json.hpp>

#include "core/json_parse.hpp"

namespace talvo::hub {
namespace {

std::string frame(const nlohmann::json& message) {
  // The replace handler writes invalid UTF-8 as U+FFFD instead of throwing, so a bad string in an
  // argument still produces a frame.
  std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text.push_back(kRecordSeparator);
  return text;
}

}  // namespace

bool RecordSplitter::feed(std::string_view data) {
  pending_.append(data);
  // Only the text after the last separator counts as unfinished; complete records waiting for
  // next() do not count against max_pending_. For example, "abc" + RS + "defg" has size 8 and last
  // 3, so unfinished is 8 - 3 - 1 = 4.
  const std::size_t last = pending_.rfind(kRecordSeparator);
  const std::size_t unfinished = last == std::string::npos ? pending_.size() : pending_.size() - last - 1;
  // The data is appended either way; false only reports that the unfinished tail is over the
  // limit.
  return unfinished <= max_pending_;
}

std::optional<std::string> RecordSplitter::next() {
  const std::size_t end = pending_.find(kRecordSeparator);
  if (end == std::string::npos) return std::nullopt;
  std::string record = pending_.substr(0, end);
  // The separator is dropped along with the record, so the buffer starts at the next record.
  pending_.erase(0, end + 1);
  return record;
}

std::optional<std::string> check_handshake(std::string_view record) {
  const auto parsed = parse_json(record);
  if (!parsed || !parsed->is_object()) return "The handshake request is not a JSON object.";
  const nlohmann::json& message = *parsed;
  const auto protocol = message.find("protocol");
  if (protocol == message.end() || !protocol->is_string()) return "The handshake request names no protocol.";
  // A returned string is the reason for refusing. nullopt means the handshake names json, version
  // 1.
  if (*protocol != "json") {
    return "The protocol '" + protocol->get<std::string>() + "' is not supported.";
  }
  const auto version = message.find("version");
  if (version == message.end() || !version->is_number_integer()) return "The handshake request names no version.";
  if (*version != 1) {
    return "The server does not support version " + version->dump() + " of the 'json' protocol.";
  }
  return std::nullopt;
}

ClientMessage parse_client_message(std::string_view record) {
  const auto parsed = parse_json(record);
  ClientMessage result;
  if (!parsed || !parsed->is_object()) return result;
  const nlohmann::json& message = *parsed;
  const auto type = message.find("type");
  // Anything that is not an object with an integer type returns result untouched.
  if (type == message.end() || !type->is_number_integer()) return result;
  switch (type->get<int>()) {
    case 1:
    // Stream invocations are classed as plain invocations. Only invocationId and target are read;
    // arguments are ignored.
    case 4: {  // invocation, stream invocation
      result.kind = MessageKind::Invocation;
      if (const auto id = message.find("invocationId"); id != message.end() && id->is_string()) {
        result.invocation_id = id->get<std::string>();
      }
      if (const auto target = message.find("target"); target != message.end() && target->is_string()) {
        result.target = target->get<std::string>();
      }
      return result;
    }
    case 6:
      result.kind = MessageKind::Ping;
      return result;
    case 7:
      result.kind = MessageKind::Close;
      return result;
    default:
      result.kind = MessageKind::Other;
      return result;
  }
}

// An empty object followed by the separator is the handshake's success reply.
std::string handshake_ok() { return frame(nlohmann::json::object()); }

std::string handshake_error(std::string_view error) { return frame({{"error", error}}); }

std::string invocation(std::string_view target, const nlohmann::json& argument) {
  // The single argument is wrapped in a one-element arguments array.
  return frame({{"type", 1}, {"target", target}, {"arguments", nlohmann::json::array({argument})}});
}

std::string ping() { return frame({{"type", 6}}); }

std::string close(std::string_view error, bool allow_reconnect) {
  nlohmann::json message = {{"type", 7}};
  // error and allowReconnect are added only when given, so close({}, false) frames just
  // {"type":7}.
  if (!error.empty()) message["error"] = error;
  if (allow_reconnect) message["allowReconnect"] = true;
  return frame(message);
}

std::string completion_error(std::string_view invocation_id, std::string_view error) {
  // Type 3 is a completion; this one carries only an error for the invocation with this id.
  return frame({{"type", 3}, {"invocationId", invocation_id}, {"error", error}});
}

}  // namespace talvo::hub
