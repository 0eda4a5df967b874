/*
 * Parses a multipart/form-data body without copying it: header_parameters splits a header value
 * into its leading item and lowercased name=value pairs, boundary_of applies it to the
 * Content-Type, and parse_form_data walks the body from delimiter to delimiter, reading each
 * part's Content-Disposition the same way. Part bodies are views into the caller's body, which
 * must outlive them.
 */
#include "vault_storage/multipart.hpp"

#include <algorithm>
#include <cctype>

namespace talvo {
namespace {

// A body with a 65th part is refused; a boundary longer than 70 characters is skipped as if
// absent.
constexpr std::size_t kMaxParts = 64;
constexpr std::size_t kMaxBoundary = 70;

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Parameters of a header value such as `form-data; name="file"; filename="a.pdf"`; the first
// item (the value itself) is returned under the empty name.
std::vector<std::pair<std::string, std::string>> header_parameters(std::string_view value) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t pos = 0;
  bool first = true;
  // Using <= lets an empty value still yield its leading item; once `end` reaches the size, `pos`
  // passes it and the loop stops.
  while (pos <= value.size()) {
    // A quoted value may hold ';', so split by hand.
    std::string name;
    std::string text;
    std::size_t end = pos;
    const std::size_t eq = value.find('=', pos);
    const std::size_t semi = value.find(';', pos);
    // The leading item, or any segment with no '=' before its ';', is read as plain text; after
    // the first item such text has no name and is dropped below.
    if (first || eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      end = semi == std::string_view::npos ? value.size() : semi;
      text = std::string(trim(value.substr(pos, end - pos)));
    } else {
      name = lower(trim(value.substr(pos, eq - pos)));
      std::size_t at = eq + 1;
      while (at < value.size() && (value[at] == ' ' || value[at] == '\t')) ++at;
      // A quoted value runs to the next unescaped quote; text between the closing quote and the
      // next ';' is ignored, and an unclosed quote takes the rest of the value.
      if (at < value.size() && value[at] == '"') {
        ++at;
        while (at < value.size() && value[at] != '"') {
          if (value[at] == '\\' && at + 1 < value.size()) ++at;
          text.push_back(value[at++]);
        }
        end = value.find(';', at);
        if (end == std::string_view::npos) end = value.size();
      } else {
        end = semi == std::string_view::npos ? value.size() : semi;
        text = std::string(trim(value.substr(at, end - at)));
      }
    }
    // Example: `form-data; name="a"` gives {"", "form-data"} and {"name", "a"}.
    if (first || !name.empty()) out.emplace_back(std::move(name), std::move(text));
    first = false;
    pos = end + 1;
  }
  return out;
}

std::optional<std::string> boundary_of(std::string_view content_type) {
  const auto params = header_parameters(content_type);
  // The first boundary parameter that is non-empty and within kMaxBoundary wins; the empty-named
  // first item never matches it.
  if (params.empty() || lower(params.front().second) != "multipart/form-data") return std::nullopt;
  for (const auto& [name, value] : params) {
    if (name == "boundary" && !value.empty() && value.size() <= kMaxBoundary) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<FormPart>> parse_form_data(std::string_view content_type, std::string_view body) {
  const auto boundary = boundary_of(content_type);
  if (!boundary) return std::nullopt;
  const std::string delimiter = "--" + *boundary;
  const std::string separator = "\r\n" + delimiter;

  // Anything before the first delimiter is a preamble and ignored.
  std::size_t pos;
  if (body.substr(0, delimiter.size()) == delimiter) {
    pos = delimiter.size();
  } else {
    const std::size_t first = body.find(separator);
    if (first == std::string_view::npos) return std::nullopt;
    pos = first + separator.size();
  }

  std::vector<FormPart> parts;
  while (true) {
    // After each delimiter comes either "--", which ends the body and ignores whatever follows, or
    // exactly CRLF; a body of only the closing delimiter yields zero parts.
    if (body.substr(pos, 2) == "--") return parts;  // the closing delimiter
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    const std::size_t headers_end = body.find("\r\n\r\n", pos);
    if (headers_end == std::string_view::npos) return std::nullopt;

    FormPart part;
    bool named = false;
    std::string_view headers = body.substr(pos, headers_end - pos);
    while (!headers.empty()) {
      const std::size_t eol = headers.find("\r\n");
      const std::string_view line = headers.substr(0, eol);
      headers.remove_prefix(eol == std::string_view::npos ? headers.size() : eol + 2);
      const std::size_t colon = line.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      // Other headers are skipped; a second Content-Disposition overrides the name and filename of
      // the first.
      if (lower(trim(line.substr(0, colon))) != "content-disposition") continue;
      const auto params = header_parameters(line.substr(colon + 1));
      if (params.empty() || lower(params.front().second) != "form-data") return std::nullopt;
      for (const auto& [name, value] : params) {
        if (name == "name") {
          part.name = value;
          named = true;
        } else if (name == "filename") {
          part.filename = value;
        }
      }
    }
    if (!named) return std::nullopt;

    const std::size_t body_start = headers_end + 4;
    // The CRLF before the next delimiter belongs to the separator, not to the part's body.
    const std::size_t body_end = body.find(separator, body_start);
    if (body_end == std::string_view::npos) return std::nullopt;
    part.body = body.substr(body_start, body_end - body_start);
    parts.push_back(std::move(part));
    // Checked after the push, so exactly kMaxParts parts still parse.
    if (parts.size() > kMaxParts) return std::nullopt;
    pos = body_end + separator.size();
  }
}

}  // namespace talvo
