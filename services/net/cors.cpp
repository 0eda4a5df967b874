#include "net/cors.hpp"

#include <algorithm>
#include <cctype>

namespace talvo::net {
namespace {

constexpr std::string_view kAllowedMethods = "GET, POST, PUT, PATCH, DELETE, OPTIONS";
// What the interface layer and its hub client send (the bearer token, JSON bodies, the
// sign-up marker, the hub client's own headers).
constexpr std::string_view kAllowedHeaders =
    "authorization, content-type, rootsource, x-requested-with, x-signalr-user-agent, cache-control, pragma";
// Readable by scripts beyond the safelisted ones (downloads name their file here).
constexpr std::string_view kExposedHeaders = "content-disposition";

// Only 1 to 5 digits ever reach stoi, so it cannot throw: "8080" and "08080" pass, while "0",
// "65536" and "" fail.
bool is_port(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    return false;
  }
  const int value = std::stoi(std::string(text));
  return value >= 1 && value <= 65535;
}

bool is_loopback_http(std::string_view origin) {
  for (std::string_view host : {std::string_view("http://127.0.0.1"), std::string_view("http://localhost")}) {
    if (origin.substr(0, host.size()) != host) continue;
    const std::string_view rest = origin.substr(host.size());
    if (rest.empty()) return true;
    if (rest.front() == ':' && is_port(rest.substr(1))) return true;
  }
  return false;
}

}  // namespace

bool is_allowed_origin(std::string_view origin) { return origin == "talvo://localhost" || is_loopback_http(origin); }

HeaderList cors_headers(std::string_view origin) {
  HeaderList headers{{"Vary", "Origin"}};
  // An empty or refused origin still gets Vary, so caches keep refused and granted answers apart.
  if (!is_allowed_origin(origin)) return headers;
  headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  headers.emplace_back("Access-Control-Allow-Credentials", "true");
  headers.emplace_back("Access-Control-Expose-Headers", std::string(kExposedHeaders));
  return headers;
}

Response preflight_response(std::string_view origin) {
  Response response = Response::no_content();
  response.headers.emplace_back("Allow", std::string(kAllowedMethods));
  response.headers.emplace_back("Vary", "Origin");
  if (!is_allowed_origin(origin)) return response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  response.headers.emplace_back("Access-Control-Allow-Credentials", "true");
  response.headers.emplace_back("Access-Control-Allow-Methods", std::string(kAllowedMethods));
  response.headers.emplace_back("Access-Control-Allow-Headers", std::string(kAllowedHeaders));
  // The browser may reuse this preflight for 600 seconds before asking again.
  response.headers.emplace_back("Access-Control-Max-Age", "600");
  return response;
}

}  // namespace talvo::net
