// Connections and invitations over real HTTP and hub connections: the life cycle of an invitation
// with its pending conversation on both sides, who is told what, the support connection, photo
// access, the hourly limits and what a third person can do (nothing).
#include <gtest/gtest.h>

#include <fstream>

#include "seed/demo_photo.hpp"
#include "testing/accounts.hpp"
#include "testing/refusals.hpp"
#include "testing/support.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

// The support account's number. The tests expect every account to be connected to it and expect it
// never to be invitable or usable for sign-in.
constexpr const char* kSupportNumber = "+12015550190";

// gtest builds a new fixture for each test, with its own TestServer and three freshly signed-up
// accounts.
class Invitations : public ::testing::Test {
 protected:
  void SetUp() override {
    alice = sign_up(server, fresh_number(), "Alice", "Archer");
    bob = sign_up(server, fresh_number(), "Bob", "Baker");
    carol = sign_up(server, fresh_number(), "Carol", "Cole");
  }

  // SetUp does not keep the numbers, so they are read back from each account's own profile.
  static std::string number_of(TestServer& server, const Session& session) {
    return server.get("/mgmt/user-profiles/me", session.access_token).json()["mobile_number"];
  }

  // The fields in names go into the body first and mobile_number is set last, so a number given in
  // names is overridden.
  HttpResult invite(const Session& from, const std::string& number, const json& names = json::object()) {
    json body = names;
    body["mobile_number"] = number;
    return server.post("/mgmt/v2/invitations/mobile-number", body, from.access_token);
  }

  // Invites a member and answers the invitation id.
  std::int64_t invite_member(const Session& from, const Session& to) {
    const HttpResult answer = invite(from, number_of(server, to), {{"first_name", "Pal"}});
    EXPECT_EQ(answer.status, 200) << answer.body;
    // On failure the EXPECT is recorded and 0 is returned rather than ending the test.
    return answer.json().value("invitation_id", std::int64_t{0});
  }

  json invitations(const Session& session) { return server.get("/mgmt/invitations", session.access_token).json(); }
  json connections(const Session& session) { return server.get("/mgmt/connections", session.access_token).json(); }

  // Workspace fields are compared as JSON against a string, so ids are matched in their string
  // form. Null means the session sees no such workspace.
  json workspace_where(const Session& session, const char* field, const std::string& value) {
    for (const json& workspace : server.get("/workspace/workspaces", session.access_token).json()) {
      if (workspace[field] == value) return workspace;
    }
    return nullptr;
  }
  json pending_workspace(const Session& session, std::int64_t invitation_id) {
    return workspace_where(session, "invitation_id", std::to_string(invitation_id));
  }

  HttpResult respond(const Session& who, std::int64_t id, const char* decision) {
    return server.put("/mgmt/v2/invitations/" + std::to_string(id), {{"decision", decision}}, who.access_token);
  }
  HttpResult resend(const Session& who, std::int64_t id) {
    return server.put("/mgmt/invitations/" + std::to_string(id) + "/resend", json::object(), who.access_token);
  }
  HttpResult revoke(const Session& who, std::int64_t id) {
    return server.del("/mgmt/invitations/" + std::to_string(id), who.access_token);
  }

  // The connection of `session` with `other`, or null.
  json connection_with(const Session& session, const Session& other) {
    for (const json& connection : connections(session)) {
      if (connection["user_id"] == other.user_id) return connection;
    }
    return nullptr;
  }

  // Keeps only lines for the number that carry text, which marks invitations; sign-in code lines
  // have none. A line that does not parse becomes a discarded value and is skipped rather than
  // throwing.
  std::vector<json> texts_to(const std::string& number) {
    std::vector<json> out;
    std::ifstream file(server.sms_outbox());
    std::string line;
    while (std::getline(file, line)) {
      const json entry = json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("mobile_number", "") == number && entry.contains("text")) out.push_back(entry);
    }
    return out;
  }

  // Something only `session` is told of, published after what came before: it must be the first
  // invocation that session's hub sees, so nothing else reached it.
  void expect_told_nothing(HubClient& hub, const Session& session) {
    // The marker must be the first unread invocation on the hub. The hub therefore has to be
    // opened before the events in question and must not have been read past them.
    ASSERT_EQ(server.post("/workspace/workspaces", {{"name", "Marker"}}, session.access_token).status, 200);
    const auto first = next_invocation(hub);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["target"], "new-workspace");
  }

  // Sessions end within the hour too: Alice signs in again.
  void later_by_an_hour() {
    const std::string number = number_of(server, alice);
    // 61 minutes puts the earlier sends past the hourly limits. Only Alice is signed in again, so
    // tests that call this use only Alice afterwards.
    server.clock().advance(std::chrono::minutes(61));
    alice = sign_in(server, number);
  }

  TestServer server;
  Session alice, bob, carol;
};

