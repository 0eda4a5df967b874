// Nothing of one user can be read or changed with another user's token.
#include <gtest/gtest.h>

#include "testing/accounts.hpp"
#include "seed/demo_photo.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

// Ids of the owner's choosing for a note, a password and a vault upload; the test later sends the
// same ids from the intruder to check that such ids are scoped to whoever sends them.
constexpr const char* kOwnersClientNoteId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
constexpr const char* kOwnersClientPasswordId = "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d";
constexpr const char* kOwnersCorrelationId = "9b2f4c1e-3d5a-4e6f-8a7b-1c2d3e4f5a6b";

// Two accounts on one server: an owner holding one item of each kind and an intruder who tries to
// reach them.
class CrossUser : public ::testing::Test {
 protected:
  // The owner gets a photo, an event, a notification count of 4, a push token, a password, a note,
  // a group with a conversation file, and a household folder with a vault file, each made through
  // the ordinary routes and checked where its status matters.
  void SetUp() override {
    owner = sign_up(server, fresh_number(), "Olive", "Owner");
    intruder = sign_up(server, fresh_number(), "Ivan", "Intruder");
    // A 1x1 PNG is uploaded as the raw body with an image/png content type; success is 204 with no
    // body.
    ASSERT_EQ(server
                  .request("POST", "/mgmt/user-profiles/me/photo", seed::encode_png(1, 1, "abc"),
                           bearer_header(owner.access_token, {{"content-type", "image/png"}}))
                  .status,
              204);
    ASSERT_EQ(server
                  .post("/mgmt/user-events", {{"action", "Login"}, {"value", true}, {"date", "2026-03-01T09:00:00Z"}},
                        owner.access_token)
                  .status,
              201);
    ASSERT_EQ(server.post("/push/sync-notification-counts", {{"notification_count", 4}}, owner.access_token).status,
              200);
    ASSERT_EQ(server.post("/push/token", {{"fcmToken", "owner-device"}}, owner.access_token).status, 201);
    // Each id is taken from the server's answer rather than assumed to equal the one sent, so
    // later paths name what was actually stored.
    password_id = server
                      .post("/passwords/passwords",
                            json::array({{{"name", "Bank"}, {"password_id", kOwnersClientPasswordId}}}),
                            owner.access_token)
                      .json()[0]["password_id"];
    note_id = server.post("/notes/notes/sync", {{"note_id", kOwnersClientNoteId}}, owner.access_token).json()["note_id"];
    group_id = server.post("/workspace/workspaces", {{"name", "Olive's group"}}, owner.access_token).json()["workspace_id"];
    // A message with empty content and one attachment declared only by name and size; the answer's
    // first attachment gives the conversation file's id, and no file content is uploaded.
    file_id = server
                  .post("/workspace/workspaces/" + group_id + "/messages",
                        {{"content", ""},
                         {"date_sent", "2026-03-01T09:00:00Z"},
                         {"attachments", json::array({json{{"name", "plan.pdf"}, {"size", 10}}})}},
                        owner.access_token)
                  .json()["attachments"][0]["file_id"];
    // The folder only serves to hold the vault file.
    const std::string folder =
        server.post("/household/categories", {{"name", "Olive's"}}, owner.access_token).json()["category_id"];
    vault_file_id = server
                        .post("/household/files",
                              {{"category_id", folder},
                               {"files", json::array({json{{"name", "will.pdf"},
                                                           {"content_type", "application/pdf"},
                                                           {"size", 10},
                                                           {"correlation_id", kOwnersCorrelationId}}})}},
                              owner.access_token)
                        .json()[0]["file_id"];
    // The snapshot is taken after every setup write, so any later difference in owner_state comes
    // from the test body.
    before = owner_state();
  }

  // Everything of the owner that the endpoints show.
  json owner_state() {
    // Every read uses the owner's token, so comparing two snapshots shows any change to what the
    // owner can see; the photo is compared as the raw body bytes.
    return {
        {"profile", server.get("/mgmt/user-profiles/me", owner.access_token).json()},
        {"photo", server.get("/mgmt/user-profiles/me/photo", owner.access_token).body},
        {"events", server.get("/mgmt/user-events/" + owner.user_id, owner.access_token).json()},
        {"count", server.get("/push/sync-notification-counts", owner.access_token).json()["notification_count"]},
        {"tokens", server.get("/push/tokens", owner.access_token).json()},
        {"passwords", server.get("/passwords/passwords", owner.access_token).json()},
        {"notes", server.get("/notes/notes", owner.access_token).json()},
        {"group", server.get("/workspace/workspaces/" + group_id + "/additional-users", owner.access_token).json()},
        {"requests", server.get("/workspace/workspaces/additional-users-requests", owner.access_token).json()},
        {"files", server.get("/workspace/workspaces/" + group_id + "/files", owner.access_token).json()},
    };
  }

