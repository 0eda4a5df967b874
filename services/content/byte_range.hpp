#pragma once
// The single-range subset of HTTP Range requests that media players and PDF viewers send.
#include <cstdint>
#include <string_view>

namespace talvo {

struct RangeRequest {
  enum class Kind {
    Whole,          // no usable Range header: answer 200 with every byte
    Partial,        // answer 206 with [first, first + length)
    Unsatisfiable   // answer 416
  };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
};

// Parses "bytes=a-b", "bytes=a-" and "bytes=-n" against a body of `size` bytes. Anything else
// (other units, several ranges, malformed numbers) is ignored, as HTTP allows. A range longer
// than `max_length` is shortened; the Content-Range answer tells the client what it got.
[[nodiscard]] RangeRequest parse_range(std::string_view header, std::uint64_t size, std::uint64_t max_length);

}  // namespace talvo
