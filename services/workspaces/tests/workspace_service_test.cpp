// The workspace routes in process: bookkeeping of unread and new-reaction elements, the delta
// pull, reactions, who may change what, and who is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "workspace_fixture.hpp"
#include "seed/demo_seed.hpp"
#include "workspaces/workspace_records.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

class Workspaces : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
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

  // What a delta pull since `pulled` shows of the message (null: nothing); the per-workspace pull
  // and the one across workspaces must answer the same record.
  json delta_record(const std::string& token, const std::string& pulled, const std::string& id) {
    std::string encoded = pulled;
    if (const auto plus = encoded.find('+'); plus != std::string::npos) encoded.replace(plus, 1, "%2B");
    const auto find = [&](const std::string& target) {
      json record;
      const json answer = get_json(target, token);
      for (const json& m : answer["messages"]) {
        if (m["message_id"] == id) record = m;
      }
      return record;
    };
    const json record = find("/workspace/workspaces/" + group + "/messages/latest?limit=9999&last_pulled_at=" + encoded);
    EXPECT_EQ(find("/workspace/workspaces/message-changes?last_pulled_at=" + encoded), record) << "the pulls differ";
    return record;
  }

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

TEST_F(Workspaces, EveryReactionChangeMarksItsMessageChangedForBothDeltaPulls) {
  const std::string id = send(owner, group, "react to me")["message_id"];
  struct Step {
    const char* what;
    const char* method;
    const char* type;
    json totals;
  };
  const Step steps[] = {
      {"added", "POST", "like", {{"like", 1}}},
      {"changed", "PUT", "love", {{"love", 1}}},
      {"removed", "DELETE", "", json::object()},
  };
  for (const Step& step : steps) {
    h.clock.advance(std::chrono::seconds(60));
    const std::string pulled = iso8601(h.clock.now());
    h.clock.advance(std::chrono::seconds(60));
    EXPECT_TRUE(delta_record(owner, pulled, id).is_null()) << step.what << ": nothing changed yet";
    ASSERT_EQ(react(step.method, member, id, step.type).status, 200) << step.what;
    const json record = delta_record(owner, pulled, id);
    ASSERT_TRUE(record.is_object()) << step.what;
    EXPECT_EQ(record["reaction_totals"], step.totals) << step.what;
  }
}

TEST_F(Workspaces, MessageChangesCoverEveryWorkspaceOfTheCallerAndNoOther) {
  const workspaces::WorkspaceRow direct = workspaces::create_direct_workspace(*h.store, h.clock, member, other);
  const std::string old_in_group = send(owner, group, "old")["message_id"];
  const std::string elsewhere = create_group(outsider, "Elsewhere");
  h.clock.advance(std::chrono::seconds(60));
  const std::string pulled = iso8601(h.clock.now());
  h.clock.advance(std::chrono::seconds(60));
  const std::string fresh_direct = send(other, direct.workspace_id, "new and direct")["message_id"];
  const std::string removed = send(owner, group, "soon gone")["message_id"];
  ASSERT_EQ(h.request("DELETE", "/workspace/workspaces/" + group + "/messages/" + removed, owner).status, 200);
  send(outsider, elsewhere, "not for the member");

  const std::string before = iso8601(h.clock.now());
  const Call answer = h.get("/workspace/workspaces/message-changes?last_pulled_at=" + pulled, member);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const json changes = answer.json();
  std::map<std::string, json> by_id;
  for (const json& m : changes["messages"]) by_id[m["message_id"]] = m;
  EXPECT_EQ(by_id.size(), 2u) << changes.dump();
  EXPECT_FALSE(by_id.count(old_in_group));
  EXPECT_EQ(by_id[fresh_direct]["workspace_id"], direct.workspace_id);
  EXPECT_EQ(by_id[fresh_direct]["content"], "new and direct");
  EXPECT_EQ(by_id[removed]["workspace_id"], group);
  EXPECT_TRUE(by_id[removed]["date_removed"].is_string());
  // The same records as the workspace's own delta.
  EXPECT_EQ(by_id[removed], delta_record(member, pulled, removed));
  // The service's time of the pull, for the next one.
  ASSERT_TRUE(changes["pulled_at"].is_string());
  EXPECT_GE(changes["pulled_at"].get<std::string>(), before);
  EXPECT_LE(changes["pulled_at"].get<std::string>(), iso8601(h.clock.now()));

  // Nothing of a workspace the caller is not in, even when asked since the beginning.
  const json everything = get_json("/workspace/workspaces/message-changes?last_pulled_at=1970-01-01T00:00:00Z", outsider);
  ASSERT_EQ(everything["messages"].size(), 1u);
  EXPECT_EQ(everything["messages"][0]["workspace_id"], elsewhere);
  for (const char* query : {"", "?last_pulled_at=", "?last_pulled_at=yesterday", "?since=2026-01-01T00:00:00Z"}) {
    const Call refused = h.get(std::string("/workspace/workspaces/message-changes") + query, member);
    EXPECT_EQ(refused.status, 400) << query;
    EXPECT_EQ(refused.json()["code"], "invalid-request") << query;
  }
}

