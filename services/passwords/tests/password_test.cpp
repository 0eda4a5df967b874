// The password service over real HTTP: the in-process server with its hub.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "core/clock.hpp"
#include "core/validate.hpp"
#include "passwords/password_cipher.hpp"
#include "seed/demo_seed.hpp"
#include "testing/accounts.hpp"
#include "testing/refusals.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using namespace std::string_literals;

// Onboarding and demo entries are expected to decipher with this passphrase, so it has to match
// the one the test server enciphers with.
constexpr std::string_view kLocalPassphrase = "local-only-key";

// Posts one batch and returns the created entries in request order. On any other status the
// failure is recorded and an empty array comes back, so the caller's size assertion reports the
// problem instead of an error body being read as entries.
json created_entries(TestServer& server, const Session& session, const json& entries) {
  const HttpResult answer = call(server, "POST", "/passwords/passwords", session, entries);
  EXPECT_EQ(answer.status, 200) << answer.body.substr(0, 300);
  return answer.status == 200 ? answer.json() : json::array();
}

// Lists every entry of the session's user. Unlike created_entries, it parses the body even when
// the status check fails.
json list(TestServer& server, const Session& session) {
  const HttpResult answer = call(server, "GET", "/passwords/passwords", session);
  EXPECT_EQ(answer.status, 200) << answer.body;
  return answer.json();
}

// Deciphered by the openssl command, which defines the format the clients read.
std::string openssl_decrypt(const std::string& cipher_text, std::string_view passphrase) {
  // With -a -A the Base64 text is read as a single line, and -md md5 sets the digest used to
  // derive the key from the passphrase. Stderr is dropped, so a wrong passphrase leaves empty or
  // garbled output rather than an error message in the result.
  const std::string command = "printf '%s\\n' '" + cipher_text + "' | openssl enc -d -aes-256-cbc -md md5 -a -A -pass pass:" +
                              std::string(passphrase) + " 2>/dev/null";
  // The unique_ptr with pclose closes the pipe on every return path, including the early one
  // below.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return "<popen failed>";
  std::string plain;
  char buffer[256];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) plain.append(buffer, n);
  return plain;
}

// Any value that is not a string counts as false, as does a string that does not parse as ISO 8601
// with an offset.
bool is_iso_timestamp(const json& value) {
  return value.is_string() && parse_iso8601(value.get<std::string>(), Iso8601Form::WithOffset).has_value();
}

TEST(PasswordCipher, EachEncryptionIsNewAndDecryptsWithTheOpensslCommand) {
  // Four plain texts are covered: ASCII, non-ASCII UTF-8 bytes, exactly 16 bytes (one cipher
  // block, so the padding adds a whole block), and empty.
  for (const std::string plain : {"Sample-Bank-7#", "p\xC3\xA4sswort \xE2\x9C\x93", "exactly16bytes!!", ""}) {
    const std::string first = passwords::encrypt_password(plain, kLocalPassphrase);
    const std::string second = passwords::encrypt_password(plain, kLocalPassphrase);
    EXPECT_NE(first, second) << "a fresh salt each time";
    EXPECT_TRUE(first.starts_with("U2FsdGVkX1")) << "Base64 of \"Salted__\": " << first;
    EXPECT_EQ(openssl_decrypt(first, kLocalPassphrase), plain);
    EXPECT_EQ(openssl_decrypt(second, kLocalPassphrase), plain);
    // The empty text is left out of the wrong-passphrase check: a failed decrypt also gives empty
    // output, which would equal it.
    if (!plain.empty()) {
      EXPECT_NE(openssl_decrypt(first, "another-phrase"), plain);
    }
  }
}

// Each test gets its own server and a freshly signed-up owner, so lists start empty.
class Passwords : public ::testing::Test {
 protected:
  TestServer server;
  Session owner = sign_up(server, fresh_number(), "Olive", "Owner");
};

