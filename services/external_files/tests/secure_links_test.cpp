// Secure links over real HTTP: creating them, the portal's verification with its one neutral
// answer, the session cookie's reach, downloads and files that stop being shared.
#include <gtest/gtest.h>

#include <chrono>

#include "testing/accounts.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::string_view kOwner = "+12015550100";  // demo account with vault files
constexpr std::string_view kOther = "+12015550101";  // another demo account
// kRecipient is on every link that two_file_link makes; kStranger is never put on a link, so it
// tests the not-a-recipient path.
const std::string kRecipient = "+12025550143";
const std::string kStranger = "+12025550187";

// The user's vault files, across their folders.
std::vector<json> vault_files(TestServer& server, const Session& session) {
  // The listing is an array of folders, each with an optional files array; value supplies an empty
  // array for a folder that has none.
  const HttpResult listed = call(server, "GET", "/household/files", session);
  EXPECT_EQ(listed.status, 200) << listed.body;
  std::vector<json> files;
  for (const json& folder : listed.json()) {
    for (const json& file : folder.value("files", json::array())) files.push_back(file);
  }
  return files;
}

json vault_entries(const Session& session, const std::vector<json>& files) {
  json entries = json::array();
  // The vault form of an entry: the file plus the given session's own user id, with no
  // workspace_id.
  for (const json& file : files) entries.push_back({{"file_id", file["file_id"]}, {"user_id", session.user_id}});
  return entries;
}

HttpResult create_link(TestServer& server, const Session& session, const json& numbers, const json& files) {
  // Sends the request authenticated as `session`; numbers and files are passed through as given,
  // so malformed ones can be tested.
  return call(server, "POST", "/external-files/external_files", session, {{"mobile_numbers", numbers}, {"files", files}});
}

std::string cookie_of(const HttpResult& answer) {
  const std::string set = answer.header("set-cookie");
  // Keeps only the name=value pair before the first ';', which is the form a Cookie header takes.
  // For example, "s=abc; Path=/x" gives "s=abc". With no Set-Cookie header, find returns npos and
  // the result is the empty string.
  return set.substr(0, set.find(';'));
}

// Calls one link's portal routes the way an outside recipient would: with no bearer token, using
// only JSON posts and the session cookie.
struct Portal {
  TestServer& server;
  std::string link_id;

  HttpResult ask_code(std::string_view number) {
    return post_json(server, "/portal/" + link_id + "/code", {{"mobile_number", number}});
  }
  HttpResult verify(std::string_view number, std::string_view code) {
    return post_json(server, "/portal/" + link_id + "/session", {{"mobile_number", number}, {"code", code}});
  }
  // Asks for a code and verifies with the one texted; the session cookie ("name=value").
  std::string sign_in(std::string_view number) {
    EXPECT_EQ(ask_code(number).status, 202);
    // last_code_for reads the code the test server recorded as texted to that number.
    const HttpResult verified = verify(number, server.last_code_for(number));
    EXPECT_EQ(verified.status, 204) << verified.body;
    return cookie_of(verified);
  }
  HttpResult files(const std::string& cookie) {
    return server.request("GET", "/portal/" + link_id + "/files", {}, {{"cookie", cookie}});
  }
};

// The ids of a conversation, its one message and that message's attachment, as
// conversation_with_file returns them.
struct ConversationFile {
  std::string workspace_id;
  std::string message_id;
  std::string file_id;
};

