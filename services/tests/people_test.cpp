// Profile, terms, photo, push muting, membership, usage events, push counts and account
// deletion, through the real HTTP server and hub.
#include <gtest/gtest.h>

#include <set>

#include "testing/accounts.hpp"
#include "seed/demo_photo.hpp"
#include "seed/demo_seed.hpp"
#include "store/store.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

std::string small_png() { return seed::encode_png(2, 2, std::string(12, '\x7f')); }
std::string small_jpeg() {
  return std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9", 24);
}

// Each test gets its own running TestServer. The helpers wrap the photo upload and the caller's
// own profile so the tests can focus on status codes and JSON.
class People : public ::testing::Test {
 protected:
  // Sends the raw bytes as the body, with the given string as the content-type header exactly as
  // passed. An empty type still sends the header, just with an empty value; the "no content type"
  // case below relies on this.
  HttpResult upload(std::string_view token, std::string_view type, std::string_view bytes) {
    return server.request("POST", "/mgmt/user-profiles/me/photo", bytes,
                          bearer_header(token, {{"content-type", std::string(type)}}));
  }
  // Parses the body without checking the status, so it is only meaningful for a session the server
  // still accepts.
  json profile(const Session& session) { return server.get("/mgmt/user-profiles/me", session.access_token).json(); }

  // Reads the database beside the running server (WAL lets a second connection read).
  std::unique_ptr<Store> open_store() { return std::make_unique<Store>(server.data_dir() / "talvo.db"); }

  TestServer server;
};

// Version 1 is accepted but leaves tos_valid false; version 2 makes it true.
TEST_F(People, TermsAcceptanceSetsTosValidAndAnnouncesTheProfile) {
  const Session session = sign_up(server, fresh_number(), "Grace", "Hopper");
  auto hub = open_hub(server, session);

  const HttpResult old_terms = server.put("/mgmt/user-profiles/me/agreeOnTerms/1", json(), session.access_token);
  ASSERT_EQ(old_terms.status, 200) << old_terms.body;
  EXPECT_EQ(old_terms.json(), (json{{"tos_valid", false}}));

  const HttpResult accepted = server.put("/mgmt/user-profiles/me/agreeOnTerms/2", json(), session.access_token);
  EXPECT_EQ(accepted.json(), (json{{"tos_valid", true}}));
  EXPECT_EQ(profile(session)["tos_valid"], true);

  // Each acceptance announces the profile to the user's own connections.
  const auto first = next_event(*hub, "user-profile-updated");
  // next_event yields an empty result when no matching event arrives. ASSERT stops the test before
  // the dereference below.
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["tos_valid"], false);
  const auto second = next_event(*hub, "user-profile-updated");
  ASSERT_TRUE(second);
  // The second announcement equals the profile read afterwards, so the event carries the whole
  // profile, not only the changed field.
  EXPECT_EQ(*second, profile(session));

  // An older version does not undo the newer acceptance; unknown versions are refused.
  EXPECT_EQ(server.put("/mgmt/user-profiles/me/agreeOnTerms/1", json(), session.access_token).json()["tos_valid"],
            true);
  // Version 3 is a well-formed number the server does not know (404). The word "two" does not
  // parse as a version at all (400).
  EXPECT_EQ(server.put("/mgmt/user-profiles/me/agreeOnTerms/3", json(), session.access_token).status, 404);
  EXPECT_EQ(server.put("/mgmt/user-profiles/me/agreeOnTerms/two", json(), session.access_token).status, 400);
}

TEST_F(People, PhotoUploadReplaceAndRead) {
  const Session session = sign_up(server, fresh_number());
  // No photo exists before the first upload, so reading it is a 404, not an empty body.
  EXPECT_EQ(server.get("/mgmt/user-profiles/me/photo", session.access_token).status, 404);
  // The hub is opened after the 404 check, so the first events it sees are the ones the upload
  // causes.
  auto hub = open_hub(server, session);

  const std::string png = small_png();
  ASSERT_EQ(upload(session.access_token, "image/png", png).status, 204);
  const auto uploaded = next_event(*hub, "user-profile-photo-upload");
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(*uploaded, (json{{"userId", session.user_id}}));
  // The photo event comes first, then the profile announcement, whose has_profile_photo is now
  // true.
  const auto updated = next_event(*hub, "user-profile-updated");
  ASSERT_TRUE(updated);
  EXPECT_EQ((*updated)["has_profile_photo"], true);

  // Both "me" and the caller's own user id address the same photo. The timestamp query parameter
  // does not change the answer.
  for (const std::string& id : {std::string("me"), session.user_id}) {
    const HttpResult photo =
        server.get("/mgmt/user-profiles/" + id + "/photo?timestamp=1765000000000", session.access_token);
    ASSERT_EQ(photo.status, 200) << id;
    EXPECT_EQ(photo.header("content-type"), "image/png");
    EXPECT_EQ(photo.body, png);
  }

  const std::string jpeg = small_jpeg();
  // The content type carries a parameter, but the stored type is read back without it, as
  // "image/jpeg".
  ASSERT_EQ(upload(session.access_token, "image/jpeg; charset=binary", jpeg).status, 204);
  // A second upload replaces the first: both the body and the type now come from the JPEG.
  const HttpResult replaced = server.get("/mgmt/user-profiles/me/photo", session.access_token);
  EXPECT_EQ(replaced.header("content-type"), "image/jpeg");
  EXPECT_EQ(replaced.body, jpeg);
}

