#pragma once
// WebSocket upgrades: the HTTP server checks the Origin, then asks the handler of the path
// whether to admit the request and hands it the connection.
#include <string>
#include <variant>

#include "core/http.hpp"

namespace talvo::net {

namespace detail {
struct UpgradedConnection;  // the socket and the upgrade request (net/asio_detail.hpp)
}

struct Admission {
  std::string user_id;
};

class UpgradeHandler {
 public:
  virtual ~UpgradeHandler() = default;
  // On the I/O thread, with the decoded upgrade request: an answer refuses it (for example
  // 401), an admission lets it through.
  virtual std::variant<Response, Admission> admit(const Request& request) = 0;
  // Takes over an admitted connection; still to do: the WebSocket handshake.
  virtual void attach(Admission admission, detail::UpgradedConnection&& connection) = 0;
};

}  // namespace talvo::net
