// The workspace routes in process: bookkeeping of unread and new-reaction elements, the delta
// pull, reactions, who may change what, and who is told.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.hpp"
#include "seed/demo_seed.hpp"
#include "workspaces/workspace_records.hpp"
#include "workspaces/workspace_service.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

std::vector<std::string> sorted(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class Workspaces : public ::testing::Test {
 protected:
  void SetUp() override {
    migrate_workspaces(*h.store);
    register_workspace_routes(h.router, *h.context);
    owner = h.add_user();
    member = h.add_user();
    other = h.add_user();
    outsider = h.add_user();
    group = create_group(owner, "Planning");
    workspaces::add_member(*h.store, h.clock, group, member);
    workspaces::add_member(*h.store, h.clock, group, other);
    h.hub.events.clear();
  }

  std::string create_group(const std::string& token, const std::string& name) {
    const Call call = h.send("POST", "/workspace/workspaces", token, {{"name", name}});
    EXPECT_EQ(call.status, 200) << call.body;
    return call.json().value("workspace_id", "");
  }

  json send(const std::string& token, const std::string& workspace, const std::string& content,
            json extra = json::object()) {
    extra["content"] = content;
    extra["date_sent"] = iso8601(h.clock.now());
    const Call call = h.send("POST", "/workspace/workspaces/" + workspace + "/messages", token, extra);
    EXPECT_EQ(call.status, 200) << call.body;
    return call.json();
  }

  json get_json(const std::string& target, const std::string& token) {
    const Call call = h.get(target, token);
    EXPECT_EQ(call.status, 200) << target << ": " << call.body;
    return call.json();
  }

  std::vector<std::string> unread_ids(const std::string& token) {
    std::vector<std::string> ids;
    for (const json& e : get_json("/workspace/workspaces/unread-messages", token)) ids.push_back(e["message_id"]);
    return ids;
  }

  json message_as(const std::string& token, const std::string& id) {
    const json list = get_json("/workspace/workspaces/" + group + "/messages/id/" + id, token);
    return list.is_array() && list.size() == 1 ? list[0] : json();
  }

  Call react(const char* method, const std::string& token, const std::string& id, const std::string& type) {
    return h.request(method, "/workspace/workspaces/" + group + "/messages/" + id + "/reaction" + (type.empty() ? "" : "/" + type),
                     token);
  }

  VaultHarness h;
  std::string owner, member, other, outsider, group;
};

TEST_F(Workspaces, AMessageIsUnreadForTheOtherMembersUntilTheirBookmarkPassesIt) {
  const std::string first = send(owner, group, "first")["message_id"];
  h.clock.advance(std::chrono::seconds(1));
  const std::string second = send(owner, group, "second")["message_id"];

  EXPECT_TRUE(unread_ids(owner).empty());
  EXPECT_EQ(unread_ids(member), (std::vector<std::string>{first, second}));
  EXPECT_EQ(unread_ids(other), (std::vector<std::string>{first, second}));
  EXPECT_TRUE(unread_ids(outsider).empty());

  ASSERT_EQ(h.request("PUT", "/workspace/workspaces/" + group + "/bookmark/" + first, member).status, 200);
  EXPECT_EQ(unread_ids(member), std::vector<std::string>{second});
  EXPECT_EQ(unread_ids(other).size(), 2u);
  const auto bookmarks = h.hub.named("workspace-bookmark-updated");
  ASSERT_EQ(bookmarks.size(), 1u);
  EXPECT_EQ(bookmarks[0].user_ids, std::vector<std::string>{member});

  ASSERT_EQ(h.request("PUT", "/workspace/workspaces/" + group + "/bookmark/" + second, member).status, 200);
  EXPECT_TRUE(unread_ids(member).empty());
  EXPECT_EQ(get_json("/workspace/workspaces/" + group, member)["bookmark"]["message_id"], second);
  EXPECT_TRUE(get_json("/workspace/workspaces/" + group, other)["bookmark"].is_null());

  // A removed message is no longer unread for anyone.
  ASSERT_EQ(h.request("DELETE", "/workspace/workspaces/" + group + "/messages/" + first, owner).status, 200);
  EXPECT_EQ(unread_ids(other), std::vector<std::string>{second});

  // A message that arrives after the bookmark is unread even when its sender's clock puts it
  // earlier; one who joins later has nothing unread from before.
  const Call late = h.send("POST", "/workspace/workspaces/" + group + "/messages", other,
                           {{"content", "sent offline"}, {"date_sent", "2020-01-01T00:00:00.000Z"}});
  ASSERT_EQ(late.status, 200);
  EXPECT_EQ(unread_ids(member), std::vector<std::string>{late.json()["message_id"]});
  workspaces::add_member(*h.store, h.clock, group, outsider);
  EXPECT_TRUE(unread_ids(outsider).empty());
  const std::string after_joining = send(owner, group, "welcome")["message_id"];
  EXPECT_EQ(unread_ids(outsider), std::vector<std::string>{after_joining});
  // An older bookmark never makes read messages unread again.
  ASSERT_EQ(h.request("PUT", "/workspace/workspaces/" + group + "/bookmark/" + after_joining, member).status, 200);
  ASSERT_EQ(h.request("PUT", "/workspace/workspaces/" + group + "/bookmark/" + second, member).status, 200);
  EXPECT_TRUE(unread_ids(member).empty());
}

TEST_F(Workspaces, AReactionOnSomeoneElsesMessageIsNewForItsSenderUntilTheyReadTheWorkspace) {
  const std::string id = send(owner, group, "look")["message_id"];
  const std::string own = send(member, group, "mine")["message_id"];
  const auto new_reactions = [&](const std::string& token) {
    return get_json("/workspace/workspaces/new-reactions", token);
  };

  ASSERT_EQ(react("POST", member, own, "like").status, 200);  // on one's own message: nothing new
  EXPECT_TRUE(new_reactions(member).empty());

  ASSERT_EQ(react("POST", member, id, "like").status, 200);
  ASSERT_EQ(react("PUT", member, id, "love").status, 200);
  json elements = new_reactions(owner);
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0]["workspace_id"], group);
  EXPECT_EQ(elements[0]["message_id"], id);
  EXPECT_EQ(elements[0]["user_id"], member);
  EXPECT_EQ(elements[0]["type"], "love");

  ASSERT_EQ(react("POST", other, id, "wow").status, 200);
  ASSERT_EQ(react("DELETE", other, id, "").status, 200);  // withdrawn: no longer news
  EXPECT_EQ(new_reactions(owner).size(), 1u);

  ASSERT_EQ(h.request("PUT", "/workspace/workspaces/" + group + "/bookmark/" + own, owner).status, 200);
  EXPECT_TRUE(new_reactions(owner).empty());
}