TEST_F(People, PhotoMustReallyBeAPngOrJpegOfAtMostTenMiB) {
  const Session session = sign_up(server, fresh_number());
  struct Case {
    const char* what;
    std::string type;
    std::string bytes;
    int status;
    const char* code;
  };
  const std::string png = small_png();
  // The valid PNG is padded with zero bytes to exactly 10 << 20 = 10,485,760 bytes. The 204 case
  // shows trailing zeros after valid PNG data do not make it fail.
  std::string largest = png;
  largest.resize(std::size_t{10} << 20, '\0');
  // One byte past the limit, 10,485,761 bytes, which is expected to be refused with 413.
  std::string too_large = largest + '\0';
  const Case cases[] = {
      {"PNG label on JPEG bytes", "image/png", small_jpeg(), 400, "invalid-request"},
      {"JPEG label on PNG bytes", "image/jpeg", png, 400, "invalid-request"},
      {"text posing as a picture", "image/png", "hello", 400, "invalid-request"},
      {"empty body", "image/png", "", 400, "invalid-request"},
      {"GIF", "image/gif", "GIF89a", 415, "unsupported-media-type"},
      {"no content type", "", png, 415, "unsupported-media-type"},
      {"exactly 10 MiB", "image/png", largest, 204, nullptr},
      {"one byte over 10 MiB", "image/png", too_large, 413, nullptr},
  };
  // All cases reuse one session, so the 204 case replaces the caller's photo along the way.
  for (const Case& c : cases) {
    const HttpResult answer = upload(session.access_token, c.type, c.bytes);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body.substr(0, 200);
    // A null code means only the status is checked for that case.
    if (c.code) {
      EXPECT_EQ(answer.json().value("code", ""), c.code) << c.what;
    }
  }
}

TEST_F(People, PushMutingIsKept) {
  const Session session = sign_up(server, fresh_number());
  // The last value sent is true, so the stored flag must end as 1. The stored value follows the
  // latest call, not the first.
  for (const bool muted : {true, false, true}) {
    const HttpResult answer =
        server.put("/mgmt/user-profiles/me/push_notifications", {{"muted", muted}}, session.access_token);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["muted"], muted);
  }
  // Opened only after all three answers, so the row reflects every update the server made.
  auto store = open_store();
  Statement row = store->prepare("SELECT push_muted FROM users WHERE user_id = ?1");
  row.bind(1, session.user_id);
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.integer(0), 1);
}

TEST_F(People, MembershipLookupByNumber) {
  // The second lookup uses a number nobody signed up with, which must answer false rather than
  // 404.
  const std::string member = fresh_number();
  const Session session = sign_up(server, member);
  EXPECT_EQ(server.get("/mgmt/user-profiles/mobile_number/" + member, session.access_token).json(),
            (json{{"is_talvo_member", true}}));
  EXPECT_EQ(server.get("/mgmt/user-profiles/mobile_number/" + fresh_number(), session.access_token).json(),
            (json{{"is_talvo_member", false}}));
}