TEST_F(Invitations, AcceptedTheInvitationBecomesAConnectionWithItsConversationOnBothSides) {
  auto alice_hub = open_hub(server, alice);
  auto bob_hub = open_hub(server, bob);
  auto carol_hub = open_hub(server, carol);

  // Bob is a member, so the answer names him as to_user_id at once.
  const HttpResult sent = invite(alice, number_of(server, bob), {{"first_name", "Bobby"}, {"last_name", "B"}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  const std::int64_t id = sent.json()["invitation_id"];
  EXPECT_EQ(sent.json()["to_user_id"], bob.user_id);
  EXPECT_EQ(sent.json()["from_user_id"], alice.user_id);

  // Each side's event names the other party in user: Bob on Alice's hub, Alice on Bob's.
  const auto told_alice = next_event(*alice_hub, "new-invitation-sent");
  ASSERT_TRUE(told_alice);
  EXPECT_EQ((*told_alice)["from_user_id"], alice.user_id);
  EXPECT_EQ((*told_alice)["user"]["user_id"], bob.user_id);
  const auto told_bob = next_event(*bob_hub, "new-invitation-sent");
  ASSERT_TRUE(told_bob);
  EXPECT_EQ((*told_bob)["to_user_id"], bob.user_id);
  EXPECT_EQ((*told_bob)["from_user"]["first_name"], "Alice");
  EXPECT_EQ((*told_bob)["user"]["user_id"], alice.user_id);

  // Pending: in Alice's sent and Bob's received, and a pending conversation for both.
  ASSERT_EQ(invitations(alice)["sent"].size(), 1u);
  EXPECT_EQ(invitations(alice)["sent"][0]["invitation_id"], id);
  EXPECT_EQ(invitations(alice)["sent"][0]["mobile_number"], number_of(server, bob));
  EXPECT_TRUE(invitations(alice)["received"].empty());
  ASSERT_EQ(invitations(bob)["received"].size(), 1u);
  EXPECT_EQ(invitations(bob)["received"][0]["user"]["first_name"], "Alice");
  // One workspace serves both sides: Bob's pending conversation has Alice's workspace_id, and it
  // has no connection_id yet.
  const json pending = pending_workspace(alice, id);
  ASSERT_TRUE(pending.is_object());
  EXPECT_EQ(pending["is_direct"], true);
  EXPECT_TRUE(pending["connection_id"].is_null());
  EXPECT_EQ(pending["primary_user"]["user_id"], alice.user_id);
  EXPECT_EQ(pending_workspace(bob, id)["workspace_id"], pending["workspace_id"]);
  EXPECT_TRUE(connection_with(alice, bob).is_null());

  // Accepting answers the new connection's integer id. The events, both connection lists and the
  // workspace must then agree on that id.
  const HttpResult accepted = respond(bob, id, "Accepted");
  ASSERT_EQ(accepted.status, 200) << accepted.body;
  const json connection_id = accepted.json()["connection_id"];
  ASSERT_TRUE(connection_id.is_number_integer());
  // Both parties get the same payload; its user_id is the inviter even on the receiver's hub.
  for (HubClient* hub : {alice_hub.get(), bob_hub.get()}) {
    const auto event = next_event(*hub, "new-invitation-accepted");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["invitation_id"], id);
    EXPECT_EQ((*event)["user_id"], alice.user_id) << "the inviter";
    EXPECT_EQ((*event)["to_user"]["first_name"], "Bob");
  }

  // Connected: both lists name the other, the pending conversation is the connection's now.
  for (const auto& [viewer, other] : {std::pair{&alice, &bob}, std::pair{&bob, &alice}}) {
    const json connection = connection_with(*viewer, *other);
    ASSERT_TRUE(connection.is_object());
    EXPECT_EQ(connection["connection_id"], connection_id);
    EXPECT_FALSE(connection["date_created"].get<std::string>().empty());
    // The conversation found by the connection id is the pending one, kept with the same
    // workspace_id and with its invitation_id cleared.
    const json direct = workspace_where(*viewer, "connection_id", std::to_string(connection_id.get<std::int64_t>()));
    ASSERT_TRUE(direct.is_object());
    EXPECT_EQ(direct["workspace_id"], pending["workspace_id"]);
    EXPECT_TRUE(direct["invitation_id"].is_null());
    EXPECT_TRUE(invitations(*viewer)["sent"].empty());
    EXPECT_TRUE(invitations(*viewer)["received"].empty());
  }
  // Carol's hub was open throughout, so any of these events reaching her would arrive before the
  // marker.
  expect_told_nothing(*carol_hub, carol);

  // Now connected: a new invitation either way is refused.
  EXPECT_EQ(invite(alice, number_of(server, bob)).json()["code"], "already-connected");
  // The user_id form of invitation is refused like the number form, here in the opposite
  // direction.
  EXPECT_EQ(server.post("/mgmt/v2/invitations", {{"method", "user_id"}, {"user_id", alice.user_id}}, bob.access_token)
                .json()["code"],
            "already-connected");
}

TEST_F(Invitations, RejectedOrRevokedTheInvitationAndItsConversationAreGoneForBoth) {
  struct Ending {
    const char* what;
    bool by_receiver;
  };
  // Both endings run on one fixture. The second round starts after the first ended, with new hubs,
  // so no event from the first round is read.
  for (const Ending ending : {Ending{"rejected", true}, Ending{"revoked", false}}) {
    SCOPED_TRACE(ending.what);
    auto alice_hub = open_hub(server, alice);
    auto bob_hub = open_hub(server, bob);
    const std::int64_t id = invite_member(alice, bob);
    ASSERT_TRUE(pending_workspace(bob, id).is_object());
    ASSERT_TRUE(next_event(*alice_hub, "new-invitation-sent"));
    ASSERT_TRUE(next_event(*bob_hub, "new-invitation-sent"));

    // Rejecting is the receiver's act and revoking the sender's. Only rejecting adds the declined
    // event, but both remove the invitation on both hubs.
    const HttpResult ended = ending.by_receiver ? respond(bob, id, "Rejected") : revoke(alice, id);
    ASSERT_EQ(ended.status, 200) << ended.body;
    if (ending.by_receiver) {
      for (HubClient* hub : {alice_hub.get(), bob_hub.get()}) {
        const auto declined = next_event(*hub, "new-invitation-declined");
        ASSERT_TRUE(declined);
        // The declined payload is the bare invitation id as a string, while the removal events
        // wrap the id in an object.
        EXPECT_EQ(*declined, std::to_string(id));
      }
    }
    const auto sent_removed = next_event(*alice_hub, "sent-invitation-removed");
    ASSERT_TRUE(sent_removed);
    EXPECT_EQ(*sent_removed, (json{{"invitation_id", std::to_string(id)}}));
    const auto removed = next_event(*bob_hub, "invitation-removed");
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, (json{{"invitation_id", std::to_string(id)}}));

    for (const Session* who : {&alice, &bob}) {
      EXPECT_TRUE(pending_workspace(*who, id).is_null());
      EXPECT_TRUE(invitations(*who)["sent"].empty());
      EXPECT_TRUE(invitations(*who)["received"].empty());
    }
    EXPECT_TRUE(connection_with(alice, bob).is_null());
    // Once ended, the invitation answers 404, not a conflict.
    EXPECT_EQ(respond(bob, id, "Accepted").status, 404) << "an ended invitation is gone";
  }
}