  TestServer server;
  Session owner;
  Session intruder;
  std::string password_id;
  std::string note_id;
  std::string group_id;
  std::string file_id;
  std::string vault_file_id;
  json before;
};

TEST_F(CrossUser, AnotherUsersTokenReachesNothingOfTheOwner) {
  struct Attempt {
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  const std::string id = owner.user_id;
  // The intruder gets a group and a folder of his own, so requests that target them fail only
  // because of the owner's item they name, not because of the target.
  const std::string own_group =
      server.post("/workspace/workspaces", {{"name", "Ivan's"}}, intruder.access_token).json()["workspace_id"];
  const std::string own_folder =
      server.post("/household/categories", {{"name", "Ivan's"}}, intruder.access_token).json()["category_id"];
  // Two routes to the same conversation file: the workspace route and the file-storage route.
  const std::string file = "/workspace/workspaces/" + group_id + "/files/" + file_id;
  const std::string stored = "/workspace-files/workspaces/" + group_id + "/files/" + file_id;
  // Builds a message body with one id in the named attachment field; e.g.
  // shared("note_attachment_ids", "n1") gives
  // {"content":"","date_sent":"2026-03-01T09:00:00Z","note_attachment_ids":["n1"]}.
  const auto shared = [&](const char* field, const std::string& item) {
    return R"({"content":"","date_sent":"2026-03-01T09:00:00Z",")" + std::string(field) + R"(":[")" + item + "\"]}";
  };
  // Most of the owner's items answer 404, as unknown ones would; the owner's events and vault
  // files answer 403; the routes that act only on the caller answer 200 or 201 and must change the
  // intruder alone.
  const Attempt attempts[] = {
      {"GET", "/mgmt/user-profiles/" + id + "/photo", "", 404},
      {"GET", "/mgmt/user-events/" + id, "", 403},
      {"GET", "/mgmt/user-events/" + id + "?action=Login&limit=1", "", 403},
      {"DELETE", "/push/tokens/owner-device", "", 404},
      // The own-resource routes act on the caller only, whatever the body names.
      {"PUT", "/mgmt/user-profiles/me/push_notifications", R"({"muted":true,"user_id":")" + id + "\"}", 200},
      {"POST", "/push/sync-notification-counts", R"({"notification_count":9,"user_id":")" + id + "\"}", 200},
      {"POST", "/mgmt/user-events", R"({"action":"Login","date":"2026-03-02T09:00:00Z","user_id":")" + id + "\"}", 201},
      {"PUT", "/mgmt/user-profiles/me/agreeOnTerms/2", "", 200},
      // Another user's password or note answers as an unknown id does.
      {"GET", "/passwords/passwords/" + password_id, "", 404},
      {"PUT", "/passwords/passwords/" + password_id, R"({"data":{"name":"Taken"}})", 404},
      {"DELETE", "/passwords/passwords/" + password_id, "", 404},
      {"GET", "/notes/notes/" + note_id, "", 404},
      {"PUT", "/notes/notes/" + note_id + "/name", R"({"name":"Taken"})", 404},
      {"PUT", "/notes/notes/" + note_id + "/content", R"({"content":"[]"})", 404},
      {"DELETE", "/notes/notes/" + note_id, "", 404},
      {"POST", "/notes/notes/sync", R"({"content":"[]","note_id":")" + note_id + "\"}", 404},
      // Client-made ids belong to their sender: the owner's makes a note of the intruder's own.
      {"POST", "/notes/notes/sync", R"({"content":"[]","note_id":")" + std::string(kOwnersClientNoteId) + "\"}", 200},
      {"POST", "/passwords/passwords", R"([{"name":"Copy","password_id":")" + password_id + "\"}]", 200},
      {"POST", "/passwords/passwords",
       R"([{"name":"Copy","password_id":")" + std::string(kOwnersClientPasswordId) + "\"}]", 200},
      // Another user's group answers as an unknown one, for its membership too.
      {"POST", "/workspace/workspaces/" + group_id + "/additional-users", "[\"" + intruder.user_id + "\"]", 404},
      {"DELETE", "/workspace/workspaces/" + group_id + "/additional-users/me", "", 404},
      {"DELETE", "/workspace/workspaces/" + group_id + "/additional-users/" + id, "", 404},
      {"POST", "/workspace/workspaces/" + group_id + "/additional-users-requests/" + intruder.user_id, "", 404},
      {"DELETE", "/workspace/workspaces/" + group_id + "/additional-users-requests/" + intruder.user_id, "", 404},
      {"DELETE", "/workspace/workspaces/" + group_id, "", 404},
      // Another user's conversation files answer as unknown ones, and cannot be shared or saved.
      {"GET", "/workspace/workspaces/" + group_id + "/files", "", 404},
      {"PUT", file + "/initiate", "", 404},
      {"PUT", file + "/metadata", R"({"name":"Taken"})", 404},
      {"DELETE", file, "", 404},
      {"GET", file + "/contents", "", 404},
      {"GET", file + "/thumbnails/lg", "", 404},
      {"POST", stored + "/contents/", "", 404},
      {"PUT", stored + "/complete/", "", 404},
      {"GET", stored + "/contents/", "", 404},
      // Another user's vault file is refused as theirs.
      {"GET", "/vault-files/files/" + vault_file_id + "/contents/", "", 403},
      {"PUT", "/vault-files/files/" + vault_file_id + "/complete", "", 403},
      {"POST", "/household/files/from-workspace/" + group_id + "/files",
       R"({"category_id":")" + own_folder + R"(","file_ids":[")" + file_id + "\"]}", 404},
      {"POST", "/workspace/workspaces/" + own_group + "/messages", shared("workspace_attachment_ids", file_id), 404},
      {"POST", "/workspace/workspaces/" + own_group + "/messages", shared("note_attachment_ids", note_id), 404},
      {"POST", "/workspace/workspaces/" + own_group + "/messages", shared("password_attachment_ids", password_id), 404},
      {"POST", "/passwords/passwords/onboard", "", 200},
      {"POST", "/notes/notes/onboard", "", 200},
  };
  // Every attempt carries the intruder's token and a JSON content type.
  for (const Attempt& attempt : attempts) {
    const HttpResult answer =
        server.request(attempt.method, attempt.path, attempt.body, bearer_header(intruder.access_token, with_json()));
    EXPECT_EQ(answer.status, attempt.status) << attempt.method << ' ' << attempt.path << ": " << answer.body;
    // A 404 for the owner's password or note must match the unknown-id answer byte for byte, so
    // the error body cannot reveal that the item exists; rows that name the id only in the body
    // are not compared this way.
    if (answer.status == 404 && attempt.path.find(password_id) != std::string::npos) {
      EXPECT_EQ(answer.body, server.get("/passwords/passwords/no-such-entry", intruder.access_token).body);
    }
    if (answer.status == 404 && attempt.path.find(note_id) != std::string::npos) {
      EXPECT_EQ(answer.body, server.get("/notes/notes/no-such-note", intruder.access_token).body);
    }
  }
  // The own-resource writes above changed the intruder's account, which still answers as his own.
  EXPECT_EQ(server.get("/mgmt/user-profiles/me", intruder.access_token).json()["user_id"], intruder.user_id);
  // None of the attempts, including the 200 and 201 ones, changed anything the owner can see.
  EXPECT_EQ(owner_state(), before);
}