TEST_F(Workspaces, ReactionTotalsAndTheCallersOwnReaction) {
  const std::string id = send(owner, group, "vote")["message_id"];
  ASSERT_EQ(react("POST", member, id, "like").status, 200);
  ASSERT_EQ(react("POST", other, id, "like").status, 200);
  ASSERT_EQ(react("PUT", other, id, "love").status, 200);

  const json as_member = message_as(member, id);
  EXPECT_EQ(as_member["reaction_totals"], json({{"like", 1}, {"love", 1}}));
  EXPECT_EQ(as_member["my_reaction"]["type"], "like");
  EXPECT_TRUE(message_as(owner, id)["my_reaction"].is_null());

  const auto changed = h.hub.named("workspace-message-reaction-changed");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].argument["from_type"], "like");
  EXPECT_EQ(changed[0].argument["to_type"], "love");
  EXPECT_EQ(changed[0].argument["message_owner_id"], owner);
  EXPECT_EQ(changed[0].argument["workspace_name"], "Planning");
  EXPECT_EQ(changed[0].argument["user"]["user_id"], other);
  EXPECT_EQ(sorted(changed[0].user_ids), sorted({owner, member, other}));

  // The same reaction again changes nothing and tells nobody.
  const std::size_t events = h.hub.events.size();
  ASSERT_EQ(react("POST", member, id, "like").status, 200);
  EXPECT_EQ(h.hub.events.size(), events);

  ASSERT_EQ(react("DELETE", member, id, "").status, 200);
  EXPECT_EQ(h.hub.named("workspace-message-reaction-removed").at(0).argument["type"], "like");
  EXPECT_EQ(react("DELETE", member, id, "").status, 404);
  EXPECT_EQ(react("POST", member, id, "angry").status, 400);
  EXPECT_EQ(message_as(member, id)["reaction_totals"], json({{"love", 1}}));

  const json list = get_json("/workspace/workspaces/" + group + "/messages/" + id + "/reactions", owner);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["type"], "love");
  EXPECT_EQ(list[0]["user"]["user_id"], other);
  EXPECT_TRUE(get_json("/workspace/workspaces/" + group, owner)["last_reaction_date"].is_string());
}