TEST_F(Passwords, CreatedEntriesGetServiceIdsAndKeepEveryTextExactly) {
  const std::string client_id = "3f2b8c1e-9d4a-4e7b-8c21-5a6b7c8d9e0f";
  // The literal holds a quote, a backslash, a 4-byte UTF-8 sequence and an embedded nul, which the
  // s suffix keeps in the std::string. Together they check that password bytes are stored and
  // returned unchanged.
  const std::string cipher = "U2FsdGVkX1+quote\" back\\slash \xF0\x9F\x94\x91 nul\u0000 end "s;
  // The batch has three entries. The first is full, with a client-made id and the unknown fields
  // status and colour. The second has a null id, an empty password and the field notes. The third
  // is an empty object.
  const json sent = json::array({
      {{"password_id", client_id}, {"name", "Bank"}, {"website_url", "bank.example.com"}, {"user_name", "olive"},
       {"password", cipher}, {"password_notes", nullptr}, {"status", "Pending"}, {"colour", 5}},
      {{"password_id", nullptr}, {"name", "Mail"}, {"password", ""}, {"notes", "from the import"}},
      json::object(),
  });
  const json created = created_entries(server, owner, sent);
  ASSERT_EQ(created.size(), 3u);

  std::set<std::string> ids;
  for (const json& entry : created) {
    const std::string id = entry["password_id"];
    // The service gives each entry an id of its own, even when the client sent one.
    EXPECT_FALSE(is_client_made_id(id)) << id;
    ids.insert(id);
    EXPECT_TRUE(is_iso_timestamp(entry["date_created"])) << entry;
    // A new entry has no date_last_updated until its first update.
    EXPECT_FALSE(entry.contains("date_last_updated")) << entry;
    EXPECT_FALSE(entry.contains("status") || entry.contains("colour") || entry.contains("notes")) << entry;
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(created[0]["password"], cipher);
  EXPECT_EQ(created[0]["client_id"], client_id) << "names the entry the client showed under it";
  EXPECT_FALSE(created[1].contains("client_id")) << created[1];
  EXPECT_EQ(created[0]["name"], "Bank");
  EXPECT_EQ(created[0]["website_url"], "bank.example.com");
  EXPECT_EQ(created[0]["user_name"], "olive");
  EXPECT_TRUE(created[0]["password_notes"].is_null());
  EXPECT_EQ(created[1]["password"], "");
  EXPECT_EQ(created[1]["password_notes"], "from the import");
  // An empty object yields only the id, the date and the two nullable fields as nulls; name,
  // website_url and user_name are left out when not sent.
  EXPECT_EQ(created[2], json({{"password_id", created[2]["password_id"]},
                               {"date_created", created[2]["date_created"]},
                               {"password", nullptr},
                               {"password_notes", nullptr}}));

  EXPECT_EQ(list(server, owner), created);
  const HttpResult one = call(server, "GET", "/passwords/passwords/" + created[0]["password_id"].get<std::string>(), owner);
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(one.json(), created[0]);
  // The client id is kept only as client_id and does not address the entry.
  EXPECT_EQ(call(server, "GET", "/passwords/passwords/" + client_id, owner).status, 404) << "the client id names nothing";
}

TEST_F(Passwords, AResentCreateAnswersTheEntriesStoredUnderItsClientMadeIdsAndStoresNothingNew) {
  auto hub = open_hub(server, owner);
  const std::string bank = "3f2b8c1e-9d4a-4e7b-8c21-5a6b7c8d9e0f";
  const std::string mail = "5d0e9a7c-1b2f-4c3d-9e8f-7a6b5c4d3e2f";
  // Two entries are created under client-made ids, which the later resends reuse.
  const json first = created_entries(server, owner,
                                     json::array({{{"password_id", bank}, {"name", "Bank"}},
                                                  {{"password_id", mail}, {"name", "Mail"}}}));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]["client_id"], bank);
  EXPECT_EQ(first[1]["client_id"], mail);
  // The event names the client-made id too: it may reach the client before the answer does.
  EXPECT_EQ(next_event(*hub, "password-created"), first);

  // The answer was lost; the client sends the batch again, with one more entry, and one of the
  // entries twice. Each answer is the entry of the same place in the request.
  const json again = created_entries(server, owner,
                                     json::array({{{"password_id", mail}, {"name", "Mail, renamed meanwhile"}},
                                                  {{"password_id", "9b8a7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d"}, {"name", "New"}},
                                                  {{"password_id", bank}, {"name", "Bank"}},
                                                  {{"password_id", bank}, {"name", "Bank"}}}));
  ASSERT_EQ(again.size(), 4u);
  // The renamed "Mail" comes back exactly as first stored: a paired client id returns the stored
  // entry and ignores the new fields.
  EXPECT_EQ(again[0], first[1]);
  EXPECT_EQ(again[1]["name"], "New");
  EXPECT_EQ(again[2], first[0]);
  // A client id given twice in one batch pairs both places with the same stored entry.
  EXPECT_EQ(again[3], first[0]);
  // Only entries that are really created produce an event.
  EXPECT_EQ(next_event(*hub, "password-created"), json::array({again[1]})) << "only the new entry is announced";
  EXPECT_EQ(list(server, owner).size(), 3u);

  // Ids that are not the caller's own client-made ones pair with nothing: no id, null, the
  // all-zero UUID, a service id (of an entry of theirs or of someone else's).
  const std::string service_id = first[0]["password_id"];
  // Five entries, none of which pair. The all-zero id appears twice, and both copies still create
  // entries. With the 3 entries before, that makes the 8 checked next.
  const json loose = json::array({json::object(), {{"password_id", nullptr}},
                                  {{"password_id", "00000000-0000-0000-0000-000000000000"}},
                                  {{"password_id", "00000000-0000-0000-0000-000000000000"}},
                                  {{"password_id", service_id}}});
  for (const json& entry : created_entries(server, owner, loose)) EXPECT_NE(entry["password_id"], service_id);
  EXPECT_EQ(list(server, owner).size(), 8u);

  // Another user's same client-made id is theirs alone.
  const Session other = sign_up(server, fresh_number(), "Otto", "Other");
  // Otto's entry uses the owner's bank id, yet it is created new, because pairing is per user.
  const json others = created_entries(server, other, json::array({{{"password_id", bank}, {"name", "Otto's"}}}));
  EXPECT_NE(others[0]["password_id"], first[0]["password_id"]);
  EXPECT_EQ(list(server, owner)[0], first[0]);

  // The pairing is stored, not remembered in memory.
  server.restart();
  // An entry carrying only a known client id answers the stored entry after the restart, and the
  // count stays at 8.
  EXPECT_EQ(created_entries(server, owner, json::array({{{"password_id", bank}}})), json::array({first[0]}));
  EXPECT_EQ(list(server, owner).size(), 8u);
}

