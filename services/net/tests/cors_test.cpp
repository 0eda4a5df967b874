/*
 * Checks the CORS helpers on their own, away from the server: which origins is_allowed_origin
 * accepts, what cors_headers adds for allowed and refused origins, and what preflight_response
 * grants. Each test feeds literal Origin values and reads the resulting header lists through find.
 */
#include "net/cors.hpp"

#include <gtest/gtest.h>

namespace talvo::net {
namespace {

// Compares names exactly, so a case difference counts as absent. It returns the first match, or an
// empty string when there is none, and the tests below rely on that empty string to mean the
// header is missing.
std::string find(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

TEST(Cors, AllowsTheHostAndLoopbackOriginsOnly) {
  // The loopback origins may carry any port from 1 to 65535 or none at all; the app scheme is
  // allowed only with the host localhost.
  for (const char* origin : {"talvo://localhost", "http://127.0.0.1:4003", "http://localhost:4173", "http://localhost",
                             "http://127.0.0.1:65535"}) {
    EXPECT_TRUE(is_allowed_origin(origin)) << origin;
  }
  for (const char* origin :
       {"", "null", "talvo://localhost.evil", "talvo://other", "https://127.0.0.1:4003", "http://127.0.0.1.evil.com",
        "http://localhost.evil.com", "http://localhost:", "http://localhost:0", "http://localhost:65536",
        "http://localhost:80x", "http://127.0.0.1:4003/", "http://evil.com", "http://127.0.0.2:4003"}) {
    EXPECT_FALSE(is_allowed_origin(origin)) << origin;
  }
}

TEST(Cors, EchoesAnAllowedOriginWithCredentials) {
  const HeaderList headers = cors_headers("http://127.0.0.1:4003");
  EXPECT_EQ(find(headers, "Access-Control-Allow-Origin"), "http://127.0.0.1:4003");
  EXPECT_EQ(find(headers, "Access-Control-Allow-Credentials"), "true");
  // Vary: Origin is present because the answer depends on the Origin header.
  EXPECT_EQ(find(headers, "Vary"), "Origin");
}

TEST(Cors, GivesOtherOriginsNothingButVary) {
  const HeaderList headers = cors_headers("http://evil.com");
  // Exactly one header comes back for a refused origin, so no allow or credentials header can slip
  // in.
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].first, "Vary");
}

TEST(Cors, PreflightGrantsTheClientsHeadersAndMethods) {
  const Response allowed = preflight_response("talvo://localhost");
  EXPECT_EQ(allowed.status, 204);
  EXPECT_TRUE(allowed.body.empty());
  EXPECT_EQ(find(allowed.headers, "Access-Control-Allow-Origin"), "talvo://localhost");
  const std::string headers = find(allowed.headers, "Access-Control-Allow-Headers");
  for (const char* name : {"authorization", "content-type", "rootsource", "x-requested-with", "x-signalr-user-agent"}) {
    EXPECT_NE(headers.find(name), std::string::npos) << name;
  }
  const std::string methods = find(allowed.headers, "Access-Control-Allow-Methods");
  for (const char* method : {"GET", "POST", "PUT", "DELETE"}) EXPECT_NE(methods.find(method), std::string::npos);

  // A refused preflight still gets 204, but it carries no grant, so the browser is the one that
  // blocks the request.
  const Response denied = preflight_response("http://evil.com");
  EXPECT_EQ(denied.status, 204);
  EXPECT_EQ(find(denied.headers, "Access-Control-Allow-Origin"), "");
  EXPECT_EQ(find(denied.headers, "Access-Control-Allow-Headers"), "");
}

}  // namespace
}  // namespace talvo::net