TEST_F(Workspaces, TheDeltaCarriesEditsNewMessagesAndTombstonesOfRemovedOnes) {
  const std::string kept = send(owner, group, "kept")["message_id"];
  const std::string edited = send(owner, group, "draft")["message_id"];
  const std::string removed = send(owner, group, "oops")["message_id"];
  h.clock.advance(std::chrono::seconds(60));
  // The client's local time with its offset.
  std::string pulled = iso8601(h.clock.now() + std::chrono::hours(2));
  pulled.replace(pulled.size() - 1, 1, "+02:00");
  h.clock.advance(std::chrono::seconds(60));
  ASSERT_EQ(h.send("PUT", "/workspace/workspaces/" + group + "/messages/" + edited, owner, {{"content", "final"}}).status,
            200);
  ASSERT_EQ(h.request("DELETE", "/workspace/workspaces/" + group + "/messages/" + removed, owner).status, 200);
  const std::string fresh = send(member, group, "new")["message_id"];

  const json delta = get_json("/workspace/workspaces/" + group + "/messages/latest?limit=9999&last_pulled_at=" +
                                  std::string(pulled).replace(pulled.find('+'), 1, "%2B"),
                              member)["messages"];
  std::map<std::string, json> by_id;
  for (const json& m : delta) by_id[m["message_id"]] = m;
  EXPECT_EQ(by_id.size(), 3u) << delta.dump();
  EXPECT_FALSE(by_id.count(kept));
  EXPECT_EQ(by_id[edited]["content"], "final");
  EXPECT_TRUE(by_id[edited]["date_last_updated"].is_string());
  EXPECT_FALSE(by_id[edited].contains("date_removed"));
  EXPECT_TRUE(by_id[removed]["date_removed"].is_string());
  EXPECT_FALSE(by_id[fresh].contains("date_removed"));

  // The full list leaves the removed message out, newest first.
  const json all = get_json("/workspace/workspaces/" + group + "/messages/latest?limit=9999", member)["messages"];
  std::vector<std::string> ids;
  for (const json& m : all) ids.push_back(m["message_id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{fresh, edited, kept}));
  EXPECT_EQ(get_json("/workspace/workspaces/" + group + "/messages/latest?limit=1", member)["messages"].size(), 1u);
  EXPECT_EQ(h.get("/workspace/workspaces/" + group + "/messages/latest?last_pulled_at=yesterday", member).status, 400);
  EXPECT_EQ(h.get("/workspace/workspaces/" + group + "/messages/id/" + removed, member).status, 404);
}

TEST_F(Workspaces, ASentMessageEchoesTheOptimisticIdAndReachesEveryMemberIncludingTheSender) {
  const std::string optimistic = "0b9e6c1e-6f0e-4a57-9d8e-3f1d2c4b5a69";
  const std::string before = iso8601(h.clock.now());
  const json record = send(member, group, "hello",
                           {{"optimistic_message_id", optimistic},
                            {"attachments", {{{"name", "plan.pdf"}, {"content_type", "application/pdf"}, {"size", 1200},
                                              {"correlation_id", "c-1"}}}}});
  EXPECT_EQ(record["optimistic_message_id"], optimistic);
  EXPECT_NE(record["message_id"], optimistic);
  EXPECT_EQ(record["sent_by"]["user_id"], member);
  // The service's time of acceptance.
  EXPECT_GE(record["date_delivered"].get<std::string>(), before);
  EXPECT_LE(record["date_delivered"].get<std::string>(), iso8601(h.clock.now()));
  EXPECT_EQ(record["workspace_id"], group);
  ASSERT_EQ(record["attachments"].size(), 1u);
  EXPECT_EQ(record["attachments"][0]["correlation_id"], "c-1");
  EXPECT_EQ(record["attachments"][0]["status"]["description"], "Waiting for Contents");
  EXPECT_TRUE(record["reaction_totals"].empty());

  const auto events = h.hub.named("new-workspace-message");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(sorted(events[0].user_ids), sorted({owner, member, other}));
  EXPECT_EQ(events[0].argument, record);

  const json last = get_json("/workspace/workspaces/" + group, owner)["last_message"];
  EXPECT_EQ(last["message_id"], record["message_id"]);
  EXPECT_EQ(last["attachment_count"], 1);
}

TEST_F(Workspaces, OnlyTheSenderEditsOrDeletesAMessage) {
  const json record = send(owner, group, "original");
  const std::string path = "/workspace/workspaces/" + group + "/messages/" + record["message_id"].get<std::string>();
  EXPECT_EQ(h.send("PUT", path, member, {{"content", "hijacked"}}).status, 403);
  EXPECT_EQ(h.request("DELETE", path, member).status, 403);
  EXPECT_EQ(h.send("PUT", path, outsider, {{"content", "hijacked"}}).status, 404);
  EXPECT_EQ(h.request("DELETE", path, outsider).status, 404);
  EXPECT_EQ(message_as(member, record["message_id"])["content"], "original");
  EXPECT_TRUE(h.hub.named("workspace-message-updated").empty());

  const Call edited = h.send("PUT", path, owner, {{"content", "revised"}});
  ASSERT_EQ(edited.status, 200) << edited.body;
  EXPECT_EQ(edited.json()["content"], "revised");
  const auto updates = h.hub.named("workspace-message-updated");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].argument["content"], "revised");
  EXPECT_EQ(updates[0].argument["message_id"], record["message_id"]);
  EXPECT_TRUE(updates[0].argument["removed_attachment_ids"].is_array());

  ASSERT_EQ(h.request("DELETE", path, owner).status, 200);
  const auto removals = h.hub.named("workspace-message-removed");
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(removals[0].argument, json({{"message_id", record["message_id"]}, {"workspace_id", group}}));
  EXPECT_EQ(h.request("DELETE", path, owner).status, 404);
}

