// Decoding never fails, always yields valid UTF-8, and is the identity on text without '%'.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/percent_decode.hpp"

namespace {

bool valid_utf8(const std::string& s) {
  return talvo::to_valid_utf8(s) == s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string lossy = talvo::percent_decode_lossy(input);
  if (!valid_utf8(lossy)) std::abort();
  if (input.find('%') == std::string::npos && valid_utf8(input) && lossy != input) std::abort();
  if (const auto strict = talvo::percent_decode_strict(input)) {
    if (strict->size() > input.size()) std::abort();
    if (talvo::to_valid_utf8(*strict) != lossy) std::abort();
  }
  return 0;
}