// An invitation to a number without an account is texted, resent, and then claimed when the number
// signs up.
TEST_F(Invitations, ResentTheInvitationStaysPendingAndIsTextedAgainToANumberWithoutAccount) {
  const std::string number = fresh_number();
  auto alice_hub = open_hub(server, alice);
  const HttpResult sent = invite(alice, number, {{"first_name", "Dana"}, {"last_name", "Doe"}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  const std::int64_t id = sent.json()["invitation_id"];
  // With no account behind the number there is no to_user_id, and user echoes the names and number
  // that were given.
  EXPECT_FALSE(sent.json().contains("to_user_id"));
  EXPECT_EQ(sent.json()["user"]["first_name"], "Dana");
  EXPECT_EQ(sent.json()["user"]["mobile_number"], number);

  // Texted like a code, with the invitation text and both links but no code.
  std::vector<json> texts = texts_to(number);
  ASSERT_EQ(texts.size(), 1u);
  const std::string text = texts[0]["text"];
  EXPECT_NE(text.find("Alice Archer"), std::string::npos) << text;
  EXPECT_NE(text.find("I'm inviting you to install TALVO."), std::string::npos) << text;
  EXPECT_NE(text.find("https://www.example.com/talvo/ios"), std::string::npos) << text;
  EXPECT_NE(text.find("https://www.example.com/talvo/android"), std::string::npos) << text;
  // The missing code field keeps readers of sign-in codes from taking the invitation for one.
  EXPECT_FALSE(texts[0].contains("code"));
  EXPECT_EQ(texts[0]["invitation_id"], id);

  // The pending conversation has only the sender until the number has an account.
  const json pending = pending_workspace(alice, id);
  ASSERT_TRUE(pending.is_object());
  // Until the number has an account, the pending conversation counts only the sender.
  EXPECT_EQ(pending["member_count"], 1);

  const HttpResult resent = resend(alice, id);
  ASSERT_EQ(resent.status, 200) << resent.body;
  EXPECT_EQ(resent.json()["invitation_id"], id);
  // A resend texts again under the same invitation id and leaves one pending invitation in the
  // same workspace.
  EXPECT_EQ(texts_to(number).size(), 2u);
  // Alice's hub was open before the invitation, so the event from the first send is read before
  // the resend's.
  ASSERT_TRUE(next_event(*alice_hub, "new-invitation-sent"));
  const auto told = next_event(*alice_hub, "new-invitation-resent");
  ASSERT_TRUE(told);
  EXPECT_EQ((*told)["invitation_id"], id);
  EXPECT_EQ(invitations(alice)["sent"].size(), 1u);
  EXPECT_EQ(pending_workspace(alice, id)["workspace_id"], pending["workspace_id"]);

  // The number signs up: the invitation is the new account's, with its pending conversation. A
  // code texted to the number after the invitation still signs it in.
  const Session dana = sign_up(server, number, "Dana", "Doe");
  ASSERT_FALSE(dana.user_id.empty());
  const json received = invitations(dana)["received"];
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]["invitation_id"], id);
  EXPECT_EQ(received[0]["to_user_id"], dana.user_id);
  EXPECT_EQ(received[0]["user"]["user_id"], alice.user_id);
  EXPECT_EQ(pending_workspace(dana, id)["workspace_id"], pending["workspace_id"]);
  // Claiming by sign-up is announced to the sender as a resent event, now carrying Dana's user id.
  const auto claimed = next_event(*alice_hub, "new-invitation-resent");
  ASSERT_TRUE(claimed);
  EXPECT_EQ((*claimed)["to_user_id"], dana.user_id);
  EXPECT_EQ(invitations(alice)["sent"][0]["user"]["user_id"], dana.user_id);

  ASSERT_EQ(respond(dana, id, "Accepted").status, 200);
  EXPECT_TRUE(connection_with(alice, dana).is_object());
  // Accepting adds Dana to that same workspace, so it now counts two members.
  EXPECT_EQ(workspace_where(dana, "workspace_id", pending["workspace_id"])["member_count"], 2);
}

