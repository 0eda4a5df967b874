/*
 * Decodes percent-escapes in URL paths and repairs UTF-8. The lossy decoder keeps invalid escapes
 * as written and passes its bytes through to_valid_utf8. The strict decoder rejects any invalid
 * escape and returns raw bytes, which may not be valid UTF-8. Both decoders share escape_at.
 */
#include "assets/percent_decode.hpp"

#include <cstdint>

namespace talvo {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes "%XX" at text[i]; -1 when it is not a valid escape.
int escape_at(std::string_view text, std::size_t i) {
  // Two characters must follow the '%', so a trailing "%4" or a lone "%" is not an escape. For
  // "%41", i + 2 is 2 and the size is 3, so it is accepted.
  if (text[i] != '%' || i + 2 >= text.size()) return -1;
  const int hi = hex_value(text[i + 1]);
  const int lo = hex_value(text[i + 2]);
  // Example: "%2f" gives 2 * 16 + 15 = 47.
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    std::size_t length = 0;
    std::uint8_t second_lo = 0x80, second_hi = 0xBF;
    // The lead byte sets how many bytes follow and may narrow the range allowed for the first
    // continuation byte; for example, 0xE0 needs 0xA0 to 0xBF next. Bytes 0xC0 and 0xC1, bytes
    // from 0xF5 up, and stray continuation bytes leave length at 0 and become one replacement
    // each.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b == 0xE0) {
      length = 3, second_lo = 0xA0;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
      length = 3;
    } else if (b == 0xED) {
      length = 3, second_hi = 0x9F;
    } else if (b == 0xF0) {
      length = 4, second_lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
      length = 4;
    } else if (b == 0xF4) {
      length = 4, second_hi = 0x8F;
    }
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (std::size_t k = 1; k < length; ++k, ++j) {
      if (j >= n) {
        ok = false;
        break;
      }
      const auto c = static_cast<std::uint8_t>(bytes[j]);
      const std::uint8_t lo = k == 1 ? second_lo : 0x80;
      const std::uint8_t hi = k == 1 ? second_hi : 0xBF;
      if (c < lo || c > hi) {
        ok = false;
        break;
      }
    }
    if (ok) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      // The maximal subpart (lead byte plus the valid continuations seen) becomes one replacement.
      out += kReplacement;
      // Resuming at j keeps the byte that failed so the next round can read it. Example: E2 82 41
      // gives one replacement for E2 82, then 'A'. A sequence cut off at the end stops at j == n.
      i = j;
    }
  }
  return out;
}

std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int value = text[i] == '%' ? escape_at(text, i) : -1;
    if (value >= 0) {
      bytes.push_back(static_cast<char>(value));
      // Skips the two hex digits. An invalid '%' goes to the else branch and is kept, so "100%"
      // stays "100%".
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return to_valid_utf8(bytes);
}

std::optional<std::string> percent_decode_strict(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      bytes.push_back(text[i]);
      continue;
    }
    const int value = escape_at(text, i);
    // Any '%' without two hex digits after it fails the whole decode. No UTF-8 repair is done
    // here.
    if (value < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(value));
    i += 2;
  }
  return bytes;
}

}  // namespace talvo