// The four events mix value types (bool, null, number, string) and date offsets. The queries below
// check filtering, ordering and limits across them.
TEST_F(People, UsageEventsAreFoundByActionDeviceAndStartNewestFirst) {
  const Session session = sign_up(server, fresh_number());
  const json events[] = {
      {{"action", "Login"},
       {"value", true},
       {"date", "2026-03-01T09:00:00+01:00"},
       {"device_type", "desktop"},
       {"device_os", "Linux"},
       {"talvo_version", "2.6.5"},
       {"connectivity", "online"}},
      {{"action", "Clicked Get Started in Vault Files"},
       {"value", nullptr},
       {"date", "2026-03-02T08:00:00Z"},
       {"device_type", "desktop"},
       {"connectivity", "offline"}},
      {{"action", "Login"}, {"value", 7}, {"date", "2026-03-03T10:00:00-05:00"}, {"device_type", "web-desktop"}},
      {{"action", "Login"}, {"value", "text"}, {"date", "2026-03-04T00:00:00.250+00:00"}, {"device_type", "desktop"}},
  };
  for (const json& event : events) {
    const HttpResult posted = server.post("/mgmt/user-events", event, session.access_token);
    ASSERT_EQ(posted.status, 201) << posted.body;
    EXPECT_EQ(posted.json()["action"], event["action"]);
  }
  const std::string base = "/mgmt/user-events/" + session.user_id;
  // Collects only the value of each returned record, in the server's order.
  const auto actions_of = [&](const std::string& query) {
    const HttpResult answer = server.get(base + query, session.access_token);
    EXPECT_EQ(answer.status, 200) << query << ": " << answer.body;
    std::vector<json> values;
    for (const json& record : answer.json()) values.push_back(record["value"]);
    return values;
  };

  // An empty device_type applies no device filter. The percent-encoded start_date is
  // "2016-01-01T00:00:00.000+00:00". The three Login values come newest first: Mar 4, Mar 3 (15:00
  // UTC), Mar 1 (08:00 UTC).
  EXPECT_EQ(actions_of("?action=Login&device_type=&start_date=2016-01-01T00%3A00%3A00.000%2B00%3A00&limit=10"),
            (std::vector<json>{"text", 7, true}));
  // The "web-desktop" event (value 7) is not a match for "desktop", so the filter compares the
  // whole device type.
  EXPECT_EQ(actions_of("?action=Login&device_type=desktop&limit=10"), (std::vector<json>{"text", true}));
  // A limit of 1 keeps only the newest match.
  EXPECT_EQ(actions_of("?action=Login&limit=1"), (std::vector<json>{"text"}));
  // 2026-03-03T10:00:00-05:00 is 15:00 UTC: a start one minute later leaves only the newest.
  EXPECT_EQ(actions_of("?action=Login&start_date=2026-03-03T15%3A01%3A00.000Z"), (std::vector<json>{"text"}));
  // Spaces in the action are percent-encoded. The stored null value comes back as JSON null.
  EXPECT_EQ(actions_of("?action=Clicked%20Get%20Started%20in%20Vault%20Files&device_type=&limit=1"),
            (std::vector<json>{nullptr}));
  // An action nobody posted yields an empty array, not an error.
  EXPECT_TRUE(actions_of("?action=Logout").empty());
  EXPECT_EQ(actions_of("?limit=100000").size(), 4u) << "a large limit is bounded, not refused";

  // The record keeps the date string exactly as posted, including milliseconds and offset. It also
  // carries the owner's user_id.
  const json record = server.get(base + "?action=Login&device_type=desktop&limit=1", session.access_token).json()[0];
  EXPECT_EQ(record["date"], "2026-03-04T00:00:00.250+00:00");
  EXPECT_EQ(record["device_type"], "desktop");
  EXPECT_EQ(record["user_id"], session.user_id);
}

TEST_F(People, PushCountsAndDeviceTokensArePerUser) {
  const Session first = sign_up(server, fresh_number());
  const Session second = sign_up(server, fresh_number());
  // An account that never synced a count reads 0.
  EXPECT_EQ(server.get("/push/sync-notification-counts", first.access_token).json()["notification_count"], 0);
  ASSERT_EQ(server.post("/push/sync-notification-counts", {{"notification_count", 6}}, first.access_token).status, 200);
  ASSERT_EQ(server.post("/push/sync-notification-counts", {{"notification_count", 2}}, second.access_token).status,
            200);
  // Setting the second user's count to 0 after 2 checks that a zero is stored rather than ignored.
  // The first user's 6 must be unaffected.
  ASSERT_EQ(server.post("/push/sync-notification-counts", {{"notification_count", 0}}, second.access_token).status,
            200);
  EXPECT_EQ(server.get("/push/sync-notification-counts", first.access_token).json()["notification_count"], 6);
  EXPECT_EQ(server.get("/push/sync-notification-counts", second.access_token).json()["notification_count"], 0);

  const json device = {{"fcmToken", "device-token-1"}, {"platform", "android"}, {"deviceId", "pixel"}};
  ASSERT_EQ(server.post("/push/token", device, first.access_token).status, 201);
  // Registering the same token twice still answers 201 and leaves a single entry.
  ASSERT_EQ(server.post("/push/token", device, first.access_token).status, 201) << "registering again is fine";
  const json tokens = server.get("/push/tokens", first.access_token).json();
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0]["fcmToken"], "device-token-1");
  EXPECT_EQ(tokens[0]["platform"], "android");
  EXPECT_EQ(server.del("/push/tokens/device-token-1", first.access_token).status, 204);
  EXPECT_TRUE(server.get("/push/tokens", first.access_token).json().empty());
  // Once the token is gone, deleting it again is a 404.
  EXPECT_EQ(server.del("/push/tokens/device-token-1", first.access_token).status, 404);
}

