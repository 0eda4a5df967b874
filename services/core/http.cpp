/*
 * Implements the transport-neutral request and response helpers: case-insensitive header lookup,
 * bearer-token extraction and factories that fill a Response for JSON, empty, byte or file bodies.
 * ApiError carries a status, a code and optional extra fields, and renders them as a JSON error
 * body. Each throw_ helper raises an ApiError with a fixed status and code.
 */
#include "core/http.hpp"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

namespace talvo {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Casting to unsigned char first keeps tolower defined for bytes above 127.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string_view Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // When a name repeats, the first matching header wins.
    if (iequals(key, name)) return value;
  }
  return {};
}

std::string_view Request::bearer_token() const {
  std::string_view value = header("authorization");
  constexpr std::string_view prefix = "Bearer ";
  // "Bearer " alone, or anything shorter, holds no token. The scheme word matches in any case, and
  // blanks around the token are trimmed, so "bearer  abc " yields "abc".
  if (value.size() <= prefix.size() || !iequals(value.substr(0, prefix.size()), prefix)) return {};
  value.remove_prefix(prefix.size());
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

Response Response::json(int status, const nlohmann::json& body) {
  Response r;
  r.status = status;
  // Compact output; invalid UTF-8 in a string is replaced instead of making dump throw.
  r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

Response Response::no_content() {
  Response r;
  r.status = 204;
  // A 204 carries no body, so the JSON default type is cleared.
  r.content_type.clear();
  return r;
}

Response Response::bytes(std::string content_type, std::string body) {
  Response r;
  r.content_type = std::move(content_type);
  r.body = std::move(body);
  return r;
}

Response Response::file_part(std::string content_type, std::filesystem::path path, std::uint64_t offset,
                             std::uint64_t length) {
  Response r;
  r.content_type = std::move(content_type);
  r.file = FileBody{std::move(path), offset, length};
  return r;
}

Response Response::error(int status, std::string_view code, std::string_view message) {
  return json(status, {{"code", code}, {"message", message}});
}

ApiError::ApiError(int status, std::string code, std::string message)
    : std::runtime_error(std::move(message)), status_(status), code_(std::move(code)) {}

ApiError::ApiError(int status, std::string code, std::string message, const nlohmann::json& extra)
    : ApiError(status, std::move(code), std::move(message)) {
  // Only an object is kept, stored as text; any other value is dropped.
  if (extra.is_object()) extra_ = extra.dump();
}

Response ApiError::to_response() const {
  nlohmann::json body = {{"code", code_}, {"message", what()}};
  // update() copies the extra fields over the body, so an extra "code" or "message" would replace
  // the defaults.
  if (!extra_.empty()) body.update(nlohmann::json::parse(extra_));
  return Response::json(status_, body);
}

void throw_invalid_request(std::string_view message) {
  throw ApiError(400, "invalid-request", std::string(message));
}
void throw_unauthorized(std::string_view message) {
  throw ApiError(401, "unauthorized", std::string(message));
}
void throw_forbidden(std::string_view message) {
  throw ApiError(403, "forbidden", std::string(message));
}
void throw_not_found(std::string_view message) {
  throw ApiError(404, "not-found", std::string(message));
}

}  // namespace talvo
