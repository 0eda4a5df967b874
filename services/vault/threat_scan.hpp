#pragma once
// The threat scan of uploaded contents: the standard anti-virus test string marks a file as a
// threat, so the quarantine path can be exercised end to end without real malware.
#include <string_view>

namespace talvo::vault {

inline constexpr std::string_view kTestSignature =
    R"(X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*)";

[[nodiscard]] inline bool holds_test_signature(std::string_view bytes) {
  return bytes.find(kTestSignature) != std::string_view::npos;
}

}  // namespace talvo::vault