// A new group conversation of the user's, with one message carrying a file named `name`.
ConversationFile conversation_with_file(TestServer& server, const Session& session, std::string_view name) {
  const HttpResult group = call(server, "POST", "/workspace/workspaces", session, {{"name", "Shared"}});
  EXPECT_EQ(group.status, 200) << group.body;
  const std::string workspace = group.json().value("workspace_id", "");
  // The attachment is declared by name, size and type only; no contents are uploaded, so it later
  // lists as not downloadable.
  const HttpResult sent = call(server, "POST", "/workspace/workspaces/" + workspace + "/messages", session,
                               {{"content", "see attached"},
                                {"date_sent", "2026-12-17T10:00:00.000Z"},
                                {"attachments", {{{"name", name}, {"size", 10}, {"content_type", "application/pdf"}}}}});
  EXPECT_EQ(sent.status, 200) << sent.body;
  const json message = sent.json();
  // value(..., "") gives an empty id instead of throwing when a field is missing, so the failed
  // EXPECT above is what reports the problem.
  return {workspace, message.value("message_id", ""), message["attachments"][0].value("file_id", "")};
}

class SecureLinks : public ::testing::Test {
 protected:
  // seed_demo provides the demo accounts behind kOwner and kOther, including vault files for the
  // owner.
  SecureLinks() : server_(TestServerOptions{.seed_demo = true}) {}

  void SetUp() override {
    owner_ = sign_in(server_, kOwner);
    files_ = vault_files(server_, owner_);
    // two_file_link uses files_[0] and files_[1], so having fewer than two files stops every test
    // here.
    ASSERT_GE(files_.size(), 2u);
  }

  std::string two_file_link() {
    const HttpResult created =
        create_link(server_, owner_, {kRecipient}, vault_entries(owner_, {files_[0], files_[1]}));
    EXPECT_EQ(created.status, 200) << created.body;
    return created.json().value("link_id", "");
  }

  TestServer server_;
  Session owner_;
  std::vector<json> files_;
};

TEST_F(SecureLinks, OnlyOwnVaultFilesAndOwnConversationsCanBeShared) {
  const Session other = sign_in(server_, kOther);
  const json own = vault_entries(owner_, {files_[0]});
  const std::string mine = files_[0]["file_id"];
  const json one_number = json::array({kRecipient});

  // A conversation of the owner's with a file in it, which the other user is not in.
  const auto [workspace, message, attachment] = conversation_with_file(server_, owner_, "plan.pdf");
  // The conversation form of an entry: the file plus its workspace_id, with no user_id.
  const json workspace_file = {{{"file_id", attachment}, {"workspace_id", workspace}}};

  // Both forms succeed for the owner; the refusals below are all sent as `other`.
  EXPECT_EQ(create_link(server_, owner_, one_number, own).status, 200);
  EXPECT_EQ(create_link(server_, owner_, one_number, workspace_file).status, 200);

  struct Case {
    const char* what;
    json numbers;
    json files;
    int status;
  };
  // The test expects 403 when the named user_id or the file is not the caller's, 404 for an id
  // that names no file or for a conversation the caller is not in, and 400 for missing, empty or
  // doubly named parts.
  const std::vector<Case> refused = {
      {"another user's vault file", one_number, {{{"file_id", mine}, {"user_id", other.user_id}}}, 403},
      {"own id naming someone else's file", one_number, vault_entries(other, {files_[0]}), 403},
      {"unknown vault file", one_number, {{{"file_id", "0123456789abcdef01234567"}, {"user_id", other.user_id}}}, 404},
      {"a conversation the caller is not in", one_number, workspace_file, 404},
      {"no files", one_number, json::array(), 400},
      {"no numbers", json::array(), vault_entries(other, vault_files(server_, other)), 400},
      {"an invalid number", {"+1555"}, vault_entries(other, vault_files(server_, other)), 400},
      {"both owners named", one_number, {{{"file_id", mine}, {"user_id", other.user_id}, {"workspace_id", workspace}}}, 400},
  };
  // Each case is sent as `other`. "no numbers" and "an invalid number" pair bad numbers with
  // other's own valid files, so only the numbers can cause the 400.
  for (const Case& c : refused) {
    const HttpResult answer = create_link(server_, other, c.numbers, c.files);
    EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
  }
  // With no token at all, the route answers 401.
  EXPECT_EQ(server_.request("POST", "/external-files/external_files", json{{"mobile_numbers", one_number}, {"files", own}}.dump(),
                            with_json())
                .status,
            401);
}