TEST_F(Workspaces, TypingIsToldToTheOtherMembersOnly) {
  ASSERT_EQ(h.request("POST", "/workspace/workspaces/" + group + "/typing-message", member).status, 204);
  const auto typing = h.hub.named("user-typing-workspace-message");
  ASSERT_EQ(typing.size(), 1u);
  EXPECT_EQ(sorted(typing[0].user_ids), sorted({owner, other}));
  EXPECT_EQ(typing[0].argument["workspace_id"], group);
  EXPECT_EQ(typing[0].argument["user"]["user_id"], member);
}

TEST_F(Workspaces, OwnerOnlyChangesAndTheirEvents) {
  const std::string base = "/workspace/workspaces/" + group;
  EXPECT_EQ(h.send("PUT", base + "/name", member, {{"name", "Mine now"}}).status, 403);
  EXPECT_EQ(h.request("DELETE", base, member).status, 403);
  EXPECT_EQ(h.request("POST", base + "/avatar", member, solid_jpeg(4, 4), {{"content-type", "image/jpeg"}}).status, 403);

  ASSERT_EQ(h.send("PUT", base + "/name", owner, {{"name", "Quarterly"}}).status, 200);
  const auto renamed = h.hub.named("workspace-name-updated");
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0].argument, json({{"workspace_id", group}, {"name", "Quarterly"}}));
  EXPECT_EQ(sorted(renamed[0].user_ids), sorted({owner, member, other}));

  const std::string jpeg = solid_jpeg(4, 4);
  ASSERT_EQ(h.request("POST", base + "/avatar", owner, jpeg, {{"content-type", "image/jpeg"}}).status, 204);
  EXPECT_EQ(h.hub.named("workspace-avatar-updated").at(0).argument, group);
  const Call avatar = h.get(base + "/avatar", member);
  EXPECT_EQ(avatar.status, 200);
  EXPECT_EQ(avatar.body, jpeg);
  EXPECT_EQ(avatar.content_type, "image/jpeg");
  EXPECT_TRUE(get_json(base, member)["has_avatar"]);
  EXPECT_EQ(h.request("POST", base + "/avatar", owner, jpeg, {{"content-type", "image/png"}}).status, 400);
  ASSERT_EQ(h.request("DELETE", base + "/avatar", owner).status, 204);
  EXPECT_EQ(h.hub.named("workspace-avatar-removed").at(0).argument, group);
  EXPECT_EQ(h.get(base + "/avatar", member).status, 404);

  ASSERT_EQ(h.request("DELETE", base, owner).status, 200);
  const auto removed = h.hub.named("workspace-removed");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].argument["mode"], "Delete");
  EXPECT_EQ(removed[0].argument["name"], "Quarterly");
  EXPECT_EQ(sorted(removed[0].user_ids), sorted({owner, member, other}));
  EXPECT_EQ(h.get(base, member).status, 404);
  EXPECT_TRUE(get_json("/workspace/workspaces", member).empty());
}

TEST_F(Workspaces, ANewGroupBelongsToItsCreatorAlone) {
  const Call created = h.send("POST", "/workspace/workspaces", outsider, {{"name", "  Solo  "}, {"read_only", true}});
  ASSERT_EQ(created.status, 200);
  const json record = created.json();
  EXPECT_EQ(record["primary_user"]["user_id"], outsider);
  EXPECT_EQ(record["member_count"], 1);
  EXPECT_EQ(record["read_only"], true);
  EXPECT_EQ(record["is_direct"], false);
  const auto announced = h.hub.named("new-workspace");
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].user_ids, std::vector<std::string>{outsider});
  EXPECT_EQ(announced[0].argument, record);
}

