// The workspace service over real HTTP and hub connections: who is told what, what a
// non-member can reach (nothing) and what bad input gets (a clear error, no change).
#include <gtest/gtest.h>

#include "people/connections.hpp"
#include "seed/demo_photo.hpp"
#include "store/store.hpp"
#include "testing/accounts.hpp"
#include "workspaces/workspace_records.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

// Runs the service over a real test server with three signed-up sessions. Owner and member belong
// to "Planning", while the outsider belongs to nothing of it.
class WorkspacesOverHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = sign_up(server, fresh_number(), "Olive", "Owner");
    member = sign_up(server, fresh_number(), "Mia", "Member");
    outsider = sign_up(server, fresh_number(), "Ivan", "Intruder");
    const HttpResult created = server.post("/workspace/workspaces", {{"name", "Planning"}}, owner.access_token);
    ASSERT_EQ(created.status, 200) << created.body;
    group = created.json()["workspace_id"];
    // The two are not connections, which adding through the endpoint needs; the test server's
    // database is shared, so the row goes in directly.
    Store store(server.data_dir() / "talvo.db");
    Clock clock;
    // Adds the member through the store directly, using the same database file the server uses.
    workspaces::add_member(store, clock, group, member.user_id);
  }

  // Every send carries the same fixed date_sent. The optimistic id is added only when one is
  // given. The helper returns the stored record.
  json send(const Session& who, const std::string& content, const std::string& optimistic = "") {
    json body = {{"content", content}, {"date_sent", "2026-12-16T09:00:00.000Z"}};
    if (!optimistic.empty()) body["optimistic_message_id"] = optimistic;
    const HttpResult answer = server.post("/workspace/workspaces/" + group + "/messages", body, who.access_token);
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json();
  }

  TestServer server;
  Session owner, member, outsider;
  std::string group;
};

// Both of the owner's connections and the member's connection receive the message with its
// optimistic id. The outsider's silence is shown by ordering: the outsider then creates a
// workspace, and its event must be the first thing on their hub.
TEST_F(WorkspacesOverHttp, AMessageReachesEveryConnectionOfTheMembersAndNoOneElse) {
  auto owner_desk = open_hub(server, owner);
  auto owner_phone = open_hub(server, owner);
  auto member_hub = open_hub(server, member);
  auto outsider_hub = open_hub(server, outsider);

  const std::string optimistic = "6f1c2b9a-8d4e-4c3b-a1f2-0e9d8c7b6a55";
  const json record = send(owner, "hello", optimistic);
  for (HubClient* hub : {owner_desk.get(), owner_phone.get(), member_hub.get()}) {
    const auto event = next_event(*hub, "new-workspace-message");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["optimistic_message_id"], optimistic);
    EXPECT_EQ((*event)["message_id"], record["message_id"]);
  }
  // Something meant for the outsider, published after the message: it must be the first thing
  // the outsider's connection sees.
  ASSERT_EQ(server.post("/workspace/workspaces", {{"name", "Mine"}}, outsider.access_token).status, 200);
  const auto first = next_invocation(*outsider_hub);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["target"], "new-workspace");

  // Typing reaches the others, not the typist.
  ASSERT_EQ(server.post("/workspace/workspaces/" + group + "/typing-message", nullptr, member.access_token).status, 204);
  // The typing event reaches the owner's desk connection, with the typist and the workspace named.
  const auto typing = next_event(*owner_desk, "user-typing-workspace-message");
  ASSERT_TRUE(typing);
  EXPECT_EQ((*typing)["user"]["user_id"], member.user_id);
  EXPECT_EQ((*typing)["workspace_id"], group);
  ASSERT_EQ(server.put("/workspace/workspaces/" + group + "/bookmark/" + record["message_id"].get<std::string>(),
                       json::object(), member.access_token)
                .status,
            200);
  // The member's earlier message event was already consumed. If the member's own typing event had
  // reached them, it would come before this bookmark update.
  const auto after = next_invocation(*member_hub);
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["target"], "workspace-bookmark-updated");
}