TEST_F(Passwords, UpdateChangesOnlyTheFieldsInData) {
  const json entry = created_entries(server, owner,
                                     json::array({{{"name", "Bank"}, {"website_url", "bank.example.com"},
                                                   {"user_name", "olive"}, {"password", "U2FsdGVkX1old"},
                                                   {"password_notes", "pin in the drawer"}}}))[0];
  const std::string path = "/passwords/passwords/" + entry["password_id"].get<std::string>();
  server.clock().advance(std::chrono::seconds(60));

  // In data, a null password keeps the key as null, while a null user_name removes the key.
  // password_id is ignored: the expected entry keeps its original id.
  const HttpResult renamed =
      call(server, "PUT", path, owner,
           {{"data", {{"name", "Big Bank"}, {"password", nullptr}, {"user_name", nullptr}, {"password_id", "x"}}}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  json expected = entry;
  expected["name"] = "Big Bank";
  expected["password"] = nullptr;
  expected.erase("user_name");
  expected["date_last_updated"] = renamed.json()["date_last_updated"];
  EXPECT_EQ(renamed.json(), expected);
  EXPECT_TRUE(is_iso_timestamp(expected["date_last_updated"]));
  EXPECT_GT(expected["date_last_updated"].get<std::string>(), entry["date_created"].get<std::string>());

  // An update also accepts notes in data and stores it as password_notes.
  const HttpResult noted = call(server, "PUT", path, owner, {{"data", {{"notes", "moved to the safe"}}}});
  ASSERT_EQ(noted.status, 200) << noted.body;
  EXPECT_EQ(noted.json()["password_notes"], "moved to the safe");
  // The list shows the latest answer, so each update was stored.
  EXPECT_EQ(list(server, owner), json::array({noted.json()}));
}

TEST_F(Passwords, DeleteAnswersTheIdAndTheEntryIsGone) {
  const json kept = created_entries(server, owner, json::array({{{"name", "Kept"}}}))[0];
  const std::string id = created_entries(server, owner, json::array({{{"name", "Gone"}}}))[0]["password_id"];
  const HttpResult deleted = call(server, "DELETE", "/passwords/passwords/" + id, owner);
  ASSERT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.json(), json({{"password_id", id}}));
  // A missing entry answers a JSON error with the code password-not-found.
  EXPECT_EQ(call(server, "GET", "/passwords/passwords/" + id, owner).json()["code"], "password-not-found");
  // A second delete of the same id is a 404, not a repeat success.
  EXPECT_EQ(call(server, "DELETE", "/passwords/passwords/" + id, owner).status, 404);
  EXPECT_EQ(list(server, owner), json::array({kept}));
}

TEST_F(Passwords, HubEventsReachEveryConnectionOfTheOwnerAndNobodyElse) {
  const Session other = sign_up(server, fresh_number(), "Otto", "Other");
  auto first = open_hub(server, owner);
  auto second = open_hub(server, owner);
  auto others = open_hub(server, other);

  const json created = created_entries(server, owner, json::array({{{"name", "Bank"}}, {{"name", "Mail"}}}));
  const std::string path = "/passwords/passwords/" + created[0]["password_id"].get<std::string>();
  const json updated = call(server, "PUT", path, owner, {{"data", {{"user_name", "olive"}}}}).json();
  ASSERT_EQ(call(server, "DELETE", path, owner).status, 200);
  const json examples = call(server, "POST", "/passwords/passwords/onboard", owner).json();

  // Both of the owner's connections get all four events, in the order the requests were made.
  for (HubClient* hub : {first.get(), second.get()}) {
    EXPECT_EQ(next_event(*hub, "password-created"), created);
    EXPECT_EQ(next_event(*hub, "password-updated"), updated);
    EXPECT_EQ(next_event(*hub, "password-deleted"), json({{"password_id", created[0]["password_id"]}}));
    // Onboarding announces all its examples as one password-created event carrying the array.
    EXPECT_EQ(next_event(*hub, "password-created"), examples);
  }
  // The other user's first event is about their own entry: none of the owner's reached them.
  const json own = created_entries(server, other, json::array({{{"name", "Other's"}}}));
  // next_message takes the next message of any target. Had any of the owner's events reached Otto,
  // it would arrive here and fail the checks below.
  const auto message = others->next_message();
  ASSERT_TRUE(message);
  EXPECT_EQ((*message)["target"], "password-created");
  EXPECT_EQ((*message)["arguments"][0], own);
}

TEST_F(Passwords, OnboardingGivesExamplesEncipheredWithThePassphrase) {
  const HttpResult answer = call(server, "POST", "/passwords/passwords/onboard", owner);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const json examples = answer.json();
  // At least two examples are expected. Each must have a non-empty name and a password that
  // deciphers to non-empty text.
  ASSERT_GE(examples.size(), 2u);
  for (const json& entry : examples) {
    ASSERT_TRUE(entry["password"].is_string()) << entry;
    EXPECT_FALSE(openssl_decrypt(entry["password"], kLocalPassphrase).empty()) << entry;
    EXPECT_TRUE(entry["name"].is_string() && !entry["name"].get<std::string>().empty());
  }
  // The examples are stored: the owner's list is exactly them.
  EXPECT_EQ(list(server, owner), examples);
}

TEST_F(Passwords, AWholeImportOf5000EntriesIsOneRequestAndMoreIsRefused) {
  json entries = json::array();
  for (int i = 0; i < 5000; ++i) {
    entries.push_back({{"name", "Entry " + std::to_string(i)}, {"password", "U2FsdGVkX1" + std::to_string(i)}});
  }
  entries[0]["password_notes"] = std::string(64 << 10, 'n');
  const json created = created_entries(server, owner, entries);
  ASSERT_EQ(created.size(), 5000u);
  EXPECT_EQ(created[4999]["name"], "Entry 4999");
  EXPECT_EQ(created[0]["password_notes"].get<std::string>().size(), std::size_t{64} << 10);

  // A batch of 5001 entries gets 413, and none of it is stored: the list stays at 5000.
  entries.push_back(json::object());
  const HttpResult refused = call(server, "POST", "/passwords/passwords", owner, entries);
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(list(server, owner).size(), 5000u);
}

TEST_F(Passwords, BadInputIsRefusedWithAJsonErrorAndChangesNothing) {
  const json fixture = created_entries(server, owner, json::array({{{"name", "Fixture"}, {"password", "U2FsdGVkX1a"}}}))[0];
  const std::string one = "/passwords/passwords/" + fixture["password_id"].get<std::string>();
  const std::string big(std::size_t{64 << 10} + 1, 'x');
  const char* invalid = "invalid-request";
  const char* too_large = "payload-too-large";
  // Each row gives method, path, body, expected status and error code. The rows cover malformed
  // JSON, non-array batches, wrong field types (including notes), fields over 64 KiB, a 17 << 20
  // byte body, deep nesting inside an unknown field, PUT bodies without a data object, and unknown
  // ids.
  expect_refusals(server, owner.access_token, {
      {"POST", "/passwords/passwords", "[{", 400, invalid},
      {"POST", "/passwords/passwords", "", 400, invalid},
      {"POST", "/passwords/passwords", R"({"name":"x"})", 400, invalid},
      {"POST", "/passwords/passwords", "[1]", 400, invalid},
      {"POST", "/passwords/passwords", R"([{"name":"first is fine"},{"name":5}])", 400, invalid},
      {"POST", "/passwords/passwords", R"([{"website_url":["a"]}])", 400, invalid},
      {"POST", "/passwords/passwords", R"([{"user_name":true}])", 400, invalid},
      {"POST", "/passwords/passwords", R"([{"password":{"cipher":"a"}}])", 400, invalid},
      {"POST", "/passwords/passwords", R"([{"password_notes":1.5}])", 400, invalid},
      {"POST", "/passwords/passwords", R"([{"notes":7}])", 400, invalid},
      {"POST", "/passwords/passwords", R"([{"password":")" + big + "\"}]", 413, too_large},
      {"POST", "/passwords/passwords", "[" + std::string(17 << 20, ' ') + "]", 413, too_large},
      {"POST", "/passwords/passwords", R"([{"name":"deep","extra":)" + std::string(63, '[') + std::string(63, ']') + "}]",
       400, invalid},
      {"PUT", one, "{", 400, invalid},
      {"PUT", one, "{}", 400, invalid},
      {"PUT", one, R"({"name":"not under data"})", 400, invalid},
      {"PUT", one, R"({"data":"name"})", 400, invalid},
      {"PUT", one, R"({"data":{"name":1}})", 400, invalid},
      {"PUT", one, R"({"data":{"password":")" + big + "\"}}", 413, too_large},
      {"GET", "/passwords/passwords/no-such-entry", "", 404, "password-not-found"},
      {"PUT", "/passwords/passwords/no-such-entry", R"({"data":{}})", 404, "password-not-found"},
      {"DELETE", "/passwords/passwords/no-such-entry", "", 404, "password-not-found"},
  });
  // Every route, onboarding included, refuses a call made without a token; "[]" is the body sent
  // with each.
  expect_token_required(server,
                        {{"POST", "/passwords/passwords"}, {"POST", "/passwords/passwords/onboard"},
                         {"GET", "/passwords/passwords"}, {"GET", one}, {"PUT", one}, {"DELETE", one}},
                        "[]");
  // After all the refusals the fixture is still the only entry, so none of them stored anything.
  EXPECT_EQ(list(server, owner), json::array({fixture}));

  // A refused entry of a batch is named by its place.
  const HttpResult refused = call(server, "POST", "/passwords/passwords", owner,
                                  json::array({{{"name", "fine"}}, {{"name", "fine too"}}, {{"name", 5}}}));
  EXPECT_EQ(refused.status, 400);
  // The index counts from zero, so the third entry is 2. The two valid entries before it are not
  // stored either.
  EXPECT_EQ(refused.json()["index"], 2);
  EXPECT_EQ(list(server, owner), json::array({fixture}));
}

TEST(PasswordDemo, DemoUsersHaveEntriesReadableWithTheLocalPassphraseSeededOnce) {
  TestServerOptions options;
  options.seed_demo = true;
  TestServer server(options);
  const Session demo = sign_in(server, kDemoUsers[0].mobile_number);
  const json entries = list(server, demo);
  ASSERT_GE(entries.size(), 3u);
  for (const json& entry : entries) {
    // Demo entries may hold a null password, so only string passwords are deciphered.
    if (entry["password"].is_string()) {
      EXPECT_FALSE(openssl_decrypt(entry["password"], kLocalPassphrase).empty());
    }
  }
  server.restart();
  // Equal counts after the restart show that the demo entries were not added a second time.
  EXPECT_EQ(list(server, sign_in(server, kDemoUsers[0].mobile_number)).size(), entries.size());
}

}  // namespace
}  // namespace talvo::testing