TEST_F(SecureLinks, EveryFailedVerificationGetsTheSameAnswer) {
  const std::string link = two_file_link();
  Portal portal{server_, link};

  // A recipient gets a code; a stranger, an unknown link and a malformed id are answered alike
  // and texted nothing.
  const HttpResult texted = portal.ask_code(kRecipient);
  // This is the answer a real recipient gets; each request below must match its status and body
  // exactly.
  ASSERT_EQ(texted.status, 202);
  const std::string code = server_.last_code_for(kRecipient);
  ASSERT_EQ(code.size(), 6u);
  Portal unknown{server_, "0123456789abcdef0123456789abcdef"};
  Portal malformed{server_, "not-a-link"};
  // A number not on the link, a well-formed id that names no link, and a malformed id each get the
  // same status and body as the real request.
  for (HttpResult other : {portal.ask_code(kStranger), unknown.ask_code(kRecipient), malformed.ask_code(kRecipient)}) {
    EXPECT_EQ(other.status, texted.status);
    EXPECT_EQ(other.body, texted.body);
  }
  // Nothing was recorded for the stranger and the recipient's code is unchanged, so none of those
  // requests texted a code.
  EXPECT_EQ(server_.last_code_for(kStranger), "");
  EXPECT_EQ(server_.last_code_for(kRecipient), code);

  // Picks six digits that cannot equal the real code: "111111" only when the code is "000000".
  const std::string wrong = code == "000000" ? "111111" : "000000";
  const HttpResult refusal = portal.verify(kRecipient, wrong);
  EXPECT_EQ(refusal.status, 401);
  // A refusal never sets a cookie.
  EXPECT_EQ(refusal.header("set-cookie"), "");
  // Each failure is compared with this wrong-code refusal, so neither status nor body shows which
  // part was wrong.
  const std::vector<std::pair<const char*, HttpResult>> failures = {
      {"a number not on the link", portal.verify(kStranger, code)},
      {"an unknown link", unknown.verify(kRecipient, code)},
      {"a malformed link", malformed.verify(kRecipient, code)},
  };
  for (const auto& [what, answer] : failures) {
    EXPECT_EQ(answer.status, refusal.status) << what;
    EXPECT_EQ(answer.body, refusal.body) << what;
  }

  // The right code opens the link once.
  const HttpResult opened = portal.verify(kRecipient, code);
  ASSERT_EQ(opened.status, 204) << opened.body;
  const HttpResult reused = portal.verify(kRecipient, code);
  // Reusing a spent code gets the same refusal as a wrong code.
  EXPECT_EQ(reused.body, refusal.body) << "a code used once";

  // A code older than 10 minutes, and a link past its days.
  ASSERT_EQ(portal.ask_code(kRecipient).status, 202);
  const std::string stale = server_.last_code_for(kRecipient);
  // This step is just past the code's ten minutes.
  server_.clock().advance(10min + 1s);
  EXPECT_EQ(portal.verify(kRecipient, stale).body, refusal.body) << "an expired code";
  // Two minutes before the link's seven days are up a code is texted; three minutes later the code
  // is still fresh but the link is closed.
  server_.clock().advance(std::chrono::days(7) - 12min);
  ASSERT_EQ(portal.ask_code(kRecipient).status, 202);
  const std::string fresh = server_.last_code_for(kRecipient);
  // Now 7d + 1min 1s have passed: the link has expired, while the code is only three minutes old.
  server_.clock().advance(3min);
  EXPECT_EQ(portal.verify(kRecipient, fresh).body, refusal.body) << "an expired link";
}