// The member proposes the outsider, the owner accepts, and the newcomer is told of joining and of
// removal. After removal, a later message must not reach them.
TEST_F(WorkspacesOverHttp, AProposedMemberJoinsOnTheOwnersAcceptAndStopsHearingOnceRemoved) {
  {
    // The block ends the store's and clock's lifetime before the hubs open. The connection between
    // member and outsider lets the member propose the outsider.
    Store store(server.data_dir() / "talvo.db");
    Clock clock;
    people::connect(store, clock, member.user_id, outsider.user_id);
  }
  auto owner_hub = open_hub(server, owner);
  auto member_hub = open_hub(server, member);
  auto newcomer_hub = open_hub(server, outsider);
  const std::string base = "/workspace/workspaces/" + group;

  ASSERT_EQ(server.post(base + "/additional-users", json::array({outsider.user_id}), member.access_token).status, 200);
  const auto asked = next_event(*owner_hub, "new-workspace-user-requests");
  ASSERT_TRUE(asked);
  EXPECT_EQ((*asked)["new_users"][0]["user_id"], outsider.user_id);
  // A pending proposal gives no access yet.
  EXPECT_EQ(server.get(base + "/messages/latest", outsider.access_token).status, 404);

  ASSERT_EQ(server.post(base + "/additional-users-requests/" + outsider.user_id, nullptr, owner.access_token).status,
            200);
  // The proposer hears of the new member; the request itself was the owner's alone.
  const auto joined = next_invocation(*member_hub);
  ASSERT_TRUE(joined);
  EXPECT_EQ((*joined)["target"], "new-workspace-users");
  const auto added = next_event(*newcomer_hub, "added-to-workspace");
  ASSERT_TRUE(added);
  EXPECT_EQ((*added)["workspace_id"], group);

  ASSERT_EQ(server.request("DELETE", base + "/additional-users/" + outsider.user_id, {},
                           bearer_header(owner.access_token))
                .status,
            200);
  ASSERT_TRUE(next_event(*newcomer_hub, "removed-from-workspace"));
  send(owner, "after the removal");
  // Something for the removed user after the message: it must be the next thing they see.
  ASSERT_EQ(server.post("/workspace/workspaces", {{"name", "Mine"}}, outsider.access_token).status, 200);
  const auto next = next_invocation(*newcomer_hub);
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["target"], "new-workspace");
}

// Resending with the same optimistic id after a server restart answers the very first record. No
// event is published, and the workspace still holds two messages, not three.
TEST_F(WorkspacesOverHttp, ASendRetriedAfterARestartAnswersTheFirstRecordAndTellsNobody) {
  const std::string optimistic = "4e3d2c1b-0a9f-4e8d-b7c6-5a4b3c2d1e0f";
  const json first = send(member, "sent once", optimistic);
  server.restart();
  auto owner_hub = open_hub(server, owner);
  EXPECT_EQ(send(member, "sent once", optimistic), first);
  // The first thing the owner hears of is the next message, not the retry.
  const json next = send(member, "next");
  const auto event = next_event(*owner_hub, "new-workspace-message");
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["message_id"], next["message_id"]);
  EXPECT_EQ(server.get("/workspace/workspaces/" + group + "/messages/latest", owner.access_token).json()["messages"].size(),
            2u);
}