TEST_F(People, DeletingTheAccountRemovesEverythingOfTheUser) {
  const std::string number = fresh_number();
  const Session session = sign_up(server, number);
  const Session other = sign_up(server, fresh_number());
  // Before deletion the user gets one row of each kind: terms, photo, usage event, notification
  // count and device token. Every table is then expected to have something to clear.
  ASSERT_EQ(server.put("/mgmt/user-profiles/me/agreeOnTerms/2", json(), session.access_token).status, 200);
  ASSERT_EQ(upload(session.access_token, "image/png", small_png()).status, 204);
  ASSERT_EQ(server
                .post("/mgmt/user-events",
                      {{"action", "Account Deleted"}, {"value", "bye"}, {"date", "2026-03-01T09:00:00Z"}},
                      session.access_token)
                .status,
            201);
  ASSERT_EQ(server.post("/push/sync-notification-counts", {{"notification_count", 3}}, session.access_token).status,
            200);
  ASSERT_EQ(server.post("/push/token", {{"fcmToken", "t"}}, session.access_token).status, 201);
  // Opened before the delete so the deletion event can be observed.
  auto hub = open_hub(server, session);

  ASSERT_EQ(server.del("/mgmt/user-profiles/me", session.access_token).status, 204);
  const auto deleted = next_event(*hub, "user-profile-deleted");
  ASSERT_TRUE(deleted);
  EXPECT_EQ(*deleted, (json{{"userId", session.user_id}}));

  // The access token issued before deletion no longer works, nor does the refresh token. The
  // number also stops counting as a member.
  EXPECT_EQ(server.get("/mgmt/user-profiles/me", session.access_token).status, 401);
  EXPECT_EQ(post_json(server, "/auth/oauth/refresh-token", {{"refresh_token", session.refresh_token}}).status, 401);
  EXPECT_EQ(server.get("/mgmt/user-profiles/mobile_number/" + number, other.access_token).json()["is_talvo_member"],
            false);

  // No row of any table names the user any more, except the usage events: the leaving comment stays.
  auto store = open_store();
  {
    Statement events = store->prepare("SELECT action, value FROM user_events WHERE user_id = ?1");
    events.bind(1, session.user_id);
    ASSERT_TRUE(events.step());
    EXPECT_EQ(events.text(0), "Account Deleted");
    // The event's value is stored as JSON text, so the string "bye" sits in the column with its
    // quotes.
    EXPECT_EQ(events.text(1), "\"bye\"");
    // Exactly one event row is kept for the deleted user.
    EXPECT_FALSE(events.step());
  }
  std::vector<std::string> tables;
  {
    // Joins every table in the schema with its column list and keeps the tables that have a
    // user_id column.
    Statement list = store->prepare(
        "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) c WHERE m.type = 'table' AND c.name = "
        "'user_id'");
    while (list.step()) tables.push_back(list.text(0));
  }
  // Guards the loop below: if the query found no tables, the zero-count checks would pass
  // vacuously.
  EXPECT_GE(tables.size(), 5u);
  for (const std::string& table : tables) {
    if (table == "user_events") continue;
    // Table names come from the schema itself, not from outside input.
    Statement count = store->prepare("SELECT COUNT(*) FROM \"" + table + "\" WHERE user_id = ?1");
    count.bind(1, session.user_id);
    // The result of step is ignored because COUNT(*) always yields exactly one row.
    count.step();
    EXPECT_EQ(count.integer(0), 0) << table;
  }
  // Closes the second connection before the server is used again.
  store.reset();

  // Signing in again is a sign-up.
  const std::string code = request_code(server, number);
  // A grant without the sign-up header now reports no account, as for a number never seen.
  EXPECT_EQ(post_json(server, "/auth/oauth/token", sms_grant(number, code)).json()["code"], "account-not-found");
  const Session reborn = sign_up(server, number);
  // The same number gets a new user id, and the old terms and photo do not carry over.
  EXPECT_NE(reborn.user_id, session.user_id);
  EXPECT_EQ(profile(reborn)["tos_valid"], false);
  EXPECT_EQ(profile(reborn)["has_profile_photo"], false);
  EXPECT_EQ(profile(other)["user_id"], other.user_id) << "other accounts are untouched";
}

