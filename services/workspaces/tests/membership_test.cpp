// Group membership in process: the owner adds, others request, the owner accepts, declines and
// removes, members leave, and each change reaches exactly the people it concerns.
#include <gtest/gtest.h>

#include <map>

#include "workspace_fixture.hpp"
#include "people/connections.hpp"
#include "workspaces/direct_workspaces.hpp"
#include "workspaces/workspace_records.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

// The owner is connected to member, friend_a and friend_b, member to both friends, and stranger to
// nobody, so each test can tell allowed additions from refused ones.
class Membership : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    owner = h.add_user();
    member = h.add_user();
    friend_a = h.add_user();
    friend_b = h.add_user();
    stranger = h.add_user();
    for (const std::string& user : {member, friend_a, friend_b}) people::connect(*h.store, h.clock, owner, user);
    for (const std::string& user : {friend_a, friend_b}) people::connect(*h.store, h.clock, member, user);
    // Created through the route so that owner owns the group.
    group = h.send("POST", "/workspace/workspaces", owner, {{"name", "Planning"}}).json()["workspace_id"];
    // Added through the store, not the route, and the events cleared below, so each test sees only
    // the events its own calls cause.
    workspaces::add_member(*h.store, h.clock, group, member);
    base = "/workspace/workspaces/" + group;
    h.hub.events.clear();
  }

  // The request body is the bare JSON array of user ids.
  Call add(const std::string& token, const json& ids) { return h.send("POST", base + "/additional-users", token, ids); }

  // {user_id: pending} of the member list as `token` sees it.
  std::map<std::string, bool> roster(const std::string& token) {
    std::map<std::string, bool> out;
    const Call call = h.get(base + "/additional-users", token);
    EXPECT_EQ(call.status, 200) << call.body;
    // Maps each listed user to whether their membership is still pending.
    for (const json& entry : call.json()) out[entry["user_id"]] = entry["pending"];
    return out;
  }

  json pending_list(const std::string& token) {
    return h.get("/workspace/workspaces/additional-users-requests", token).json();
  }

  // The one event of that name, or a failure.
  RecordingHub::Event only(std::string_view name) {
    const auto events = h.hub.named(name);
    EXPECT_EQ(events.size(), 1u) << name;
    // An empty Event on a count mismatch lets the test go on without reading past an empty list.
    return events.empty() ? RecordingHub::Event{} : events.front();
  }

  std::string owner, member, friend_a, friend_b, stranger, group, base;
};

TEST_F(Membership, TheOwnersConnectionsJoinAtOnceAndEveryoneConcernedIsTold) {
  // friend_a is sent twice and member is a member already: the roster and the event below show
  // friend_a added once and member not again.
  const Call added = add(owner, json::array({friend_a, friend_a, member}));
  ASSERT_EQ(added.status, 200) << added.body;
  EXPECT_EQ(roster(owner), (std::map<std::string, bool>{{owner, false}, {member, false}, {friend_a, false}}));
  const auto told = only("new-workspace-users");
  // Users already in the group hear of the newcomer; the newcomer gets its own event with the
  // member count after joining, here 3.
  EXPECT_EQ(sorted(told.user_ids), sorted({owner, member}));
  EXPECT_EQ(told.argument["workspace_id"], group);
  ASSERT_EQ(told.argument["users"].size(), 1u);
  EXPECT_EQ(told.argument["users"][0]["user_id"], friend_a);
  const auto welcomed = only("added-to-workspace");
  EXPECT_EQ(welcomed.user_ids, std::vector<std::string>{friend_a});
  EXPECT_EQ(welcomed.argument["workspace_id"], group);
  EXPECT_EQ(welcomed.argument["member_count"], 3);
  // The new member can read messages at once.
  EXPECT_EQ(h.get(base + "/messages/latest", friend_a).status, 200);

  h.hub.events.clear();
  // Adding someone already a member answers 200 and sends no event.
  EXPECT_EQ(add(owner, json::array({friend_a})).status, 200);
  EXPECT_TRUE(h.hub.events.empty());
}

