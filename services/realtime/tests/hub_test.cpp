// The hub and negotiate against the whole services in process (demo accounts).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/random.hpp"
#include "store/store.hpp"
#include "testing/accounts.hpp"
#include "testing/hub_client.hpp"
#include "testing/support.hpp"
#include "testing/test_server.hpp"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using testing::HubClient;
using testing::TestServer;
using testing::TestServerOptions;

constexpr const char* kAvery = "+12015550100";
constexpr const char* kJordan = "+12015550101";

// The demo seed provides the accounts whose numbers are the constants above.
TestServerOptions demo() {
  TestServerOptions options;
  options.seed_demo = true;
  return options;
}

// Returns a null JSON value on a bad shape, so the caller's comparison fails rather than indexing
// out of range.
nlohmann::json invocation_of(const nlohmann::json& message, std::string_view target) {
  EXPECT_EQ(message.value("type", 0), 1) << message.dump();
  EXPECT_EQ(message.value("target", std::string()), target) << message.dump();
  EXPECT_FALSE(message.contains("invocationId"));
  if (!message.contains("arguments") || message["arguments"].size() != 1) {
    ADD_FAILURE() << "not one argument: " << message.dump();
    return nullptr;
  }
  return message["arguments"][0];
}

class HubTest : public ::testing::Test {
 protected:
  explicit HubTest(TestServerOptions options = demo()) : server_(std::move(options)) {}

  // Opens a hub connection with a hub token negotiated from the given session token.
  std::unique_ptr<HubClient> connect(std::string_view session_token) {
    return testing::connect_hub(server_.port(), testing::hub_token(server_, session_token));
  }

  TestServer server_;
};

TEST_F(HubTest, NegotiateNeedsASessionTokenAndAnswersAnOwnHubToken) {
  // Negotiate needs a valid session token: none, or an unknown one, gets 401.
  EXPECT_EQ(server_.post("/realtime/negotiate", {}).status, 401);
  EXPECT_EQ(server_.post("/realtime/negotiate", {}, "not-a-token").status, 401);

  const std::string session = testing::session_token(server_, kAvery);
  const auto first = testing::negotiate(server_, session);
  EXPECT_EQ(first["url"], server_.base_url() + "/realtime/hub");
  const std::string token = first.value("accessToken", std::string());
  EXPECT_GE(token.size(), 32u);
  EXPECT_NE(token, session);
  // A second negotiate with the same session returns a different hub token.
  EXPECT_NE(testing::hub_token(server_, session), token) << "each negotiate hands out a new token";

  // Nor does the grant of a sign-up, which only creates the account of its number.
  const std::string fresh = "+12015550199";
  const testing::Headers signup = {{"rootsource", "account_creation"}};
  ASSERT_EQ(server_.request("GET", "/auth/mobile-verification-code/" + fresh, {}, signup).status, 200);
  const auto grant = server_.post("/auth/oauth/token",
                                  {{"grant_type", "passwordless-sms"},
                                   {"mobile_number", fresh},
                                   {"verification_code", server_.last_code_for(fresh)}},
                                  {}, signup);
  ASSERT_EQ(grant.status, 200) << grant.body;
  // The access token from the account-creation grant is refused by negotiate.
  EXPECT_EQ(server_.post("/realtime/negotiate", {}, grant.json()["access_token"].get<std::string>()).status, 401);

  // A hub token is not a session token.
  EXPECT_EQ(server_.get("/mgmt/user-profiles/me", token).status, 401);
  EXPECT_EQ(server_.post("/realtime/negotiate", {}, token).status, 401);
  // Without an upgrade the hub address only explains itself.
  EXPECT_EQ(server_.get("/realtime/hub").status, 400);

  // Only the digest is stored.
  Store store(server_.data_dir() / "talvo.db");
  // Counts rows whose stored digest column equals the given value. The token's digest is found
  // once, and the raw token never.
  auto count = [&](const std::string& value) {
    Statement select = store.prepare("SELECT COUNT(*) FROM realtime_hub_tokens WHERE token_digest = ?1");
    select.bind(1, value).step();
    return select.integer(0);
  };
  EXPECT_EQ(count(sha256_hex(token)), 1);
  EXPECT_EQ(count(token), 0);
}

TEST_F(HubTest, RefusesUpgradesWithoutAValidHubToken) {
  const std::string session = testing::session_token(server_, kAvery);
  // No token, an empty one, a wrong one and a session token in place of a hub token are each
  // refused with 401 and an "unauthorized" body.
  for (const std::string& target : {std::string("/realtime/hub"), std::string("/realtime/hub?access_token="),
                                   std::string("/realtime/hub?access_token=wrong"),
                                   "/realtime/hub?access_token=" + session}) {
    HubClient client;
    EXPECT_EQ(client.connect(server_.port(), target), 401) << target;
    EXPECT_NE(client.refusal_body().find("unauthorized"), std::string::npos);
  }
  HubClient bearer_session;
  // A session token sent as a bearer header is refused as well.
  EXPECT_EQ(bearer_session.connect(server_.port(), "/realtime/hub", testing::bearer(session)), 401);
}

