#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace talvo {

// The rejection text of a command whose arguments do not fit.
struct ArgumentError {
  std::string text;
};

// Reads a required argument of a command, with the rejection texts of the invoke mechanism.
std::variant<std::string, ArgumentError> required_string(const nlohmann::json& args, std::string_view command,
                                                       std::string_view key);
std::variant<bool, ArgumentError> required_bool(const nlohmann::json& args, std::string_view command,
                                              std::string_view key);

// A whole number from 0 to `max`; 3.0, "3", -1 or max + 1 are refused.
std::variant<std::int64_t, ArgumentError> required_count(const nlohmann::json& args, std::string_view command,
                                                       std::string_view key, std::int64_t max);

// "a string", "null", "an object": how a JSON value's type reads in an error text.
std::string describe_json_type(const nlohmann::json& value);

}  // namespace talvo