TEST_F(CrossUser, DeletingOneAccountLeavesTheOtherWhole) {
  // Deleting the intruder's account must not touch the owner's data, including the owner's group
  // and files.
  ASSERT_EQ(server.del("/mgmt/user-profiles/me", intruder.access_token).status, 204);
  EXPECT_EQ(owner_state(), before);
}

// The grant comes from a fresh number in the sign-up flow, not from either account.
TEST_F(CrossUser, ASignUpGrantCannotCreateAnotherNumbersAccountOrReachProfiles) {
  const std::string pending = fresh_number();
  const Session grant = session_from(
      post_json(server, "/auth/oauth/token", sms_grant(pending, request_code(server, pending, true)), kSignupFlow));
  // The mobile number is the owner's, read from the setup snapshot, so sign-up with this grant
  // would claim a number other than the one the grant was issued for; it must get 400.
  const json account = {{"first_name", "Mal"},
                        {"last_name", "Lory"},
                        {"company_name", ""},
                        {"mobile_number", before["profile"]["mobile_number"]},
                        {"email_address", ""}};
  const HttpResult answer = post_json(server, "/auth/signup", account, bearer_header(grant.access_token, kSignupFlow));
  EXPECT_EQ(answer.status, 400);
  // A sign-up grant is not a session: reading another user's photo with it gets 401.
  EXPECT_EQ(server.get("/mgmt/user-profiles/" + owner.user_id + "/photo", grant.access_token).status, 401);
  EXPECT_EQ(owner_state(), before);
}

}  // namespace
}  // namespace talvo::testing
