#pragma once
// Transport-neutral request and response types. The network layer converts Beast messages
// to and from these, so business modules never see Beast.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace talvo {

struct Request {
  std::string method;                            // upper case, e.g. "GET"
  std::string path;                              // percent-decoded path without the query
  std::map<std::string, std::string> query;      // percent-decoded query parameters
  std::vector<std::pair<std::string, std::string>> headers;  // names lower case
  std::string body;
  // On a streamed-body route: the file the network layer wrote the body to (`body` stays empty).
  std::filesystem::path body_file;

  // Empty when absent; names are matched case-insensitively.
  [[nodiscard]] std::string_view header(std::string_view name) const;
  // The token of "Authorization: Bearer ...", or empty.
  [[nodiscard]] std::string_view bearer_token() const;
};

// Bytes of a file on disk, sent by the network layer as it reads them.
struct FileBody {
  std::filesystem::path path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct Response {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  // When set, the answer's body is this part of a file instead of `body`. Should the file be gone
  // or shorter by the time it is sent, the network layer answers 404.
  std::optional<FileBody> file;
  std::vector<std::pair<std::string, std::string>> headers;

  static Response json(int status, const nlohmann::json& body);
  static Response no_content();
  static Response bytes(std::string content_type, std::string body);
  static Response file_part(std::string content_type, std::filesystem::path path, std::uint64_t offset,
                            std::uint64_t length);
  static Response error(int status, std::string_view code, std::string_view message);
};

// Thrown by handlers and helpers; the router turns it into `{code, message}` with the status.
// Extra fields (for example `can_retry`) are merged into the body.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string code, std::string message);
  ApiError(int status, std::string code, std::string message, const nlohmann::json& extra);

  [[nodiscard]] int status() const noexcept { return status_; }
  [[nodiscard]] const std::string& code() const noexcept { return code_; }
  [[nodiscard]] Response to_response() const;

 private:
  int status_;
  std::string code_;
  std::string extra_;  // serialised JSON object, or empty
};

// Shorthands for the common failures.
[[noreturn]] void throw_invalid_request(std::string_view message);
[[noreturn]] void throw_unauthorized(std::string_view message = "A valid bearer token is required.");
[[noreturn]] void throw_forbidden(std::string_view message = "This resource belongs to another user.");
[[noreturn]] void throw_not_found(std::string_view message = "Not found.");

}  // namespace talvo
