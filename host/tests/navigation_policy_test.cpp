/*
 * Tests the navigation policy. url_origin reduces a URL to the origin a page would report.
 * decide_navigation uses the frame kind, the stage and the app origin to allow a URL, hand it to
 * the system browser or refuse it. The same kind of case table runs against two app origins, the
 * bundle and a local development server, to show that the main frame trusts only the origin passed
 * in.
 */
#include <gtest/gtest.h>

#include "platform/navigation_policy.hpp"

namespace talvo::platform {
namespace {

using enum NavigationVerdict;

// Scheme and host are lowercased and a default port is dropped. URLs with no host, with user info,
// relative paths and the empty string give no origin.
TEST(UrlOrigin, AsThePageSeesIt) {
  EXPECT_EQ(url_origin("talvo://localhost/index.html"), "talvo://localhost");
  EXPECT_EQ(url_origin("TALVO://LocalHost"), "talvo://localhost");
  EXPECT_EQ(url_origin("http://127.0.0.1:4003/vault?x#y"), "http://127.0.0.1:4003");
  EXPECT_EQ(url_origin("https://example.com:443/a"), "https://example.com");
  EXPECT_EQ(url_origin("talvo-file://localhost/home/ann/a.png"), "talvo-file://localhost");
  EXPECT_EQ(url_origin("about:blank"), std::nullopt);
  EXPECT_EQ(url_origin("data:text/html,hi"), std::nullopt);
  EXPECT_EQ(url_origin("file:///etc/passwd"), std::nullopt);
  EXPECT_EQ(url_origin("talvo://user@localhost/"), std::nullopt);
  EXPECT_EQ(url_origin("/relative"), std::nullopt);
  EXPECT_EQ(url_origin(""), std::nullopt);
}

// One decision to check: which frame asks, at which stage, for which URL, and the verdict
// expected.
struct Case {
  Frame frame;
  NavigationStage stage;
  const char* url;
  NavigationVerdict expected;
};

// Frame and stage are printed as integers, so a failing row can be found in the table.
void check(const char* app_origin, const Case& c) {
  EXPECT_EQ(decide_navigation(c.frame, c.url, app_origin, c.stage), c.expected)
      << "frame " << static_cast<int>(c.frame) << ", stage " << static_cast<int>(c.stage) << ", " << c.url;
}

// Short names keep each row on one line. Frame::unknown covers the check made before WebKit
// reports which frame is navigating.
constexpr auto kMain = Frame::main;
constexpr auto kSub = Frame::sub;
constexpr auto kAny = Frame::unknown;
constexpr auto kGo = NavigationStage::navigation;
constexpr auto kWindow = NavigationStage::new_window;
constexpr auto kArrived = NavigationStage::response;

TEST(Navigation, EmbeddedBundle) {
  const Case cases[] = {
      // The main frame: the app, else the browser for web pages, else nothing.
      {kMain, kGo, "talvo://localhost/index.html", allow},
      {kMain, kGo, "talvo://localhost/vault", allow},
      {kMain, kGo, "http://127.0.0.1:5000/x", open_in_browser},
      {kMain, kGo, "https://example.com/terms", open_in_browser},
      {kMain, kGo, "talvo-file://localhost/home/ann/a.html", refuse},
      {kMain, kGo, "file:///home/ann/dropped.txt", refuse},
      {kMain, kGo, "talvo://elsewhere/index.html", refuse},
      {kMain, kGo, "about:blank", refuse},
      {kMain, kGo, "data:text/html,<script>1</script>", refuse},
      {kMain, kGo, "javascript:alert(1)", refuse},
      {kMain, kGo, "mailto:ann@example.com", refuse},
      {kMain, kGo, "", refuse},
      // The main frame's document, once it arrives: only the app's is shown.
      {kMain, kArrived, "talvo://localhost/index.html", allow},
      {kMain, kArrived, "https://example.com/", open_in_browser},
      {kMain, kArrived, "talvo-file://localhost/home/ann/a.html", refuse},
      // Sub-frames: web pages only, never the app's schemes or local files.
      {kSub, kGo, "https://www.example.com/embed/123", allow},
      {kSub, kGo, "http://127.0.0.1:5000/card", allow},
      {kSub, kGo, "about:blank", allow},
      {kSub, kGo, "about:srcdoc", allow},
      {kSub, kGo, "talvo://localhost/index.html", refuse},
      {kSub, kGo, "talvo-file://localhost/home/ann/a.html", refuse},
      {kSub, kGo, "file:///etc/passwd", refuse},
      {kSub, kGo, "data:text/html,hi", refuse},
      {kSub, kArrived, "https://www.example.com/embed/123", allow},
      {kSub, kArrived, "talvo://localhost/index.html", refuse},
      {kSub, kArrived, "talvo-file://localhost/home/ann/a.html", refuse},
      // Before WebKit says which frame: what no frame may show is refused; the rest is checked later.
      {kAny, kGo, "talvo://localhost/index.html", allow},
      {kAny, kGo, "https://example.com/", allow},
      {kAny, kGo, "about:blank", allow},
      {kAny, kGo, "talvo-file://localhost/home/ann/a.html", refuse},
      {kAny, kGo, "TALVO-FILE://localhost/home/ann/a.html", refuse},
      {kAny, kGo, "file:///etc/passwd", refuse},
      {kAny, kGo, "blob:talvo://localhost/6f1c", refuse},
      {kAny, kGo, "ftp://example.com/", refuse},
      // There is no second window: web pages go to the browser, nothing else opens.
      {kAny, kWindow, "https://example.com/terms", open_in_browser},
      {kAny, kWindow, "talvo://localhost/index.html", refuse},
      {kAny, kWindow, "talvo-file://localhost/home/ann/a.html", refuse},
      {kAny, kWindow, "about:blank", refuse},
  };
  // The app origin is given without path or trailing slash, in the same form url_origin returns.
  for (const auto& c : cases) check("talvo://localhost", c);
}

// When the page comes from a development server, that exact scheme, host and port is the app.
// Another port or https is a foreign origin and goes to the browser, and the bundle scheme is
// refused. A sub-frame may not load the app origin, and no new window opens it.
TEST(Navigation, DevelopmentServerIsTheAppOrigin) {
  const Case cases[] = {
      {kMain, kGo, "http://127.0.0.1:4003/", allow},
      {kMain, kGo, "http://127.0.0.1:4003/vault", allow},
      {kMain, kGo, "http://127.0.0.1:4004/", open_in_browser},  // another port is another origin
      {kMain, kGo, "https://127.0.0.1:4003/", open_in_browser},
      {kMain, kGo, "talvo://localhost/index.html", refuse},
      {kMain, kArrived, "http://127.0.0.1:4003/", allow},
      {kSub, kGo, "http://127.0.0.1:4003/", refuse},
      {kSub, kGo, "https://example.com/", allow},
      {kAny, kWindow, "http://127.0.0.1:4003/", refuse},
  };
  for (const auto& c : cases) check("http://127.0.0.1:4003", c);
}

}  // namespace
}  // namespace talvo::platform