// Every refusal in the table is made by Alice. Her sent list still holding two afterwards shows
// none of them created an invitation.
TEST_F(Invitations, DuplicatesSelfInvitationsAndBadInputAreRefusedWithoutAnInvitation) {
  const std::string stranger = fresh_number();
  ASSERT_EQ(invite(alice, stranger).status, 200);
  ASSERT_EQ(invite_member(alice, bob) > 0, true);
  // A first name of 101 characters is refused.
  const std::string long_name(101, 'x');
  // 409 duplicate-invitation or already-connected answers an existing tie. 400 answers bad
  // numbers, bad bodies and self-invitations. 404 answers an unknown user and invitation or
  // connection ids that are not numbers, overflow or are negative. The support number counts as
  // already connected because every account has that connection.
  const std::vector<Refusal> refusals = {
      {"POST", "/mgmt/v2/invitations/mobile-number", json{{"mobile_number", stranger}}.dump(), 409, "duplicate-invitation"},
      {"POST", "/mgmt/v2/invitations/mobile-number", json{{"mobile_number", number_of(server, bob)}}.dump(), 409,
       "duplicate-invitation"},
      {"POST", "/mgmt/v2/invitations", json{{"method", "user_id"}, {"user_id", bob.user_id}}.dump(), 409,
       "duplicate-invitation"},
      {"POST", "/mgmt/v2/invitations/mobile-number", json{{"mobile_number", number_of(server, alice)}}.dump(), 400,
       "invalid-request"},
      {"POST", "/mgmt/v2/invitations/mobile-number", json{{"mobile_number", kSupportNumber}}.dump(), 409,
       "already-connected"},
      {"POST", "/mgmt/v2/invitations/mobile-number", R"({"mobile_number":"+15555555555"})", 400, "invalid-request"},
      {"POST", "/mgmt/v2/invitations/mobile-number", R"({"mobile_number":"2015550123"})", 400, "invalid-request"},
      {"POST", "/mgmt/v2/invitations/mobile-number", R"({"mobile_number":"+1 201 555 0123"})", 400, "invalid-request"},
      {"POST", "/mgmt/v2/invitations/mobile-number", R"({"mobile_number":12015550123})", 400, "invalid-request"},
      {"POST", "/mgmt/v2/invitations/mobile-number", R"({})", 400, "invalid-request"},
      {"POST", "/mgmt/v2/invitations/mobile-number", R"([])", 400, "invalid-request"},
      {"POST", "/mgmt/v2/invitations/mobile-number",
       json{{"mobile_number", fresh_number()}, {"first_name", long_name}}.dump(), 400, "invalid-request"},
      {"POST", "/mgmt/v2/invitations/mobile-number", json{{"mobile_number", fresh_number()}, {"last_name", 7}}.dump(),
       400, "invalid-request"},
      {"POST", "/mgmt/v2/invitations", json{{"method", "mobile_number"}, {"user_id", carol.user_id}}.dump(), 400,
       "invalid-request"},
      {"POST", "/mgmt/v2/invitations", json{{"method", "user_id"}, {"user_id", "nobody"}}.dump(), 404, "not-found"},
      {"POST", "/mgmt/v2/invitations", json{{"method", "user_id"}, {"user_id", alice.user_id}}.dump(), 400,
       "invalid-request"},
      {"PUT", "/mgmt/v2/invitations/abc", R"({"decision":"Accepted"})", 404, "not-found"},
      {"PUT", "/mgmt/v2/invitations/99999999999999999999", R"({"decision":"Accepted"})", 404, "not-found"},
      {"DELETE", "/mgmt/connections/-1", "", 404, "not-found"},
  };
  expect_refusals(server, alice.access_token, refusals);
  EXPECT_EQ(invitations(alice)["sent"].size(), 2u);

  // Bob inviting Alice back while hers is pending is a duplicate too; a bad decision changes nothing.
  EXPECT_EQ(invite(bob, number_of(server, alice)).json()["code"], "duplicate-invitation");
  // Bob's only received invitation is Alice's, which is still pending.
  const std::int64_t id = invitations(bob)["received"][0]["invitation_id"];
  EXPECT_EQ(respond(bob, id, "Maybe").status, 400);
  // A body without a decision is refused like an unknown decision, and neither one answers the
  // invitation.
  EXPECT_EQ(server.put("/mgmt/v2/invitations/" + std::to_string(id), json::object(), bob.access_token).status, 400);
  EXPECT_EQ(invitations(bob)["received"].size(), 1u);

  // Names and numbers are stored as given, markup included.
  const std::string markup = "<img src=x onerror=alert(1)>";
  // This is Carol's first invitation, so index 0 of her sent list below is this one.
  const HttpResult odd = invite(carol, fresh_number(), {{"first_name", markup}, {"last_name", "O'Neil & Sons"}});
  ASSERT_EQ(odd.status, 200);
  EXPECT_EQ(invitations(carol)["sent"][0]["user"]["first_name"], markup);
  EXPECT_EQ(invitations(carol)["sent"][0]["user"]["last_name"], "O'Neil & Sons");
}