TEST_F(Workspaces, AReadOnlyGroupTakesPostsFromItsOwnerAndShowsMembersOnlyTheOwner) {
  const std::string board = h.send("POST", "/workspace/workspaces", owner, {{"name", "News"}, {"read_only", true}})
                                .json()["workspace_id"];
  workspaces::add_member(*h.store, h.clock, board, member);
  EXPECT_EQ(h.send("POST", "/workspace/workspaces/" + board + "/messages", member,
                   {{"content", "hi"}, {"date_sent", iso8601(h.clock.now())}})
                .status,
            403);
  send(owner, board, "announcement");
  const json seen_by_member = get_json("/workspace/workspaces/" + board + "/additional-users", member);
  ASSERT_EQ(seen_by_member.size(), 1u);
  EXPECT_EQ(seen_by_member[0]["user_id"], owner);
  EXPECT_EQ(get_json("/workspace/workspaces/" + board + "/additional-users", owner).size(), 2u);
}

TEST_F(Workspaces, DirectConversationsAreHiddenPerUserAndShowAgainOnANewMessage) {
  const workspaces::WorkspaceRow direct = workspaces::create_direct_workspace(*h.store, h.clock, owner, member);
  const std::string base = "/workspace/workspaces/" + direct.workspace_id;
  EXPECT_EQ(h.send("PUT", "/workspace/workspaces/" + group + "/hide", owner, {{"hidden", true}}).status, 400);

  const Call hidden = h.send("PUT", base + "/hide", member, {{"hidden", true}});
  ASSERT_EQ(hidden.status, 200);
  EXPECT_TRUE(hidden.json()["hidden"]);
  EXPECT_FALSE(get_json(base, owner)["hidden"]);
  EXPECT_EQ(h.hub.named("workspace-hidden").at(0).user_ids, std::vector<std::string>{member});

  const json as_member = get_json(base, member);
  EXPECT_EQ(as_member["avatar_info"]["user_id"], owner);
  EXPECT_EQ(get_json(base, owner)["avatar_info"]["user_id"], member);
  EXPECT_EQ(as_member["member_count"], 2);
  EXPECT_EQ(get_json("/workspace/workspaces/direct-with/" + member, owner).size(), 1u);
  EXPECT_TRUE(get_json("/workspace/workspaces/direct-with/" + other, owner).empty());

  send(owner, direct.workspace_id, "are you there?");
  EXPECT_FALSE(get_json(base, member)["hidden"]);
}

TEST_F(Workspaces, ListsWithLatestMessagesAndSearchStayWithinTheCallersWorkspaces) {
  send(owner, group, "The Budget is due");
  const std::string secret = create_group(outsider, "Elsewhere");
  send(outsider, secret, "budget of someone else");

  const json with_messages = get_json("/workspace/workspaces/with-latest-messages?limit=9999", member);
  ASSERT_EQ(with_messages.size(), 1u);
  EXPECT_EQ(with_messages[0]["last_page"]["messages"].size(), 1u);
  EXPECT_EQ(with_messages[0]["additional_users"].size(), 3u);

  const Call found = h.send("POST", "/workspace/workspaces/search", member, {{"text", "BUDGET"}});
  ASSERT_EQ(found.status, 200);
  ASSERT_EQ(found.json()["messages"].size(), 1u);
  EXPECT_EQ(found.json()["messages"][0]["workspace_id"], group);
  // The text is matched as text, never as a pattern.
  EXPECT_TRUE(h.send("POST", "/workspace/workspaces/search", member, {{"text", "%"}}).json()["messages"].empty());
}

TEST_F(Workspaces, TheDemoSeedGivesEveryDemoUserConversationsOnce) {
  seed_demo(*h.context);
  seed_workspaces_demo(*h.context);
  seed_workspaces_demo(*h.context);
  for (const DemoUser& user : kDemoUsers) {
    h.tokens.users.insert(std::string(user.user_id));
    const json list = get_json("/workspace/workspaces", std::string(user.user_id));
    EXPECT_EQ(list.size(), 3u) << user.first_name;
    for (const json& workspace : list) EXPECT_TRUE(workspace["last_message"].is_object());
  }
  // One unread message at most per conversation.
  EXPECT_LE(unread_ids(std::string(kDemoUsers[0].user_id)).size(), 3u);
}

}  // namespace
}  // namespace talvo::testing