// First gives the workspace a reaction and an avatar, then snapshots what the owner sees. Every
// attempt by the outsider gets 404 with a message. The caller-wide lists, search and changes show
// nothing of the workspace, and the snapshot is unchanged afterwards.
TEST_F(WorkspacesOverHttp, ANonMemberReachesNothingOfTheWorkspace) {
  const std::string message = send(owner, "private")["message_id"];
  ASSERT_EQ(server.post("/workspace/workspaces/" + group + "/messages/" + message + "/reaction/like", nullptr,
                        member.access_token)
                .status,
            200);
  ASSERT_EQ(server
                .request("POST", "/workspace/workspaces/" + group + "/avatar", seed::encode_png(1, 1, "abc"),
                         bearer_header(owner.access_token, {{"content-type", "image/png"}}))
                .status,
            204);
  // Gathers the owner's views plus the member's unread counts, so that any change an outsider
  // causes shows up in the comparison.
  const auto owner_state = [&] {
    const std::string base = "/workspace/workspaces/" + group;
    return json{
        {"list", server.get("/workspace/workspaces", owner.access_token).json()},
        {"messages", server.get(base + "/messages/latest?limit=9999", owner.access_token).json()},
        {"reactions", server.get(base + "/messages/" + message + "/reactions", owner.access_token).json()},
        {"members", server.get(base + "/additional-users", owner.access_token).json()},
        {"avatar", server.get(base + "/avatar", owner.access_token).body},
        {"unread", server.get("/workspace/workspaces/unread-messages", member.access_token).json()},
        {"new_reactions", server.get("/workspace/workspaces/new-reactions", owner.access_token).json()},
    };
  };
  const json before = owner_state();

  struct Attempt {
    const char* method;
    std::string path;
    std::string body;
  };
  const std::string ws = "/workspace/workspaces/" + group;
  const std::string msg = ws + "/messages/" + message;
  const Attempt attempts[] = {
      {"GET", ws, ""},
      {"PUT", ws + "/name", R"({"name":"Taken"})"},
      {"PUT", ws + "/hide", R"({"hidden":true})"},
      {"DELETE", ws, ""},
      {"GET", ws + "/avatar", ""},
      {"DELETE", ws + "/avatar", ""},
      {"GET", ws + "/additional-users", ""},
      {"GET", ws + "/messages/latest?limit=9999", ""},
      {"GET", ws + "/messages/latest?limit=9999&last_pulled_at=2020-01-01T00:00:00Z", ""},
      {"GET", ws + "/messages/id/" + message, ""},
      {"POST", ws + "/messages", R"({"content":"let me in","date_sent":"2026-12-16T09:00:00Z"})"},
      {"PUT", msg, R"({"content":"changed"})"},
      {"DELETE", msg, ""},
      {"GET", msg + "/reactions", ""},
      {"POST", msg + "/reaction/sad", ""},
      {"PUT", msg + "/reaction/sad", ""},
      {"DELETE", msg + "/reaction", ""},
      {"PUT", ws + "/bookmark/" + message, ""},
      {"POST", ws + "/typing-message", ""},
  };
  // Each attempt is sent with the outsider's token and a JSON content-type header.
  for (const Attempt& attempt : attempts) {
    const HttpResult answer =
        server.request(attempt.method, attempt.path, attempt.body, bearer_header(outsider.access_token, with_json()));
    EXPECT_EQ(answer.status, 404) << attempt.method << ' ' << attempt.path << ": " << answer.body;
    EXPECT_TRUE(answer.json().contains("message")) << attempt.path;
  }
  // An avatar upload with a good picture is refused alike.
  EXPECT_EQ(server
                .request("POST", ws + "/avatar", seed::encode_png(1, 1, "xyz"),
                         bearer_header(outsider.access_token, {{"content-type", "image/png"}}))
                .status,
            404);
  // The caller-wide lists show nothing of it (only the outsider's own conversation with support).
  for (const char* list : {"/workspace/workspaces", "/workspace/workspaces/with-latest-messages?limit=9999"}) {
    const json workspaces = server.get(list, outsider.access_token).json();
    // The outsider's only workspace is their conversation with support.
    ASSERT_EQ(workspaces.size(), 1u) << list;
    EXPECT_NE(workspaces[0]["workspace_id"], group) << list;
    EXPECT_EQ(workspaces[0]["primary_user"]["role_id"], 3) << list;
  }
  EXPECT_TRUE(server.get("/workspace/workspaces/direct-with/" + owner.user_id, outsider.access_token).json().empty());
  EXPECT_TRUE(server.post("/workspace/workspaces/search", {{"text", "private"}}, outsider.access_token)
                  .json()["messages"]
                  .empty());
  EXPECT_TRUE(server.get("/workspace/workspaces/message-changes?last_pulled_at=1970-01-01T00:00:00Z", outsider.access_token)
                  .json()["messages"]
                  .empty());
  EXPECT_EQ(owner_state(), before);
}