// With seed_demo set, each demo user can sign in with its number. Each gets a profile matching the
// demo table, with terms already accepted.
TEST(DemoSeed, ThreeAccountsReadyToSignInAndSeededOnce) {
  TestServerOptions options;
  options.seed_demo = true;
  TestServer server(options);
  std::set<std::string> ids;
  for (const DemoUser& demo : kDemoUsers) {
    const Session session = sign_in(server, demo.mobile_number);
    const json profile = server.get("/mgmt/user-profiles/me", session.access_token).json();
    EXPECT_EQ(profile["first_name"], demo.first_name);
    EXPECT_EQ(profile["last_name"], demo.last_name);
    EXPECT_EQ(profile["tos_valid"], true);
    EXPECT_EQ(profile["has_profile_photo"], demo.has_photo);
    if (demo.has_photo) {
      const HttpResult photo = server.get("/mgmt/user-profiles/me/photo", session.access_token);
      EXPECT_EQ(photo.header("content-type"), "image/png");
      // The photo body begins with the PNG signature.
      EXPECT_TRUE(photo.body.starts_with("\x89PNG"));
    }
    ids.insert(profile["user_id"]);
  }
  // Three distinct user ids, so no two demo entries map to the same account.
  EXPECT_EQ(ids.size(), 3u);

  // The restart runs startup again on the same data folder. The counts below show seeding added no
  // second copy.
  server.restart();
  Store store(server.data_dir() / "talvo.db");
  // The demo accounts, their two contacts and the support account, each once.
  Statement count = store.prepare("SELECT COUNT(*), COUNT(DISTINCT user_id) FROM users");
  count.step();
  EXPECT_EQ(count.integer(0), 6);
  Statement photos = store.prepare("SELECT COUNT(*) FROM user_photos");
  photos.step();
  // Only one photo row exists after the restart.
  EXPECT_EQ(photos.integer(0), 1);
}

TEST(DemoSeed, TheDemoAccountsAreConnectedAndHavePendingInvitationsEachWay) {
  TestServerOptions options;
  options.seed_demo = true;
  TestServer server(options);
  // kDemoUsers[0] and kDemoUsers[2] are used as Avery and Morgan by the first names checked below.
  const Session avery = sign_in(server, kDemoUsers[0].mobile_number);
  const Session morgan = sign_in(server, kDemoUsers[2].mobile_number);

  std::set<std::string> connected;
  for (const json& connection : server.get("/mgmt/connections", avery.access_token).json()) {
    connected.insert(connection["first_name"].get<std::string>());
  }
  // Avery's connections are the other two demo users plus the support account.
  EXPECT_EQ(connected, (std::set<std::string>{"Jordan", "Morgan", "TALVO"}));
  const json direct = server.get("/workspace/workspaces/direct-with/" + morgan.user_id, avery.access_token).json();
  // Exactly one direct workspace links Avery and Morgan. It is seeded with a last message.
  ASSERT_EQ(direct.size(), 1u);
  EXPECT_TRUE(direct[0]["connection_id"].is_string());
  EXPECT_TRUE(direct[0]["last_message"].is_object());

  const json sent = server.get("/mgmt/invitations", avery.access_token).json()["sent"];
  std::set<std::string> invited;
  for (const json& invitation : sent) invited.insert(invitation["mobile_number"].get<std::string>());
  // Avery's pending sent invitations go to one demo contact's number and to kDemoInvitedNumber.
  EXPECT_EQ(invited, (std::set<std::string>{std::string(kDemoContacts[1].mobile_number),
                                            std::string(kDemoInvitedNumber)}));
  const json received = server.get("/mgmt/invitations", morgan.access_token).json()["received"];
  ASSERT_EQ(received.size(), 1u);
  // Morgan's single received invitation comes from the first demo contact.
  EXPECT_EQ(received[0]["user"]["first_name"], kDemoContacts[0].first_name);

  // Seeding again adds nothing.
  server.restart();
  // Still two sent invitations after the restart: reseeding does not duplicate them.
  EXPECT_EQ(server.get("/mgmt/invitations", avery.access_token).json()["sent"].size(), 2u);
}

}  // namespace
}  // namespace talvo::testing
