#pragma once
// Which documents the window may show: the main frame only the app's own origin, sub-frames only web
// pages (never the app's schemes or local files). Plain logic; the backend feeds it what WebKit says.
#include <optional>
#include <string>
#include <string_view>

namespace talvo::platform {

// WebKitGTK's navigation actions do not tell which frame navigates (nor does the view's address
// change before the answer comes); its responses and main-frame load failures do.
enum class Frame { main, sub, unknown };

enum class NavigationStage {
  navigation,  // a frame is about to load the address, or the main frame's load of it failed
  new_window,  // the page asked for another top-level window (window.open, target=_blank)
  response,    // a frame's document has arrived
};

enum class NavigationVerdict { allow, refuse, open_in_browser };

// "scheme://host[:port]", lowercased, the default port of http(s) dropped, as location.origin shows
// it; nothing for an address without an authority (about:, data:, mailto:) or a malformed one.
std::optional<std::string> url_origin(std::string_view url);

bool has_origin(std::string_view url, std::string_view origin);

NavigationVerdict decide_navigation(Frame frame, std::string_view url, std::string_view app_origin,
                                    NavigationStage stage);

}  // namespace talvo::platform