TEST_F(Membership, AMembersProposalWaitsForTheOwnerWhoAcceptsOrDeclines) {
  // A member's proposal only records requests: the friend still cannot see the group.
  ASSERT_EQ(add(member, json::array({friend_a, friend_b})).status, 200);
  EXPECT_EQ(h.get(base, friend_a).status, 404);
  EXPECT_EQ(roster(owner), (std::map<std::string, bool>{
                               {owner, false}, {member, false}, {friend_a, true}, {friend_b, true}}));
  const auto asked = only("new-workspace-user-requests");
  // Only the owner is asked, and the request list is per owner, so member's own list is empty.
  EXPECT_EQ(asked.user_ids, std::vector<std::string>{owner});
  EXPECT_EQ(asked.argument["new_users"].size(), 2u);
  EXPECT_EQ(pending_list(owner), json::array({{{"workspace_id", group}, {"user_id", friend_a}},
                                              {{"workspace_id", group}, {"user_id", friend_b}}}));
  EXPECT_EQ(pending_list(member), json::array());
  // Asking again tells the owner nothing new.
  h.hub.events.clear();
  ASSERT_EQ(add(member, json::array({friend_a})).status, 200);
  EXPECT_TRUE(h.hub.events.empty());

  const std::string requests = base + "/additional-users-requests/";
  // Only the owner may accept or decline.
  EXPECT_EQ(h.request("POST", requests + friend_a, member).status, 403);
  EXPECT_EQ(h.request("DELETE", requests + friend_b, member).status, 403);
  ASSERT_EQ(h.request("POST", requests + friend_a, owner).status, 200);
  EXPECT_EQ(only("added-to-workspace").user_ids, std::vector<std::string>{friend_a});
  EXPECT_EQ(sorted(only("new-workspace-users").user_ids), sorted({owner, member}));
  ASSERT_EQ(h.request("DELETE", requests + friend_b, owner).status, 200);
  // A request that has been declined is gone, so declining or accepting it again, or naming an
  // unknown user, answers 404.
  EXPECT_EQ(h.request("DELETE", requests + friend_b, owner).status, 404);
  EXPECT_EQ(h.request("POST", requests + friend_b, owner).status, 404);
  EXPECT_EQ(h.request("POST", requests + "no-such-user", owner).status, 404);
  EXPECT_EQ(roster(owner), (std::map<std::string, bool>{{owner, false}, {member, false}, {friend_a, false}}));
  EXPECT_EQ(h.get(base, friend_b).status, 404);
  EXPECT_EQ(pending_list(owner), json::array());
}

TEST_F(Membership, BadAddBodiesAreRefusedAndAddNobody) {
  json too_many = json::array();
  // 201 ids, one over the 200 allowed.
  for (int i = 0; i < 201; ++i) too_many.push_back(friend_a);
  const std::string support = h.add_user();
  h.store->prepare("UPDATE users SET role_id = 3 WHERE user_id = ?1").bind(1, support).run();
  // Connected to the owner, so only its role gets it refused.
  people::connect(*h.store, h.clock, owner, support);
  struct Case {
    const char* what;
    std::string token;
    json body;
    int status;
  };
  // Most lists also hold a valid friend_a; the roster check after the loop shows one bad id adds
  // nobody at all.
  const Case cases[] = {
      {"an object", owner, {{"user_ids", json::array({friend_a})}}, 400},
      {"an empty list", owner, json::array(), 400},
      {"over 200 ids", owner, too_many, 400},
      {"a number", owner, json::array({42}), 400},
      {"a path", owner, json::array({"../" + friend_a}), 400},
      {"an unknown id", owner, json::array({friend_a, "nobody00000000000000000"}), 400},
      {"someone not connected", owner, json::array({friend_a, stranger}), 400},
      {"a support account", owner, json::array({friend_a, support}), 400},
      {"a non-member", stranger, json::array({friend_a}), 404},
      {"the member's non-connection", member, json::array({stranger}), 400},
  };
  for (const Case& c : cases) {
    const Call call = add(c.token, c.body);
    EXPECT_EQ(call.status, c.status) << c.what << ": " << call.body;
  }
  const Call refused = add(owner, json::array({stranger}));
  EXPECT_EQ(refused.json()["code"], "not-a-connection");
  const Call support_refused = add(owner, json::array({support}));
  EXPECT_EQ(support_refused.json()["code"], "support-account");
  EXPECT_FALSE(support_refused.json()["message"].get<std::string>().empty());
  EXPECT_EQ(roster(owner), (std::map<std::string, bool>{{owner, false}, {member, false}}));
  EXPECT_TRUE(h.hub.events.empty());

  // The direct workspace between owner and member is found by its connection id as text and takes
  // no additional users.
  const auto direct = workspaces::connection_workspace_of(*h.store, std::to_string(
                                                                          *people::connection_between(*h.store, owner, member)));
  ASSERT_TRUE(direct);
  EXPECT_EQ(h.send("POST", "/workspace/workspaces/" + direct->workspace_id + "/additional-users", owner,
                   json::array({friend_a}))
                .status,
            400);
}

