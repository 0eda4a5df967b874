#pragma once
// JSON from outside (request bodies, hub messages), parsed with a nesting limit: no input can make
// the parser, or the tree it builds, work in proportion to how deep it nests.
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talvo {

inline constexpr std::size_t kMaxJsonDepth = 64;

// The JSON of a request body: 400 invalid-request when it is not JSON or nests more than
// kMaxJsonDepth arrays and objects deep.
[[nodiscard]] nlohmann::json parse_request_json(std::string_view body);
// The same, without saying what was wrong: nullopt.
[[nodiscard]] std::optional<nlohmann::json> parse_json(std::string_view text);

}  // namespace talvo
