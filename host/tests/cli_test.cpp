/*
 * Tests parse_options, which turns command-line arguments plus an optional fallback development
 * URL into Options or a UsageError. It also tests http_origin, which reduces an http(s) URL to a
 * normalised origin.
 */
#include "app/cli.hpp"

#include <gtest/gtest.h>

namespace talvo::app {
namespace {

TEST(Cli, Flags) {
  auto options = std::get<Options>(parse_options({"--dev-url", "http://127.0.0.1:4003", "--data-dir=/tmp/p", "--automation"}, std::nullopt));
  EXPECT_EQ(options.dev_url, "http://127.0.0.1:4003");
  EXPECT_EQ(options.data_dir, "/tmp/p");
  EXPECT_TRUE(options.automation);
  EXPECT_FALSE(options.exit_after_load);

  options = std::get<Options>(parse_options({}, std::nullopt));
  EXPECT_FALSE(options.automation) << "automation is off unless asked for";
  EXPECT_FALSE(options.dev_url);

  // The second argument applies only when no --dev-url flag is given; the flag wins below.
  options = std::get<Options>(parse_options({}, std::string("http://localhost:5173/")));
  EXPECT_EQ(options.dev_url, "http://localhost:5173/");
  options = std::get<Options>(parse_options({"--dev-url=https://dev.local/app"}, std::string("http://other")));
  EXPECT_EQ(options.dev_url, "https://dev.local/app");
}

TEST(Cli, UsageErrors) {
  // These are refused: missing values, non-http schemes, an empty data directory and unknown
  // flags.
  const std::vector<std::vector<std::string>> bad = {
      {"--dev-url"}, {"--dev-url", "file:///etc/passwd"}, {"--dev-url=javascript:1"}, {"--data-dir"}, {"--data-dir="}, {"--fullscreen"},
  };
  for (const auto& args : bad) EXPECT_TRUE(std::holds_alternative<UsageError>(parse_options(args, std::nullopt))) << args[0];
}

TEST(Cli, FilesFromTheLauncherAreIgnored) {
  // Positional arguments are skipped, even one that looks like a URL.
  const auto options = std::get<Options>(parse_options({"/home/ann/a.pdf", "--automation", "https://example.com/x"}, std::nullopt));
  EXPECT_TRUE(options.automation);
  EXPECT_FALSE(options.dev_url) << "an address from the launcher is not a development server";
}

TEST(Cli, HttpOrigin) {
  // Path, query and fragment are dropped, the scheme and host are lowercased, and the default
  // ports 80 and 443 are removed.
  EXPECT_EQ(http_origin("http://127.0.0.1:4003/index.html?x#y"), "http://127.0.0.1:4003");
  EXPECT_EQ(http_origin("HTTPS://Dev.Local"), "https://dev.local");
  EXPECT_EQ(http_origin("http://localhost:80/x"), "http://localhost");
  EXPECT_EQ(http_origin("https://dev.local:443"), "https://dev.local");
  EXPECT_EQ(http_origin("https://dev.local:4430"), "https://dev.local:4430");
  EXPECT_FALSE(http_origin("talvo://localhost/"));
  EXPECT_FALSE(http_origin("http://"));
  // A URL with user information has no accepted origin.
  EXPECT_FALSE(http_origin("http://user@host/"));
}

}  // namespace
}  // namespace talvo::app
