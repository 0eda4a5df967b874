#include "platform/navigation_policy.hpp"

#include "app/cli.hpp"

namespace talvo::platform {
namespace {

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<std::string> scheme_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  // A URL that starts with ':' or has no colon has no scheme.
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The first character must be a letter; later ones may also be digits, '+', '-' or '.'. So
    // "1ab:x" and "a b:x" have no scheme.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return std::nullopt;
  }
  return ascii_lower(url.substr(0, colon));
}

// An empty document that takes its origin from whoever made the frame.
bool is_blank(std::string_view url) {
  for (std::string_view blank : {"about:blank", "about:srcdoc"}) {
    // "about:blank?x" and "about:blank#top" count as blank, but "about:blankx" does not.
    if (url.starts_with(blank) && (url.size() == blank.size() || url[blank.size()] == '?' || url[blank.size()] == '#')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> url_origin(std::string_view url) {
  const auto scheme = scheme_of(url);
  if (!scheme) return std::nullopt;
  if (*scheme == "http" || *scheme == "https") return app::http_origin(std::string(url));
  const std::string_view rest = url.substr(scheme->size() + 1);
  if (!rest.starts_with("//")) return std::nullopt;
  const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  // User info, whitespace or a backslash in the authority makes the address malformed.
  if (authority.empty() || authority.find_first_of("@ \t\r\n\\") != std::string_view::npos) return std::nullopt;
  return *scheme + "://" + ascii_lower(authority);
}

bool has_origin(std::string_view url, std::string_view origin) {
  const auto own = url_origin(url);
  return own && *own == origin;
}

NavigationVerdict decide_navigation(Frame frame, std::string_view url, std::string_view app_origin,
                                    NavigationStage stage) {
  const auto scheme = scheme_of(url);
  const bool app = has_origin(url, app_origin);
  // web excludes the app's own origin, so the main frame never sends an app address to the
  // browser.
  const bool web = !app && scheme && (*scheme == "http" || *scheme == "https") && url_origin(url);
  const bool blank = is_blank(url);
  using enum NavigationVerdict;
  if (stage == NavigationStage::new_window) return web ? open_in_browser : refuse;  // there is no second window
  switch (frame) {
    case Frame::main:
      if (app) return allow;
      return web ? open_in_browser : refuse;  // leaving the app: a web address is the browser's business
    case Frame::sub:
      // Sub-frames may show web pages and blank documents, but not the app's own origin.
      return web || blank ? allow : refuse;
    case Frame::unknown:
      // Let it start: the main frame's load and every frame's response are checked again.
      return app || web || blank ? allow : refuse;
  }
  return refuse;
}

}  // namespace talvo::platform