TEST_F(HubTest, EveryRefusedUpgradeAnswersAJsonError) {
  const std::string token = testing::hub_token(server_, testing::session_token(server_, kAvery));
  const std::string hub = "/realtime/hub?access_token=" + token;
  struct Case {
    const char* what;
    std::string target;
    testing::Headers headers;
    int status;
    const char* code;
  };
  // The first three refusals come before the upgrade (token, origin, path). The last two are
  // Beast's own handshake checks, turned into JSON by json_refusal.
  const Case cases[] = {
      {"no token", "/realtime/hub", {}, 401, "unauthorized"},
      {"a foreign origin", hub, {{"Origin", "https://evil.example"}}, 403, "forbidden"},
      {"no hub there", "/realtime/elsewhere?access_token=" + token, {}, 404, "not-found"},
      {"another protocol version", hub, {{"Sec-WebSocket-Version", "12"}}, 426, "upgrade-required"},
      {"a malformed key", hub, {{"Sec-WebSocket-Key", std::string(40, 'k')}}, 400, "invalid-request"},
  };
  for (const Case& c : cases) {
    HubClient client;
    EXPECT_EQ(client.connect(server_.port(), c.target, c.headers), c.status) << c.what;
    const auto body = nlohmann::json::parse(client.refusal_body(), nullptr, /*allow_exceptions=*/false);
    ASSERT_TRUE(body.is_object()) << c.what << ": " << client.refusal_body();
    EXPECT_EQ(body.value("code", ""), c.code) << c.what;
    EXPECT_FALSE(body.value("message", "").empty()) << c.what;
  }
}

TEST_F(HubTest, AcceptsTheTokenInTheAuthorizationHeaderAsNodeSendsIt) {
  const std::string token = testing::hub_token(server_, testing::session_token(server_, kAvery));
  HubClient client;
  // 101 is the switching-protocols answer of an accepted upgrade.
  ASSERT_EQ(client.connect(server_.port(), "/realtime/hub", testing::bearer(token)), 101);
  EXPECT_TRUE(client.handshake());
}

TEST_F(HubTest, ChecksTheOriginOfUpgrades) {
  const std::string token = testing::hub_token(server_, testing::session_token(server_, kAvery));
  const std::string target = "/realtime/hub?access_token=" + token;
  HubClient foreign;
  EXPECT_EQ(foreign.connect(server_.port(), target, {{"Origin", "https://evil.example"}}), 403);
  HubClient host;
  // A custom-scheme localhost origin and a loopback origin are accepted, while the foreign one is
  // refused with 403.
  EXPECT_EQ(host.connect(server_.port(), target, {{"Origin", "talvo://localhost"}}), 101);
  HubClient dev;
  EXPECT_EQ(dev.connect(server_.port(), target, {{"Origin", "http://127.0.0.1:4003"}}), 101);
}

TEST_F(HubTest, RefusesABadHandshakeWithAnErrorAndCloses) {
  const std::string session = testing::session_token(server_, kAvery);
  // An unsupported protocol, a record that is not JSON and version 9 are each answered with an
  // error record, and the connection is then closed.
  for (const char* handshake : {"{\"protocol\":\"messagepack\",\"version\":1}\x1e", "not json\x1e",
                                "{\"protocol\":\"json\",\"version\":9}\x1e"}) {
    HubClient client;
    ASSERT_EQ(client.connect(server_.port(), "/realtime/hub?access_token=" + testing::hub_token(server_, session)), 101);
    client.send(handshake);
    const auto answer = client.next_message();
    ASSERT_TRUE(answer) << handshake;
    EXPECT_TRUE(answer->contains("error")) << answer->dump();
    EXPECT_TRUE(client.wait_closed()) << handshake;
  }
}

