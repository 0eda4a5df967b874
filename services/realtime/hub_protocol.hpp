#pragma once
// The SignalR JSON hub protocol as this server speaks it: records end with 0x1E; the client
// opens with a handshake, then exchanges pings (type 6) and a close (type 7); the server sends
// invocations (type 1) carrying one argument.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace talvo::hub {

inline constexpr char kRecordSeparator = '\x1e';

// Collects incoming text and hands out complete records (without the separator).
class RecordSplitter {
 public:
  explicit RecordSplitter(std::size_t max_pending = 64 * 1024) : max_pending_(max_pending) {}
  // False when an unfinished record would grow beyond the limit.
  [[nodiscard]] bool feed(std::string_view data);
  [[nodiscard]] std::optional<std::string> next();

 private:
  std::string pending_;
  std::size_t max_pending_;
};

// An error text for the handshake answer, or nullopt when the handshake is acceptable
// (`{"protocol":"json","version":1}`).
[[nodiscard]] std::optional<std::string> check_handshake(std::string_view record);

enum class MessageKind { Invocation, Ping, Close, Other, Malformed };

struct ClientMessage {
  MessageKind kind = MessageKind::Malformed;
  std::string invocation_id;  // a blocking invocation waits for a completion with this id
  std::string target;
};
[[nodiscard]] ClientMessage parse_client_message(std::string_view record);

// Frames, each with its trailing separator.
[[nodiscard]] std::string handshake_ok();
[[nodiscard]] std::string handshake_error(std::string_view error);
[[nodiscard]] std::string invocation(std::string_view target, const nlohmann::json& argument);
[[nodiscard]] std::string ping();
// A close; `error` empty for a normal one.
[[nodiscard]] std::string close(std::string_view error, bool allow_reconnect);
// Answers a client's invocation: the client calls no methods on this hub.
[[nodiscard]] std::string completion_error(std::string_view invocation_id, std::string_view error);

}  // namespace talvo::hub
