/*
 * Turns a web address into a normalised lookup key and answers previews only from a compiled-in
 * table, so an address not in it has no preview.
 */
#include "workspaces/link_previews.hpp"

#include <algorithm>
#include <cctype>

namespace talvo::workspaces {
namespace {

struct KnownPreview {
  std::string_view key;
  std::string_view title;
  std::string_view image;
  std::string_view logo;
};

// The addresses the demo conversations mention.
constexpr KnownPreview kPreviews[] = {
    {"https://www.example.com", "Example Domain", "https://www.example.com/images/cover.png",
     "https://www.example.com/favicon.ico"},
    {"https://example.org/estate-planning-checklist", "Estate Planning Checklist",
     "https://example.org/images/checklist.png", "https://example.org/favicon.ico"},
    {"https://example.org", "Example Organisation", "https://example.org/images/cover.png",
     "https://example.org/favicon.ico"},
    {"https://example.net/clinic/visiting-hours", "Visiting Hours", "https://example.net/images/clinic.png",
     "https://example.net/favicon.ico"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps bytes above 127 in the range tolower accepts.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<std::string> preview_key(std::string_view url, bool use_root) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower(url.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find('#'));
  const std::size_t host_end = rest.find_first_of("/?");
  const std::string host = lower(rest.substr(0, host_end));
  if (host.empty()) return std::nullopt;
  std::string key = scheme + "://" + host;
  if (use_root || host_end == std::string_view::npos) return key;
  std::string_view tail = rest.substr(host_end);
  while (!tail.empty() && tail.back() == '/') tail.remove_suffix(1);
  key.append(tail);
  return key;
}

std::optional<nlohmann::json> link_preview(std::string_view url, bool use_root) {
  const auto key = preview_key(url, use_root);
  if (!key) return std::nullopt;
  // Keys are compared exactly, so table keys must already be in preview_key form.
  for (const KnownPreview& known : kPreviews) {
    if (known.key == *key) return nlohmann::json{{"title", known.title}, {"image", {{"url", known.image}, {"logo", known.logo}}}};
  }
  return std::nullopt;
}

}  // namespace talvo::workspaces