TEST_F(Workspaces, TimesFarOutsideTheUsualYearsAreKeptExactlyOrMovedIntoTheWindow) {
  send(owner, group, "one");
  // A pull since a time before or after everything, however far, is read as that time.
  struct Pull {
    const char* since;
    bool sees_message;
  };
  for (const Pull& pull : {Pull{"1600-01-01T00:00:00Z", true}, Pull{"0000-01-01T00:00:00%2B01:00", true},
                           Pull{"1969-12-31T23:59:59.500Z", true}, Pull{"2300-01-01T00:00:00Z", false},
                           Pull{"9999-12-31T23:59:59.999Z", false}}) {
    const Call latest =
        h.get("/workspace/workspaces/" + group + "/messages/latest?limit=9999&last_pulled_at=" + pull.since, member);
    ASSERT_EQ(latest.status, 200) << pull.since << ": " << latest.body;
    EXPECT_EQ(latest.json()["messages"].size(), pull.sees_message ? 1u : 0u) << pull.since;
    const Call changes = h.get(std::string("/workspace/workspaces/message-changes?last_pulled_at=") + pull.since, member);
    ASSERT_EQ(changes.status, 200) << pull.since;
    EXPECT_EQ(changes.json()["messages"].size(), pull.sees_message ? 1u : 0u) << pull.since;
  }
  EXPECT_EQ(h.get("/workspace/workspaces/" + group + "/messages/latest?last_pulled_at=10000-01-01T00:00:00Z", member).status,
            400);

  // The sender's clock sets `date_sent` within five minutes ahead of the service and a day behind;
  // `date_delivered` is the service's time.
  using std::chrono::hours;
  using std::chrono::minutes;
  using Time = std::chrono::sys_time<std::chrono::milliseconds>;
  struct Sent {
    std::string date_sent;
    std::function<Time(Time)> stored;  // from the service's time; nullptr: kept as sent
  };
  const auto now = std::chrono::floor<std::chrono::milliseconds>(h.clock.now());
  const auto day_behind = [](Time at) { return at - hours(24); };
  const auto ahead = [](Time at) { return at + minutes(5); };
  const Sent cases[] = {
      {iso8601(now + minutes(4)), nullptr},
      {iso8601(now - hours(23)), nullptr},
      {iso8601(now + hours(1)), ahead},
      {iso8601(now - hours(24 * 3)), day_behind},
      {"1600-01-01T00:00:00Z", day_behind},
      {"1969-12-31T23:59:59.500Z", day_behind},
      {"9999-12-31T23:59:59.999+00:00", ahead},
  };
  for (const Sent& c : cases) {
    const Call sent = h.send("POST", "/workspace/workspaces/" + group + "/messages", owner,
                             {{"content", "dated"}, {"date_sent", c.date_sent}});
    ASSERT_EQ(sent.status, 200) << c.date_sent << ": " << sent.body;
    const auto delivered = parse_iso8601(sent.json()["date_delivered"].get<std::string>(), Iso8601Form::WithOffset);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(sent.json()["date_sent"], c.stored ? iso8601(c.stored(*delivered)) : c.date_sent) << c.date_sent;
  }
}

TEST_F(Workspaces, AResentMessageUnderItsOptimisticIdStoresNothingNewAndAnswersTheFirstRecord) {
  const std::string optimistic = "2c5e8a1f-3b7d-4e9a-8f6c-1d2e3f4a5b6c";
  const json first = send(member, group, "hello", {{"optimistic_message_id", optimistic},
                                                  {"attachments", {{{"name", "a.pdf"}, {"size", 3}}}}});
  const std::size_t events = h.hub.events.size();
  const json again = send(member, group, "hello", {{"optimistic_message_id", optimistic},
                                                  {"attachments", {{{"name", "a.pdf"}, {"size", 3}}}}});
  EXPECT_EQ(again, first);
  EXPECT_EQ(h.hub.events.size(), events) << "a retry announces nothing";
  EXPECT_EQ(get_json("/workspace/workspaces/" + group + "/messages/latest", owner)["messages"].size(), 1u);
  EXPECT_EQ(unread_ids(owner), std::vector<std::string>{first["message_id"]});

  // The key is the sender's in that workspace: another sender, or another workspace, is a new message.
  const std::string own_group = create_group(member, "Mine");
  EXPECT_NE(send(owner, group, "same key", {{"optimistic_message_id", optimistic}})["message_id"], first["message_id"]);
  EXPECT_NE(send(member, own_group, "same key", {{"optimistic_message_id", optimistic}})["message_id"],
            first["message_id"]);

  // A retry after an edit or a deletion gets the message as it is now, and does not bring it back.
  const std::string path = "/workspace/workspaces/" + group + "/messages/" + first["message_id"].get<std::string>();
  ASSERT_EQ(h.send("PUT", path, member, {{"content", "hello, edited"}}).status, 200);
  EXPECT_EQ(send(member, group, "hello", {{"optimistic_message_id", optimistic}})["content"], "hello, edited");
  ASSERT_EQ(h.request("DELETE", path, member).status, 200);
  const json after_deletion = send(member, group, "hello", {{"optimistic_message_id", optimistic}});
  EXPECT_EQ(after_deletion["message_id"], first["message_id"]);
  EXPECT_TRUE(after_deletion["date_removed"].is_string());
  EXPECT_EQ(h.get(path.substr(0, path.rfind('/')) + "/id/" + first["message_id"].get<std::string>(), member).status, 404);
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
    // The pending conversations of the seeded invitations have no messages.
    json list = json::array();
    for (const json& workspace : get_json("/workspace/workspaces", std::string(user.user_id))) {
      if (!workspace["invitation_id"].is_string()) list.push_back(workspace);
    }
    EXPECT_EQ(list.size(), 3u) << user.first_name;
    for (const json& workspace : list) EXPECT_TRUE(workspace["last_message"].is_object());
  }
  // One unread message at most per conversation.
  EXPECT_LE(unread_ids(std::string(kDemoUsers[0].user_id)).size(), 3u);
}

}  // namespace
}  // namespace talvo::testing
