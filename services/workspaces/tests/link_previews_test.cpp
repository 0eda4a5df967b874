/*
 * Checks preview_key's normalisation and refusals case by case, and that link_preview answers only
 * for keys in its table, falling back to the site entry with use_root.
 */
#include <gtest/gtest.h>

#include "workspaces/link_previews.hpp"

namespace talvo::workspaces {
namespace {

TEST(LinkPreviews, KeysIgnoreCaseOfTheHostFragmentsAndTrailingSlashes) {
  struct Case {
    const char* url;
    bool use_root;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"https://Example.ORG/estate-planning-checklist/", false, "https://example.org/estate-planning-checklist"},
      {"HTTPS://example.org/a/b?x=1#top", false, "https://example.org/a/b?x=1"},
      {"https://example.org/a/b?x=1", true, "https://example.org"},
      {"http://example.net", false, "http://example.net"},
      {"https://example.net?q", false, "https://example.net?q"},
      {"ftp://example.org/file", false, std::nullopt},
      {"javascript:alert(1)", false, std::nullopt},
      {"https:///path", false, std::nullopt},
      {"example.org", false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(preview_key(c.url, c.use_root), c.key) << c.url;
}

TEST(LinkPreviews, KnownAddressesAnswerFromTheTableAndOthersNot) {
  const auto known = link_preview("https://example.org/estate-planning-checklist", false);
  ASSERT_TRUE(known);
  EXPECT_EQ((*known)["title"], "Estate Planning Checklist");
  EXPECT_TRUE((*known)["image"]["url"].is_string());
  EXPECT_TRUE((*known)["image"]["logo"].is_string());
  // With useRoot an unknown page of a known site previews the site.
  EXPECT_EQ((*link_preview("https://example.org/unknown/page", true))["title"], "Example Organisation");
  // Without use_root the full path must equal a table key.
  EXPECT_FALSE(link_preview("https://example.org/unknown/page", false));
  EXPECT_FALSE(link_preview("https://intranet.invalid/", false));
}

}  // namespace
}  // namespace talvo::workspaces
