/*
 * Parses untrusted JSON through nlohmann's SAX interface. The handler forwards every event to the
 * library's own tree builder but refuses to open a container beyond kMaxJsonDepth. parse() reports
 * the text as fine, malformed or too deep. parse_request_json turns the two faults into distinct
 * 400 errors, and parse_json folds both into nullopt.
 */
#include "core/json_parse.hpp"

#include <string>

#include "core/http.hpp"

namespace talvo {
namespace {

using nlohmann::json;

enum class Fault { None, Malformed, TooDeep };

// The library's tree builder, stopped at the first container past the limit.
class DepthLimitedBuilder {
 public:
  explicit DepthLimitedBuilder(json& result) : builder_(result, /*allow_exceptions=*/false) {}

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return builder_.number_float(value, text);
  }
  bool string(json::string_t& value) { return builder_.string(value); }
  bool binary(json::binary_t& value) { return builder_.binary(value); }
  bool key(json::string_t& value) { return builder_.key(value); }
  // Depth counts open containers, with the outermost at depth 1, so 64 nested levels pass. The
  // 65th start returns false, which stops sax_parse at once.
  bool start_object(std::size_t elements) { return deeper() && builder_.start_object(elements); }
  bool end_object() {
    // Reached only for a container whose start was accepted, so the count stays balanced.
    --depth_;
    return builder_.end_object();
  }
  bool start_array(std::size_t elements) { return deeper() && builder_.start_array(elements); }
  bool end_array() {
    --depth_;
    return builder_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    fault_ = Fault::Malformed;
    return builder_.parse_error(position, token, error);
  }

  [[nodiscard]] Fault fault() const { return fault_; }

 private:
  bool deeper() {
    if (++depth_ <= kMaxJsonDepth) return true;
    fault_ = Fault::TooDeep;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<json> builder_;
  std::size_t depth_ = 0;
  Fault fault_ = Fault::None;
};

Fault parse(std::string_view text, json& result) {
  DepthLimitedBuilder builder(result);
  const bool parsed = json::sax_parse(text, &builder);
  // A depth stop also makes sax_parse return false, so the recorded fault is checked first to tell
  // it apart from malformed text.
  if (builder.fault() != Fault::None) return builder.fault();
  return parsed ? Fault::None : Fault::Malformed;
}

}  // namespace

json parse_request_json(std::string_view body) {
  json result;
  switch (parse(body, result)) {
    case Fault::None:
      return result;
    case Fault::TooDeep:
      throw_invalid_request("The request body nests arrays and objects more than " + std::to_string(kMaxJsonDepth) +
                            " levels deep.");
    // Falls through to the throw below; both throw helpers never return, so no value is needed
    // after them.
    case Fault::Malformed:
      break;
  }
  throw_invalid_request("The request body is not valid JSON.");
}

std::optional<json> parse_json(std::string_view text) {
  json result;
  if (parse(text, result) != Fault::None) return std::nullopt;
  return result;
}

}  // namespace talvo