TEST_F(Membership, TheOwnerRemovesAndMembersLeaveAndEitherLosesTheGroupAtOnce) {
  ASSERT_EQ(add(owner, json::array({friend_a, friend_b})).status, 200);
  h.hub.events.clear();
  // A member cannot remove others, the owner cannot remove or leave himself, and a non-member
  // target or caller gets 404; none of these sends an event.
  EXPECT_EQ(h.request("DELETE", base + "/additional-users/" + friend_a, member).status, 403);
  EXPECT_EQ(h.request("DELETE", base + "/additional-users/" + owner, owner).status, 403);
  EXPECT_EQ(h.request("DELETE", base + "/additional-users/" + stranger, owner).status, 404);
  EXPECT_EQ(h.request("DELETE", base + "/additional-users/me", owner).status, 403);
  EXPECT_EQ(h.request("DELETE", base + "/additional-users/me", stranger).status, 404);
  EXPECT_TRUE(h.hub.events.empty());

  ASSERT_EQ(h.request("DELETE", base + "/additional-users/" + friend_a, owner).status, 200);
  // The removed user and the remaining members get different events.
  EXPECT_EQ(only("removed-from-workspace").user_ids, std::vector<std::string>{friend_a});
  const auto removed = only("workspace-user-removed");
  EXPECT_EQ(sorted(removed.user_ids), sorted({owner, member, friend_b}));
  EXPECT_EQ(removed.argument, (json{{"workspace_id", group}, {"user_id", friend_a}}));

  h.hub.events.clear();
  ASSERT_EQ(h.request("DELETE", base + "/additional-users/me", friend_b).status, 200);
  EXPECT_EQ(only("left-workspace").user_ids, std::vector<std::string>{friend_b});
  const auto left = only("workspace-user-left");
  EXPECT_EQ(sorted(left.user_ids), sorted({owner, member}));
  EXPECT_EQ(left.argument, (json{{"workspace_id", group}, {"user_id", friend_b}}));

  // Both lose reading and posting at once.
  for (const std::string& gone : {friend_a, friend_b}) {
    EXPECT_EQ(h.get(base + "/messages/latest", gone).status, 404);
    EXPECT_EQ(h.send("POST", base + "/messages", gone, {{"content", "still here?"}, {"date_sent", iso8601(h.clock.now())}})
                  .status,
              404);
  }
  h.hub.events.clear();
  ASSERT_EQ(h.send("POST", base + "/messages", owner, {{"content", "after"}, {"date_sent", iso8601(h.clock.now())}}).status,
            200);
  // New messages reach only the remaining members.
  EXPECT_EQ(sorted(only("new-workspace-message").user_ids), sorted({owner, member}));
}

TEST_F(Membership, AnArchivedGroupStaysReadableButTakesNoPostsOrMembers) {
  // Posted before archiving, to show it stays readable afterwards.
  const std::string message = h.send("POST", base + "/messages", member, {{"content", "before"}, {"date_sent", iso8601(h.clock.now())}})
                                  .json()["message_id"];
  EXPECT_EQ(h.request("PUT", base + "/archive", member).status, 403);
  EXPECT_EQ(h.request("PUT", base + "/archive", stranger).status, 404);
  h.hub.events.clear();
  const Call archived = h.request("PUT", base + "/archive", owner);
  ASSERT_EQ(archived.status, 200) << archived.body;
  // The response and the event both report status "Removed", the event with mode "Archive".
  EXPECT_EQ(archived.json()["status"]["description"], "Removed");
  const auto told = only("workspace-removed");
  EXPECT_EQ(sorted(told.user_ids), sorted({owner, member}));
  EXPECT_EQ(told.argument["mode"], "Archive");
  EXPECT_EQ(told.argument["status"]["description"], "Removed");

  // Members keep reading but posting answers 403.
  for (const std::string& user : {owner, member}) {
    EXPECT_EQ(h.send("POST", base + "/messages", user, {{"content", "after"}, {"date_sent", iso8601(h.clock.now())}}).status,
              403);
    EXPECT_EQ(h.get(base + "/messages/id/" + message, user).status, 200);
    EXPECT_EQ(h.get(base, user).json()["status"]["description"], "Removed");
  }
  // An archived group takes no new members.
  EXPECT_EQ(add(owner, json::array({friend_a})).status, 400);
  h.hub.events.clear();
  // Archiving again answers 200 and sends no event.
  EXPECT_EQ(h.request("PUT", base + "/archive", owner).status, 200);
  EXPECT_TRUE(h.hub.events.empty());
}

}  // namespace
}  // namespace talvo::testing
