/*
 * Reads required fields from a command's JSON arguments and turns a missing or ill-typed field
 * into the rejection text sent back to the page. Strings and booleans share one template that
 * checks presence, then type through a member-function pointer, and only then converts. Counts get
 * their own check because a JSON number may be held as signed, unsigned or floating.
 */
#include "bridge/arguments.hpp"

namespace talvo {

std::string describe_json_type(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    // The three number kinds, and any remaining type, all read as "a number".
    default:
      return "a number";
  }
}

namespace {

template <typename T>
std::variant<T, ArgumentError> required(const nlohmann::json& args, std::string_view command,
                                      std::string_view key, bool (nlohmann::json::*is_type)() const noexcept,
                                      std::string_view expected) {
  const auto found = args.find(key);
  if (found == args.end()) {
    return ArgumentError{"command " + std::string(command) + " missing required key " + std::string(key)};
  }
  // Testing the type first, through a pointer such as &nlohmann::json::is_string, keeps get<T>
  // from throwing a type error.
  if (!((*found).*is_type)()) {
    return ArgumentError{"invalid args " + std::string(key) + " for command " + std::string(command) + ": expected " +
           std::string(expected) + ", got " + describe_json_type(*found)};
  }
  return found->template get<T>();
}

}  // namespace

std::variant<std::string, ArgumentError> required_string(const nlohmann::json& args, std::string_view command,
                                                       std::string_view key) {
  return required<std::string>(args, command, key, &nlohmann::json::is_string, "a string");
}

std::variant<bool, ArgumentError> required_bool(const nlohmann::json& args, std::string_view command,
                                              std::string_view key) {
  return required<bool>(args, command, key, &nlohmann::json::is_boolean, "a boolean");
}

std::variant<std::int64_t, ArgumentError> required_count(const nlohmann::json& args, std::string_view command,
                                                       std::string_view key, std::int64_t max) {
  const auto found = args.find(key);
  if (found == args.end()) {
    return ArgumentError{"command " + std::string(command) + " missing required key " + std::string(key)};
  }
  // A parsed non-negative integer is held as unsigned and is compared as uint64, so 5 against max
  // 2147483647 passes. A value of -1 is held as signed and fails the >= 0 test. Neither 3.0 nor
  // "3" is an integer kind, so both fall through to the error.
  const bool in_range = (found->is_number_unsigned() && found->get<std::uint64_t>() <= static_cast<std::uint64_t>(max)) ||
                        (found->is_number_integer() && found->get<std::int64_t>() >= 0 && found->get<std::int64_t>() <= max);
  // The value is at most max, so it fits the int64 result.
  if (in_range) return found->get<std::int64_t>();
  // A number is shown as given: "a number" would not say what is wrong with -1.
  const std::string got = found->is_number() ? found->dump() : describe_json_type(*found);
  return ArgumentError{"invalid args " + std::string(key) + " for command " + std::string(command) +
                       ": expected a whole number from 0 to " + std::to_string(max) + ", got " + got};
}

}  // namespace talvo