TEST_F(SecureLinks, CodeRequestsAndAttemptsLockAsSignInDoes) {
  Portal portal{server_, two_file_link()};
  Portal unknown{server_, "0123456789abcdef0123456789abcdef"};
  // Runs the same steps for a real link and an unknown one; both lock after the same count, so the
  // lock does not tell them apart.
  for (Portal* p : {&portal, &unknown}) {
    const std::string number = p == &portal ? kRecipient : kStranger;
    // Five code requests are answered 202, and the sixth in the same span is 429
    // attempt-limit-exceeded.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(p->ask_code(number).status, 202) << i;
    const HttpResult locked = p->ask_code(number);
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.json().value("code", ""), "attempt-limit-exceeded");
  }
  // Three wrong tries use a code up, whatever the fourth is.
  server_.clock().advance(5min + 1s);
  // After 5min + 1s the request limit has lifted and a new code is texted.
  ASSERT_EQ(portal.ask_code(kRecipient).status, 202);
  const std::string code = server_.last_code_for(kRecipient);
  const std::string wrong = code == "000000" ? "111111" : "000000";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(portal.verify(kRecipient, wrong).status, 401);
  EXPECT_EQ(portal.verify(kRecipient, code).status, 401);
  // The lock is per link and number: sign-in for the same number is untouched.
  EXPECT_EQ(server_.request("GET", "/auth/mobile-verification-code/" + kRecipient).status, 200);
}

TEST_F(SecureLinks, SessionCookieOpensItsOwnLinkOnly) {
  const std::string first = two_file_link();
  // Both links have the same recipient and files, so only the cookie's path and link can tell them
  // apart.
  const std::string second = two_file_link();
  Portal portal{server_, first};
  const HttpResult texted = portal.ask_code(kRecipient);
  ASSERT_EQ(texted.status, 202);
  const HttpResult verified = portal.verify(kRecipient, server_.last_code_for(kRecipient));
  ASSERT_EQ(verified.status, 204);
  const std::string set_cookie = verified.header("set-cookie");
  // The cookie's Path is the first link's own portal path; the ';' after it rules out a longer
  // path that merely starts with it.
  EXPECT_NE(set_cookie.find("; Path=/portal/" + first + ";"), std::string::npos) << set_cookie;
  EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);
  // 1800 seconds is 30 minutes, the span this test steps past at its end.
  EXPECT_NE(set_cookie.find("Max-Age=1800"), std::string::npos);
  const std::string cookie = cookie_of(verified);

  const HttpResult files = portal.files(cookie);
  ASSERT_EQ(files.status, 200) << files.body;
  // Both files from two_file_link are listed.
  EXPECT_EQ(files.json()["files"].size(), 2u);
  Portal other_link{server_, second};
  // The same cookie sent to the second link, whether for its listing or for a download there, is
  // refused with 401.
  EXPECT_EQ(other_link.files(cookie).status, 401);
  EXPECT_EQ(server_.request("GET", "/portal/" + second + "/files/" + files_[0]["file_id"].get<std::string>(), {},
                            {{"cookie", cookie}})
                .status,
            401);
  // Sending no cookie at all is also 401.
  EXPECT_EQ(portal.files("").status, 401);
  // The cookie is no bearer token, and a bearer token opens no portal session.
  for (const char* path : {"/household/files", "/mgmt/user-profiles/me", "/workspace/workspaces"}) {
    EXPECT_EQ(server_.request("GET", path, {}, {{"cookie", cookie}}).status, 401) << path;
  }
  EXPECT_EQ(server_.request("GET", "/portal/" + first + "/files", {}, bearer_header(owner_.access_token)).status, 401);
  // Another origin's script may not read the files even holding the cookie.
  EXPECT_EQ(server_.request("GET", "/portal/" + first + "/files", {}, {{"cookie", cookie}, {"origin", "http://127.0.0.1:1"}})
                .status,
            403);
  // Thirty minutes later the session is over.
  server_.clock().advance(30min + 1s);
  EXPECT_EQ(portal.files(cookie).status, 401);
}