// A newly signed-up account starts with exactly one connection, to support with role_id 3, and a
// direct conversation for it.
TEST_F(Invitations, EveryAccountIsConnectedToSupportWithADirectConversation) {
  const Session fresh = sign_up(server, fresh_number(), "Nia", "New");
  const json list = connections(fresh);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["role_id"], 3);
  EXPECT_EQ(list[0]["first_name"], "TALVO");
  EXPECT_EQ(list[0]["last_name"], "Support");
  EXPECT_EQ(list[0]["mobile_number"], kSupportNumber);
  const json direct =
      workspace_where(fresh, "connection_id", std::to_string(list[0]["connection_id"].get<std::int64_t>()));
  ASSERT_TRUE(direct.is_object());
  EXPECT_EQ(direct["is_direct"], true);
  EXPECT_EQ(direct["primary_user"]["role_id"], 3);
  EXPECT_EQ(direct["avatar_info"]["user_id"], list[0]["user_id"]);

  // It stays: it cannot be removed, and nobody signs in with its number.
  const std::string support_connection = std::to_string(list[0]["connection_id"].get<std::int64_t>());
  // The support connection cannot be removed by its party: the answer is 403 and the list still
  // holds it.
  EXPECT_EQ(server.del("/mgmt/connections/" + support_connection, fresh.access_token).status, 403);
  EXPECT_EQ(connections(fresh).size(), 1u);
  // A sign-in code request for the support number is refused and texts nothing.
  EXPECT_EQ(server.get(std::string("/auth/mobile-verification-code/") + kSupportNumber).status, 403);
  EXPECT_TRUE(server.last_code_for(kSupportNumber).empty());

  // Accounts that existed before a restart keep theirs, once.
  server.restart();
  // After a restart, existing accounts do not get the support connection a second time.
  EXPECT_EQ(connections(fresh).size(), 1u);
}