TEST_F(HubTest, DeliversEventsToEveryConnectionOfTheUsersAndNoOneElse) {
  const std::string avery = testing::session_token(server_, kAvery);
  const std::string jordan = testing::session_token(server_, kJordan);
  const std::string avery_id = testing::user_id_of(server_, avery);
  const std::string jordan_id = testing::user_id_of(server_, jordan);
  auto avery_desktop = connect(avery);
  auto avery_browser = connect(avery);
  auto jordan_desktop = connect(jordan);

  const nlohmann::json payload = {{"workspace_id", "42"}, {"name", "Family \xe2\x9c\x93"}};
  // The third publish names the first user twice; each of that user's connections must still get
  // it only once.
  server_.hub().publish({avery_id}, "workspace-name-updated", payload);
  server_.hub().publish({jordan_id}, "workspace-name-updated", {{"workspace_id", "43"}});
  server_.hub().publish({avery_id, jordan_id, avery_id}, "workspace-avatar-updated", "44");

  // Both connections of the first user get both events in publish order.
  for (auto* client : {avery_desktop.get(), avery_browser.get()}) {
    auto first = client->next_message();
    ASSERT_TRUE(first);
    EXPECT_EQ(invocation_of(*first, "workspace-name-updated"), payload);
    auto second = client->next_message();
    ASSERT_TRUE(second);
    EXPECT_EQ(invocation_of(*second, "workspace-avatar-updated"), "44") << "each connection gets an event once";
  }
  // Jordan's first event is Jordan's own: Avery's never reached this connection.
  auto first = jordan_desktop->next_message();
  ASSERT_TRUE(first);
  EXPECT_EQ(invocation_of(*first, "workspace-name-updated")["workspace_id"], "43");
  auto second = jordan_desktop->next_message();
  ASSERT_TRUE(second);
  EXPECT_EQ(invocation_of(*second, "workspace-avatar-updated"), "44");
}

TEST_F(HubTest, AnEndpointsEventArrivesThroughTheHub) {
  const std::string session = testing::session_token(server_, kAvery);
  auto client = connect(session);
  // Agreeing to the terms changes the profile, and the hub delivers user-profile-updated with the
  // new tos_valid.
  ASSERT_EQ(server_.request("PUT", "/mgmt/user-profiles/me/agreeOnTerms/2", {}, testing::bearer(session)).status, 200);
  auto message = client->next_message();
  ASSERT_TRUE(message);
  const auto profile = invocation_of(*message, "user-profile-updated");
  EXPECT_EQ(profile["mobile_number"], kAvery);
  EXPECT_EQ(profile["tos_valid"], true);
}

TEST_F(HubTest, SendsNothingBeforeTheHandshake) {
  const std::string session = testing::session_token(server_, kAvery);
  const std::string user_id = testing::user_id_of(server_, session);
  HubClient client;
  ASSERT_EQ(client.connect(server_.port(), "/realtime/hub?access_token=" + testing::hub_token(server_, session)), 101);
  // Published while the connection is registered but not yet ready, so it is dropped. The first
  // record is the handshake answer, and the next message is "late".
  server_.hub().publish({user_id}, "early", 1);
  ASSERT_TRUE(client.handshake()) << "the first record must be the handshake answer";
  server_.hub().publish({user_id}, "late", 2);
  auto message = client.next_message();
  ASSERT_TRUE(message);
  EXPECT_EQ(invocation_of(*message, "late"), 2);
}

TEST_F(HubTest, AnswersInvocationsWithAnErrorAndClosesOnGarbage) {
  const std::string session = testing::session_token(server_, kAvery);
  auto client = connect(session);
  // Three records in one message. Only the invocation with id 9 is answered; the fire-and-forget
  // invocation and the ping get nothing, so the next message is that completion.
  client->send("{\"type\":1,\"invocationId\":\"9\",\"target\":\"SendMessage\",\"arguments\":[]}\x1e"
               "{\"type\":1,\"target\":\"FireAndForget\",\"arguments\":[]}\x1e{\"type\":6}\x1e");
  auto completion = client->next_message();
  ASSERT_TRUE(completion);
  EXPECT_EQ((*completion)["type"], 3);
  EXPECT_EQ((*completion)["invocationId"], "9");
  EXPECT_TRUE(completion->contains("error"));

  // A record that is not a hub message gets a close with an error and no reconnect permission,
  // then the socket closes.
  client->send("this is not a hub message\x1e");
  auto close = client->next_message();
  ASSERT_TRUE(close);
  EXPECT_EQ((*close)["type"], 7);
  EXPECT_TRUE(close->contains("error"));
  EXPECT_FALSE(close->value("allowReconnect", false));
  EXPECT_TRUE(client->wait_closed());
}

TEST_F(HubTest, AClientCloseMessageEndsTheConnection) {
  auto client = connect(testing::session_token(server_, kAvery));
  client->send("{\"type\":7}\x1e");
  EXPECT_TRUE(client->wait_closed());
}