TEST_F(SecureLinks, FilesDownloadThroughSignedAddressesUntilDeleted) {
  Portal portal{server_, two_file_link()};
  const std::string cookie = portal.sign_in(kRecipient);
  const std::string file_id = files_[0]["file_id"];

  const HttpResult redirect = server_.request("GET", "/portal/" + portal.link_id + "/files/" + file_id, {}, {{"cookie", cookie}});
  // The portal answers a download with a 303 to a signed /content/ address instead of sending the
  // bytes.
  ASSERT_EQ(redirect.status, 303) << redirect.body;
  const std::string location = redirect.header("location");
  // rfind at position 0 checks that the location starts with /content/.
  ASSERT_EQ(location.rfind("/content/", 0), 0u) << location;
  const HttpResult downloaded = server_.request("GET", location);
  ASSERT_EQ(downloaded.status, 200);
  const HttpResult owners_link = call(server_, "GET", "/household/files/" + file_id + "/contents", owner_);
  // The owner's contents route answers with a full URL in the body; cutting off base_url leaves
  // the path that server_.request takes.
  const HttpResult owners_copy = server_.request("GET", owners_link.body.substr(server_.base_url().size()));
  EXPECT_EQ(downloaded.body, owners_copy.body);
  // The bytes match the owner's copy and the size listed for the file.
  EXPECT_EQ(downloaded.body.size(), files_[0]["size"].get<std::size_t>());

  // The owner deletes the file: it leaves the link and its download with it.
  ASSERT_EQ(call(server_, "DELETE", "/household/files/" + file_id, owner_).status, 200);
  const json left = portal.files(cookie).json()["files"];
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["file_id"], files_[1]["file_id"]);
  // A download of the deleted file is now 404, even with a valid session.
  EXPECT_EQ(server_.request("GET", "/portal/" + portal.link_id + "/files/" + file_id, {}, {{"cookie", cookie}}).status, 404);
}

TEST_F(SecureLinks, ConversationFilesLeaveTheLinkWithTheirMessageOrConversation) {
  const auto kept = conversation_with_file(server_, owner_, "kept.pdf");
  const auto deleted_message = conversation_with_file(server_, owner_, "message.pdf");
  const auto deleted_workspace = conversation_with_file(server_, owner_, "workspace.pdf");
  json entries = json::array();
  // One entry per conversation, each naming its own workspace_id.
  for (const auto& file : {kept, deleted_message, deleted_workspace}) {
    entries.push_back({{"file_id", file.file_id}, {"workspace_id", file.workspace_id}});
  }
  const HttpResult created = create_link(server_, owner_, {kRecipient}, entries);
  ASSERT_EQ(created.status, 200) << created.body;
  Portal portal{server_, created.json()["link_id"]};
  const std::string cookie = portal.sign_in(kRecipient);
  // All three are listed while their messages and conversations stand.
  ASSERT_EQ(portal.files(cookie).json()["files"].size(), 3u);

  // Deleting the message drops its file, and deleting the other conversation drops the third file.
  ASSERT_EQ(call(server_, "DELETE",
                 "/workspace/workspaces/" + deleted_message.workspace_id + "/messages/" + deleted_message.message_id, owner_)
                .status,
            200);
  ASSERT_EQ(call(server_, "DELETE", "/workspace/workspaces/" + deleted_workspace.workspace_id, owner_).status, 200);
  const json left = portal.files(cookie).json()["files"];
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["name"], "kept.pdf");
  // Its contents have not been sent yet, so it is listed without a download.
  EXPECT_EQ(left[0]["downloadable"], false);
}

