#pragma once
// What the local-file URL answers for an opened file: status, headers and the byte span to stream.
// Plain logic, no toolkit types; the window only copies the plan into its response.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace talvo {

struct ByteSpan {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  bool operator==(const ByteSpan&) const = default;
};

struct WholeFile {
  bool operator==(const WholeFile&) const = default;
};
struct Unsatisfiable {
  bool operator==(const Unsatisfiable&) const = default;
};

// A `Range` header against a file of `size` bytes. Only one `bytes=` range is honoured: a-b, a-, -n.
// Anything else (no header, another unit, a malformed value, several ranges) reads the whole file, as
// a server may ignore a Range it does not take.
using RangeRequest = std::variant<WholeFile, ByteSpan, Unsatisfiable>;
RangeRequest parse_range(std::optional<std::string_view> header, std::uint64_t size);

using Headers = std::vector<std::pair<std::string, std::string>>;

// The headers every local-file answer carries, refusals included: CORS for the app's origin alone,
// and never a document (sandboxed, no sniffing).
Headers local_file_common_headers(const std::string& app_origin);

struct LocalFilePlan {
  int status = 200;       // 200, 206 or 416
  const char* reason = "OK";
  Headers headers;        // Content-Type included
  ByteSpan body;          // what to stream from the file; empty for 416 and HEAD
};

// `head`: the request is a HEAD (headers only, Content-Length still the size a GET would send).
LocalFilePlan plan_local_file_answer(const RangeRequest& range, std::uint64_t size, bool head,
                                     const std::string& media_type, const std::string& app_origin);

}  // namespace talvo
