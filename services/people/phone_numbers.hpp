#pragma once
// Whether a number can receive an invitation: E.164 and valid by the published numbering plans,
// the same rule the client applies before sending.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace talvo::people {

[[nodiscard]] bool is_valid_number(std::string_view e164);

// The E.164 `field` of the body when it is a valid number; 400 invalid-request otherwise.
[[nodiscard]] std::string require_valid_number(const nlohmann::json& body, const char* field);

}  // namespace talvo::people