// Bob removes a connection that Alice's invitation created, so either party may remove it.
TEST_F(Invitations, RemovingAConnectionRemovesItsConversationForBothAndTellsOnlyThem) {
  const std::int64_t id = invite_member(alice, bob);
  const json connection_id = respond(bob, id, "Accepted").json()["connection_id"];
  const std::string workspace_id =
      workspace_where(alice, "connection_id", std::to_string(connection_id.get<std::int64_t>()))["workspace_id"];
  // The hubs are opened after the connection exists, so the first events read are the removal's.
  auto alice_hub = open_hub(server, alice);
  auto bob_hub = open_hub(server, bob);
  auto carol_hub = open_hub(server, carol);

  // dump writes the JSON integer id as its decimal text for the path.
  const HttpResult removed = server.del("/mgmt/connections/" + connection_id.dump(), bob.access_token);
  ASSERT_EQ(removed.status, 200) << removed.body;
  for (HubClient* hub : {alice_hub.get(), bob_hub.get()}) {
    const auto event = next_event(*hub, "connection-removed");
    ASSERT_TRUE(event);
    EXPECT_EQ(*event, (json{{"connection_id", connection_id}}));
    const auto gone = next_event(*hub, "removed-from-workspace");
    ASSERT_TRUE(gone);
    EXPECT_EQ(*gone, (json{{"workspace_id", workspace_id}}));
  }
  expect_told_nothing(*carol_hub, carol);
  for (const Session* who : {&alice, &bob}) {
    EXPECT_TRUE(workspace_where(*who, "workspace_id", workspace_id).is_null());
    EXPECT_EQ(connections(*who).size(), 1u) << "only support is left";
  }
  // The connection is already gone for both, so Alice's attempt finds nothing.
  EXPECT_EQ(server.del("/mgmt/connections/" + connection_id.dump(), alice.access_token).status, 404);
}

// When his account is deleted, Bob has an accepted connection with Alice and a pending invitation
// from Carol.
TEST_F(Invitations, ADeletedAccountTakesItsConnectionsAndInvitationsWithIt) {
  const json connection_id = respond(bob, invite_member(alice, bob), "Accepted").json()["connection_id"];
  const std::int64_t to_bob = invite_member(carol, bob);
  auto alice_hub = open_hub(server, alice);
  auto carol_hub = open_hub(server, carol);
  // Deletion answers 204. Alice and Carol learn of it through the same events a removed connection
  // and a revoked invitation send.
  ASSERT_EQ(server.del("/mgmt/user-profiles/me", bob.access_token).status, 204);

  const auto removed = next_event(*alice_hub, "connection-removed");
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)["connection_id"], connection_id);
  ASSERT_TRUE(next_event(*carol_hub, "sent-invitation-removed"));
  EXPECT_TRUE(workspace_where(alice, "connection_id", std::to_string(connection_id.get<std::int64_t>())).is_null());
  EXPECT_TRUE(pending_workspace(carol, to_bob).is_null());
  EXPECT_TRUE(invitations(carol)["sent"].empty());
}

// Who may fetch Alice's photo follows their tie to her. A stranger gets 404, while the other party
// of an invitation and a connection get the bytes.
TEST_F(Invitations, PhotosAreSeenByConnectionsMembersAndInviteesOnly) {
  // A real 1x1 PNG, so the upload passes the signature check and the bytes can be compared on the
  // way back.
  const std::string png = seed::encode_png(1, 1, "abc");
  ASSERT_EQ(server
                .request("POST", "/mgmt/user-profiles/me/photo", png,
                         bearer_header(alice.access_token, {{"content-type", "image/png"}}))
                .status,
            204);
  const Session dave = sign_up(server, fresh_number(), "Dave", "Dunn");
  const std::string photo = "/mgmt/user-profiles/" + alice.user_id + "/photo";
  EXPECT_EQ(server.get(photo, bob.access_token).status, 404) << "a stranger";

  const std::int64_t id = invite_member(alice, bob);
  // A pending invitation is already enough.
  EXPECT_EQ(server.get(photo, bob.access_token).status, 200) << "the other party of an invitation";
  ASSERT_EQ(respond(bob, id, "Accepted").status, 200);
  const HttpResult seen = server.get(photo, bob.access_token);
  EXPECT_EQ(seen.status, 200) << "a connection";
  EXPECT_EQ(seen.body, png);

  EXPECT_EQ(server.get(photo, carol.access_token).status, 404);
  EXPECT_EQ(server.get(photo, dave.access_token).status, 404);
  EXPECT_EQ(server.get("/mgmt/user-profiles/" + bob.user_id + "/photo", carol.access_token).status, 404)
      << "no photo and no right to it answer alike";
}