TEST_F(HubTest, HubTokensEndWithTheirAccountAndTheirLifetime) {
  const std::string avery = testing::session_token(server_, kAvery);
  const std::string jordan = testing::session_token(server_, kJordan);
  const std::string avery_token = testing::hub_token(server_, avery);
  const std::string jordan_token = testing::hub_token(server_, jordan);

  // Deleting the account cascades to its hub tokens, so its token is refused.
  ASSERT_EQ(server_.del("/mgmt/user-profiles/me", avery).status, 204);
  HubClient deleted;
  EXPECT_EQ(deleted.connect(server_.port(), "/realtime/hub?access_token=" + avery_token), 401);

  // 25 hours exceed the 24-hour token lifetime.
  server_.clock().advance(25h);
  HubClient expired;
  EXPECT_EQ(expired.connect(server_.port(), "/realtime/hub?access_token=" + jordan_token), 401);
}

TEST_F(HubTest, AGracefulStopAsksClientsToReconnectAndTheirTokenStillWorksAfterwards) {
  const std::string session = testing::session_token(server_, kAvery);
  const std::string token = testing::hub_token(server_, session);
  auto client = testing::connect_hub(server_.port(), token);
  // A restart sends connected clients a close that allows reconnecting. The stored digest lets the
  // same token connect to the new instance.
  server_.restart();
  auto close = client->next_message();
  ASSERT_TRUE(close);
  EXPECT_EQ(*close, (nlohmann::json{{"type", 7}, {"allowReconnect", true}}));
  EXPECT_TRUE(client->wait_closed());

  auto again = testing::connect_hub(server_.port(), token);
  server_.hub().publish({testing::user_id_of(server_, session)}, "after-restart", true);
  auto message = again->next_message();
  ASSERT_TRUE(message);
  EXPECT_EQ(invocation_of(*message, "after-restart"), true);
}

// The token was committed before the hard kill, so the second process on the same data directory
// still accepts it.
TEST(HubTokenDurability, ATokenSurvivesKillNine) {
  const auto data_dir = testing::make_temp_dir("talvo-hub-durability");
  std::string token;
  {
    testing::ServiceProcess first(data_dir, {"--seed", "demo"});
    token = testing::hub_token(first, testing::session_token(first, kAvery));
    first.kill_hard();
  }
  testing::ServiceProcess second(data_dir);
  auto client = testing::connect_hub(second.port(), token);
  // The connection stays open, meaning the token was accepted.
  EXPECT_FALSE(client->closed());
  std::filesystem::remove_all(data_dir);
}

TEST(ServicesBinary, SigtermAsksHubClientsToReconnect) {
  const auto data_dir = testing::make_temp_dir("talvo-hub-sigterm");
  auto process = std::make_unique<testing::ServiceProcess>(data_dir, std::vector<std::string>{"--seed", "demo"});
  auto client = testing::connect_hub(process->port(), testing::hub_token(*process, testing::session_token(*process, kAvery)));
  process.reset();  // SIGTERM, then waits for the exit
  auto close = client->next_message();
  ASSERT_TRUE(close);
  // Termination sends the same reconnect-allowing close as a graceful restart.
  EXPECT_EQ(*close, (nlohmann::json{{"type", 7}, {"allowReconnect", true}}));
  EXPECT_TRUE(client->wait_closed());
  std::filesystem::remove_all(data_dir);
}

class HubKeepAlive : public HubTest {
 protected:
  HubKeepAlive() : HubTest(options()) {}
  static TestServerOptions options() {
    TestServerOptions options = demo();
    // Pings every 50 ms; a client silent for more than 400 ms is dropped.
    options.hub_ping_interval = 50ms;
    options.hub_client_timeout = 400ms;
    return options;
  }
};

TEST_F(HubKeepAlive, PingsAndDropsASilentClient) {
  auto client = connect(testing::session_token(server_, kAvery));
  // Server pings arrive before the time-out, since the client has said nothing.
  EXPECT_EQ(client->next_record(), "{\"type\":6}");
  EXPECT_EQ(client->next_record(), "{\"type\":6}");
  // This client never sends anything after its handshake.
  std::optional<nlohmann::json> last;
  while (auto record = client->next_record()) last = nlohmann::json::parse(*record);
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)["type"], 7);
  EXPECT_NE((*last).value("error", std::string()).find("timeout"), std::string::npos);
  EXPECT_TRUE(client->closed());
}

TEST_F(HubKeepAlive, AClientThatPingsStaysConnected) {
  auto client = connect(testing::session_token(server_, kAvery));
  int pings = 0;
  // Twice the client time-out, answering each server ping with one of ours.
  while (pings < 16) {
    auto record = client->next_record();
    ASSERT_TRUE(record) << "closed after " << pings << " pings";
    ASSERT_EQ(*record, "{\"type\":6}");
    ++pings;
    // Each reply refreshes the server's last-received time. Sixteen pings at 50 ms span about 800
    // ms, yet the 400 ms timeout never elapses.
    client->send("{\"type\":6}\x1e");
  }
  EXPECT_FALSE(client->closed());
}

}  // namespace
}  // namespace talvo
