#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace talvo {

// Decodes every "%XX" with two hex digits and keeps any other '%' as it is; the result is then made
// valid UTF-8 by replacing each ill-formed sequence with U+FFFD. Never fails.
std::string percent_decode_lossy(std::string_view text);

// Byte-exact decoding for file paths: a '%' not followed by two hex digits is an error.
std::optional<std::string> percent_decode_strict(std::string_view text);

// Replaces ill-formed UTF-8 (maximal subparts, as the Unicode standard recommends) with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace talvo
