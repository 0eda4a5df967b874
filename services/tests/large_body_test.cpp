// JSON bodies from outside: nested too deep they are refused, and a large one is parsed beside
// the I/O thread, so that it never holds up anyone else's answer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testing/accounts.hpp"
#include "testing/http_client.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using steady = std::chrono::steady_clock;

// `depth` arrays around a zero.
std::string nested(std::size_t depth) { return std::string(depth, '[') + "0" + std::string(depth, ']'); }

class LargeBodies : public ::testing::Test {
 protected:
  TestServer server;
  Session owner = sign_up(server, fresh_number(), "Olive", "Owner");
};

TEST_F(LargeBodies, ArraysAndObjectsNestMoreThan64LevelsDeepAreRefusedWhateverTheBodysSize) {
  // A small body is parsed where it is read, a large one beside the I/O thread: both are held to
  // the limit. The note is an object, so its field adds a level.
  const std::string padding(std::size_t{1} << 20, ' ');
  for (const std::string& pad : {std::string(), padding}) {
    const std::string label = pad.empty() ? "small body" : "large body";
    const HttpResult refused = server.request("POST", "/notes/notes",
                                              R"({"name":"deep","extra":)" + nested(64) + "}" + pad,
                                              bearer_header(owner.access_token, with_json()));
    EXPECT_EQ(refused.status, 400) << label;
    EXPECT_EQ(refused.json()["code"], "invalid-request") << label;
    EXPECT_NE(refused.json().value("message", "").find("64"), std::string::npos) << refused.body;
    const HttpResult taken = server.request("POST", "/notes/notes",
                                            R"({"name":"deep","extra":)" + nested(63) + "}" + pad,
                                            bearer_header(owner.access_token, with_json()));
    EXPECT_EQ(taken.status, 200) << label << ": " << taken.body.substr(0, 200);
  }
  // The case that used to stall the services: a body of nothing but opening brackets.
  const HttpResult brackets = server.request("POST", "/passwords/passwords", std::string(16 << 20, '['),
                                             bearer_header(owner.access_token, with_json()));
  EXPECT_EQ(brackets.status, 400);
  EXPECT_EQ(brackets.json()["code"], "invalid-request");
  EXPECT_EQ(server.get("/notes/notes", owner.access_token).json().size(), 2u);
}

TEST_F(LargeBodies, OneCallersLargeBodyDoesNotHoldUpAnotherCallersAnswer) {
  const Session other = sign_up(server, fresh_number(), "Otto", "Other");
  // 16 MiB of small numbers inside nested arrays, within every limit: seconds of parsing on a busy
  // machine, and as long again to free.
  std::string body = std::string(60, '[');
  body.reserve(std::size_t{16} << 20);
  while (body.size() < (std::size_t{16} << 20) - 64) body += "0,";
  body += "0" + std::string(60, ']');

  std::atomic<bool> answered{false};
  HttpResult big;
  std::thread sender([&] {
    HttpClient client(server.base_url());
    big = client.request("POST", "/passwords/passwords", body, bearer_header(owner.access_token, with_json()));
    answered = true;
  });

  HttpClient client(server.base_url());
  auto slowest = steady::duration::zero();
  int answers = 0;
  const auto give_up = steady::now() + std::chrono::seconds(60);
  while (!answered && steady::now() < give_up) {
    const auto start = steady::now();
    const HttpResult small = client.request("GET", "/passwords/passwords", {}, bearer(other.access_token));
    slowest = std::max(slowest, steady::now() - start);
    ++answers;
    if (small.status != 200) {
      ADD_FAILURE() << small.status << ": " << small.body;
      break;
    }
  }
  sender.join();
  // The large body was read and refused after its parse (the entry is no object).
  EXPECT_EQ(big.status, 400) << big.body.substr(0, 200);
  EXPECT_EQ(big.json().value("index", -1), 0);
  EXPECT_GT(answers, 1) << "the small requests did not overlap the large one";
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count(), 250)
      << "slowest of " << answers << " answers while the large body was handled";
}

}  // namespace
}  // namespace talvo::testing