TEST_F(SecureLinks, StoredConversationFilesDownloadThroughSignedAddresses) {
  // A vault file shared into a conversation is stored there at once.
  const HttpResult group = call(server_, "POST", "/workspace/workspaces", owner_, {{"name", "Shared"}});
  const std::string workspace = group.json().value("workspace_id", "");
  // vault_attachment_ids attaches the owner's first vault file by id instead of declaring an
  // upload, with empty message text.
  const HttpResult sent = call(server_, "POST", "/workspace/workspaces/" + workspace + "/messages", owner_,
                               {{"content", ""},
                                {"date_sent", "2026-12-17T10:00:00.000Z"},
                                {"vault_attachment_ids", {files_[0]["file_id"]}}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  const std::string file_id = sent.json()["attachments"][0]["file_id"];
  const HttpResult created =
      create_link(server_, owner_, {kRecipient}, {{{"file_id", file_id}, {"workspace_id", workspace}}});
  ASSERT_EQ(created.status, 200) << created.body;
  Portal portal{server_, created.json()["link_id"]};
  const std::string cookie = portal.sign_in(kRecipient);
  // Unlike a declared attachment, this one lists as downloadable right away.
  EXPECT_EQ(portal.files(cookie).json()["files"][0]["downloadable"], true);

  const HttpResult redirect = server_.request("GET", "/portal/" + portal.link_id + "/files/" + file_id, {}, {{"cookie", cookie}});
  ASSERT_EQ(redirect.status, 303) << redirect.body;
  const HttpResult downloaded = server_.request("GET", redirect.header("location"));
  const HttpResult vault_link = call(server_, "GET", "/household/files/" + files_[0]["file_id"].get<std::string>() + "/contents", owner_);
  // The conversation copy's bytes equal the vault file's, each fetched through its own signed
  // address.
  EXPECT_EQ(downloaded.body, server_.request("GET", vault_link.body.substr(server_.base_url().size())).body);
  EXPECT_EQ(downloaded.body.size(), files_[0]["size"].get<std::size_t>());
}

TEST_F(SecureLinks, PortalPagesSendTheStrictHeaders) {
  const std::string link = two_file_link();
  // Covers a real link's page, an unknown link's page, the portal's assets and the files route
  // called without a cookie.
  for (const std::string& path : std::vector<std::string>{"/portal/" + link, "/portal/0123456789abcdef0123456789abcdef", "/portal-assets/portal.js",
                                 "/portal-assets/regions.json", "/portal/" + link + "/files"}) {
    const HttpResult answer = server_.get(path);
    // Every answer limits sources to its own origin and allows nothing inline; framing, content
    // sniffing and referrers are turned off.
    EXPECT_NE(answer.header("content-security-policy").find("default-src 'self'"), std::string::npos) << path;
    EXPECT_EQ(answer.header("content-security-policy").find("unsafe-inline"), std::string::npos) << path;
    EXPECT_EQ(answer.header("x-frame-options"), "DENY") << path;
    EXPECT_EQ(answer.header("x-content-type-options"), "nosniff") << path;
    EXPECT_EQ(answer.header("referrer-policy"), "no-referrer") << path;
  }
  // The page does not tell a real link from an unknown one.
  EXPECT_EQ(server_.get("/portal/" + link).body, server_.get("/portal/0123456789abcdef0123456789abcdef").body);
}

TEST(MailAttachments, LinkingNeedsTheBearerTokenAndAnswersNoContent) {
  TestServer server(TestServerOptions{.seed_demo = true});
  const Session user = sign_in(server, kOwner);
  // Both linking routes accept a string id with a bearer token and answer 204.
  EXPECT_EQ(call(server, "POST", "/attachments/loginGmailUser", user, {{"gmailId", "someone@example.com"}}).status, 204);
  EXPECT_EQ(call(server, "POST", "/attachments/login-outlook-user", user, {{"outlookId", "abc-123"}}).status, 204);
  // A non-string id or a missing field is 400.
  EXPECT_EQ(call(server, "POST", "/attachments/loginGmailUser", user, {{"gmailId", 5}}).status, 400);
  EXPECT_EQ(call(server, "POST", "/attachments/login-outlook-user", user, json::object()).status, 400);
  // No token, or a token the server did not issue, is 401.
  EXPECT_EQ(post_json(server, "/attachments/loginGmailUser", {{"gmailId", "someone@example.com"}}).status, 401);
  EXPECT_EQ(post_json(server, "/attachments/login-outlook-user", {{"outlookId", "abc"}}, bearer_header("made-up")).status, 401);
}

}  // namespace
}  // namespace talvo::testing