// Each malformed request gets the tabled status and a JSON body with that code and a non-empty
// message. Afterwards the workspace's name, avatar, message and reactions are as they were.
TEST_F(WorkspacesOverHttp, BadInputGetsAClearErrorAndChangesNothing) {
  const std::string message = send(owner, "keep me")["message_id"];
  const std::string ws = "/workspace/workspaces/" + group;
  const std::string msg = ws + "/messages/" + message;
  const std::string date = R"("date_sent":"2026-12-16T09:00:00Z")";
  // 64 * 1024 + 1 gives 65537 characters, one over 64 KiB, which earns 413.
  const std::string too_long(64 * 1024 + 1, 'a');
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"POST", "/workspace/workspaces", "{", 400, "invalid-request"},
      {"POST", "/workspace/workspaces", "[]", 400, "invalid-request"},
      {"POST", "/workspace/workspaces", R"({"name":5})", 400, "invalid-request"},
      {"POST", "/workspace/workspaces", R"({"name":"   "})", 400, "invalid-request"},
      {"POST", "/workspace/workspaces", R"({"name":"x","read_only":"yes"})", 400, "invalid-request"},
      {"PUT", ws + "/name", R"({"name":""})", 400, "invalid-request"},
      {"PUT", ws + "/hide", R"({"hidden":"true"})", 400, "invalid-request"},
      {"POST", ws + "/messages", R"({"content":1,)" + date + "}", 400, "invalid-request"},
      {"POST", ws + "/messages", R"({"content":"x"})", 400, "invalid-request"},
      {"POST", ws + "/messages", R"({"content":"x","date_sent":"yesterday"})", 400, "invalid-request"},
      {"POST", ws + "/messages", R"({"content":"x","date_sent":"2026-12-16T09:00:00"})", 400, "invalid-request"},
      {"POST", ws + "/messages", R"({"content":"",)" + date + "}", 400, "invalid-request"},
      {"POST", ws + "/messages", R"({"content":")" + too_long + "\"," + date + "}", 413, "payload-too-large"},
      {"POST", ws + "/messages", R"({"content":"x","attachments":"a",)" + date + "}", 400, "invalid-request"},
      {"POST", ws + "/messages", R"({"content":"x","attachments":[{"name":"a"}],)" + date + "}", 400, "invalid-request"},
      {"POST", ws + "/messages", R"({"content":"x","vault_attachment_ids":["f1"],)" + date + "}", 404, "file-not-found"},
      {"POST", ws + "/messages", R"({"content":"x","vault_attachment_ids":"f1",)" + date + "}", 400, "invalid-request"},
      {"PUT", msg, R"({"content":")" + too_long + "\"}", 413, "payload-too-large"},
      {"PUT", msg, R"({"content":null})", 400, "invalid-request"},
      {"GET", "/workspace/workspaces/x'%20OR%20'1'='1", "", 404, "not-found"},
      {"GET", ws + "/messages/id/x'%20OR%201=1", "", 404, "not-found"},
      {"GET", ws + "/messages/latest?limit=abc", "", 400, "invalid-request"},
      {"GET", ws + "/messages/latest?limit=0", "", 400, "invalid-request"},
      {"GET", "/workspace/workspaces/with-latest-messages?limit=-1", "", 400, "invalid-request"},
      {"POST", msg + "/reaction/angry", "", 400, "invalid-request"},
      {"POST", "/workspace/workspaces/search", R"({"text":""})", 400, "invalid-request"},
      {"POST", "/workspace/workspaces/search", R"({"text":3})", 400, "invalid-request"},
      {"GET", "/workspace/utilities/link-info", "", 400, "invalid-request"},
      {"GET", "/workspace/utilities/link-info?url=https%3A%2F%2Fexample.org&useRoot=maybe", "", 400, "invalid-request"},
      {"GET", "/workspace/utilities/link-info?url=https%3A%2F%2Fintranet.invalid%2F&useRoot=false", "", 404, "not-found"},
  };
  for (const Case& c : cases) {
    const HttpResult answer = server.request(c.method, c.path, c.body, bearer_header(owner.access_token, with_json()));
    // Path and body are cut to 80 and 60 characters, so the long-content cases still give readable
    // labels.
    const std::string label = std::string(c.method) + " " + c.path.substr(0, 80) + " " + c.body.substr(0, 60);
    EXPECT_EQ(answer.status, c.status) << label << " → " << answer.body.substr(0, 200);
    // Parsing without exceptions yields a discarded value for a body that is not JSON. The object
    // check then fails instead of throwing.
    const json body = json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << label;
    EXPECT_EQ(body.value("code", ""), c.code) << label;
    EXPECT_TRUE(body.value("message", "").size() > 0) << label;
  }
  EXPECT_EQ(server.request("POST", ws + "/avatar", "not a picture", bearer_header(owner.access_token, {{"content-type", "text/plain"}}))
                .status,
            415);
  EXPECT_EQ(server.get("/workspace/workspaces").status, 401);

  json list = server.get("/workspace/workspaces", owner.access_token).json();
  ASSERT_EQ(list.size(), 2u) << "the group and the conversation with support";
  // The list's order is not assumed, so the group is swapped to the front.
  if (list[0]["workspace_id"] != group) std::swap(list[0], list[1]);
  EXPECT_EQ(list[0]["name"], "Planning");
  EXPECT_FALSE(list[0]["has_avatar"]);
  const json messages = server.get(ws + "/messages/latest?limit=9999", owner.access_token).json()["messages"];
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["content"], "keep me");
  EXPECT_TRUE(messages[0]["reaction_totals"].empty());
}

// A known demo address resolves to a preview titled "Estate Planning Checklist".
TEST_F(WorkspacesOverHttp, TheKnownDemoAddressesHaveAPreview) {
  const HttpResult answer = server.get(
      "/workspace/utilities/link-info?url=https%3A%2F%2Fexample.org%2Festate-planning-checklist&useRoot=false",
      owner.access_token);
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.json()["title"], "Estate Planning Checklist");
}

}  // namespace
}  // namespace talvo::testing