// Lookups and invitations share the budget, numbers already counted cost nothing, and each sender
// has a budget of their own.
TEST_F(Invitations, NewNumbersAreLimitedPerHourAndLookupsShareTheBudget) {
  // Ten lookups and ten invitations of other numbers spend the budget of twenty.
  std::vector<std::string> looked_up;
  for (int i = 0; i < 10; ++i) {
    looked_up.push_back(fresh_number());
    ASSERT_EQ(server.get("/mgmt/user-profiles/mobile_number/" + looked_up.back(), alice.access_token).status, 200);
  }
  for (int i = 0; i < 10; ++i) ASSERT_EQ(invite(alice, fresh_number()).status, 200) << i;
  // The twenty-first new number is refused with 429: too-many-invitations when invited,
  // too-many-lookups when looked up.
  const HttpResult refused = invite(alice, fresh_number());
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json()["code"], "too-many-invitations");
  EXPECT_EQ(refused.json()["message"], "You have sent too many invitations. Please try again in an hour.");
  const HttpResult lookup = server.get("/mgmt/user-profiles/mobile_number/" + fresh_number(), alice.access_token);
  EXPECT_EQ(lookup.status, 429);
  EXPECT_EQ(lookup.json()["code"], "too-many-lookups");

  // A number already counted is not new: looked up, then invited.
  EXPECT_EQ(invite(alice, looked_up[0]).status, 200);
  EXPECT_EQ(server.get("/mgmt/user-profiles/mobile_number/" + looked_up[1], alice.access_token).status, 200);
  EXPECT_EQ(invite(bob, fresh_number()).status, 200) << "the budget is the sender's";

  // Alice signs in again an hour on, and her budget is whole again.
  later_by_an_hour();
  EXPECT_EQ(invite(alice, fresh_number()).status, 200) << "an hour later";
}

// Texts to one number are limited per hour to the first send plus three resends. They are counted
// by number, so revoking and inviting again does not start over.
TEST_F(Invitations, ResendsAreLimitedPerHourAndRevokingDoesNotResetThem) {
  const std::string number = fresh_number();
  std::int64_t id = invite(alice, number).json()["invitation_id"];
  for (int i = 0; i < 3; ++i) ASSERT_EQ(resend(alice, id).status, 200) << i;
  const HttpResult refused = resend(alice, id);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.json()["code"], "too-many-resends");
  EXPECT_EQ(refused.json()["message"], "This invitation was sent recently. Please try again later.");
  // 1 send + 3 resends = 4 texts; the refused resend adds none.
  EXPECT_EQ(texts_to(number).size(), 4u);

  ASSERT_EQ(revoke(alice, id).status, 200);
  // The new invitation is refused because that number's sends are still counted, and it texts
  // nothing.
  EXPECT_EQ(invite(alice, number).status, 429) << "the same number again within the hour";
  EXPECT_EQ(texts_to(number).size(), 4u);

  later_by_an_hour();
  const HttpResult again = invite(alice, number);
  ASSERT_EQ(again.status, 200) << again.body;
  id = again.json()["invitation_id"];
  EXPECT_EQ(resend(alice, id).status, 200);
  // An hour on, a new invitation and one resend add two texts: 4 + 2 = 6.
  EXPECT_EQ(texts_to(number).size(), 6u);
}

