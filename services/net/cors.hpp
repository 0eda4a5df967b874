#pragma once
// Cross-origin policy: the host window (talvo://localhost) and loopback development and
// preview servers may call the services from a browser; every other origin gets no CORS
// headers, so browsers keep its pages from reading the answers.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http.hpp"

namespace talvo::net {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// "talvo://localhost", or "http://127.0.0.1" / "http://localhost" with an optional port.
[[nodiscard]] bool is_allowed_origin(std::string_view origin);

// Headers for an ordinary answer to a request that carried `origin` (may be empty).
[[nodiscard]] HeaderList cors_headers(std::string_view origin);

// The answer to an OPTIONS request: 204, with the preflight grants when `origin` is allowed.
[[nodiscard]] Response preflight_response(std::string_view origin);

}  // namespace talvo::net
