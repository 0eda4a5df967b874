#pragma once
#include <string>
#include <string_view>

namespace talvo {

// Lower-cases the ASCII letters only: protocol tokens must not follow the user's locale.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace talvo