// Outsiders get 404 for another pair's invitation or connection. A party acting outside its role
// gets 403, and no attempt changes either side's lists.
TEST_F(Invitations, NobodyButItsTwoPeopleCanAnswerRevokeResendOrDisconnect) {
  const std::int64_t pending = invite_member(alice, bob);
  // value gives null when connection_id is absent, so the failed self-answer can be asserted
  // without throwing.
  const json connection_id = respond(carol, invite_member(carol, alice), "Accepted").json().value("connection_id", json());
  ASSERT_TRUE(connection_id.is_null()) << "Carol cannot answer her own invitation";
  // The same invitation, now answered by its receiver, Alice.
  const std::int64_t to_alice = invitations(alice)["received"][0]["invitation_id"];
  const json alice_carol = respond(alice, to_alice, "Accepted").json()["connection_id"];
  const Session mallory = sign_up(server, fresh_number(), "Mal", "Lory");
  // A snapshot of Alice's and Bob's invitation lists and Alice's connections, compared once all
  // attempts are done.
  const json before = {{"alice", invitations(alice)}, {"bob", invitations(bob)}, {"connections", connections(alice)}};

  struct Attempt {
    const Session* who;
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  const std::string invitation = std::to_string(pending);
  const std::string connection = alice_carol.dump();
  // Bob is not a party to the Alice and Carol connection, so he is an outsider there and gets 404
  // like Mallory.
  const Attempt attempts[] = {
      {&mallory, "PUT", "/mgmt/v2/invitations/" + invitation, R"({"decision":"Accepted"})", 404},
      {&mallory, "PUT", "/mgmt/v2/invitations/" + invitation, R"({"decision":"Rejected"})", 404},
      {&mallory, "PUT", "/mgmt/invitations/" + invitation + "/resend", "", 404},
      {&mallory, "DELETE", "/mgmt/invitations/" + invitation, "", 404},
      {&mallory, "DELETE", "/mgmt/connections/" + connection, "", 404},
      {&bob, "DELETE", "/mgmt/connections/" + connection, "", 404},
      // The sender cannot answer; the receiver cannot revoke or resend.
      {&alice, "PUT", "/mgmt/v2/invitations/" + invitation, R"({"decision":"Accepted"})", 403},
      {&bob, "PUT", "/mgmt/invitations/" + invitation + "/resend", "", 403},
      {&bob, "DELETE", "/mgmt/invitations/" + invitation, "", 403},
  };
  for (const Attempt& attempt : attempts) {
    const HttpResult answer =
        server.request(attempt.method, attempt.path, attempt.body, bearer_header(attempt.who->access_token, with_json()));
    EXPECT_EQ(answer.status, attempt.status) << attempt.method << ' ' << attempt.path << ": " << answer.body;
  }
  EXPECT_TRUE(invitations(mallory)["sent"].empty());
  EXPECT_TRUE(invitations(mallory)["received"].empty());
  // Mallory keeps only her support connection.
  EXPECT_EQ(connections(mallory).size(), 1u) << "only support";
  // Equal snapshots show that none of the refused attempts changed invitations or connections.
  EXPECT_EQ((json{{"alice", invitations(alice)}, {"bob", invitations(bob)}, {"connections", connections(alice)}}),
            before);
}

TEST_F(Invitations, EveryEndpointWantsASignedInUser) {
  // The body carries both a number and a decision, so it fits any of these routes and the missing
  // token is the only reason left to refuse.
  expect_token_required(server,
                        {{"GET", "/mgmt/connections"},
                         {"DELETE", "/mgmt/connections/1"},
                         {"GET", "/mgmt/invitations"},
                         {"POST", "/mgmt/v2/invitations/mobile-number"},
                         {"POST", "/mgmt/v2/invitations"},
                         {"PUT", "/mgmt/v2/invitations/1"},
                         {"PUT", "/mgmt/invitations/1/resend"},
                         {"DELETE", "/mgmt/invitations/1"}},
                        R"({"mobile_number":"+12015550123","decision":"Accepted"})");
}

// A deployment names its own app links; the texted invitation carries those instead of the defaults.
TEST(InvitationLinks, TheLinkFlagsChangeTheTextedInvitation) {
  // A service process of its own, not the fixture's server, so the link flags can be given at
  // start.
  const std::filesystem::path data_dir = make_temp_dir("talvo-invitation-links");
  {
    // Both flag forms are used: the value as a separate argument, and the value after '='.
    ServiceProcess services(data_dir, {"--ios-invitation-link", "https://apps.example.org/ios?from=sms",
                                       "--android-invitation-link=https://apps.example.org/android"});
    const Session alice = sign_up(services, fresh_number(), "Alice", "Archer");
    const std::string number = fresh_number();
    const HttpResult sent = call(services, "POST", "/mgmt/v2/invitations/mobile-number", alice, {{"mobile_number", number}});
    ASSERT_EQ(sent.status, 200) << sent.body;

    std::ifstream outbox(services.sms_outbox());
    std::string line;
    std::string text;
    // Keeps the text of the last line for the number; lines that do not parse are skipped.
    while (std::getline(outbox, line)) {
      const json entry = json::parse(line, nullptr, false);
      if (entry.is_object() && entry.value("mobile_number", "") == number) text = entry.value("text", "");
    }
    EXPECT_NE(text.find("iOS: https://apps.example.org/ios?from=sms "), std::string::npos) << text;
    EXPECT_NE(text.find("Android: https://apps.example.org/android"), std::string::npos) << text;
    // No default link is left once both flags are set.
    EXPECT_EQ(text.find("www.example.com"), std::string::npos) << text;
  }
  // The inner scope has already ended the process. remove_all with an error_code does not throw if
  // the cleanup fails.
  std::error_code ignored;
  std::filesystem::remove_all(data_dir, ignored);
}

}  // namespace
}  // namespace talvo::testing
