// The note service over real HTTP: the in-process server with its hub.
#include <gtest/gtest.h>

#include <set>

#include "core/clock.hpp"
#include "core/validate.hpp"
#include "seed/demo_seed.hpp"
#include "testing/accounts.hpp"
#include "testing/refusals.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;

// This id has the form clients give notes made offline, so sync pairs it with a service id for the
// owner instead of treating it as a service id.
constexpr const char* kClientId = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// A failure shows at most the first 300 bytes of the body. It then returns a null value, so later
// checks fail on their values rather than on parsing an error body.
json ok(const HttpResult& answer) {
  EXPECT_EQ(answer.status, 200) << answer.body.substr(0, 300);
  return answer.status == 200 ? answer.json() : json();
}

// Routes are added under "/notes" with paths that themselves begin with "/notes", hence the
// doubled prefix.
json list(TestServer& server, const Session& session) { return ok(call(server, "GET", "/notes/notes", session)); }

// Gives an empty text when the object has no note_id.
std::string id_of(const json& note) { return note.value("note_id", ""); }

// Every node is one the editor knows, with the shape its type asks for.
void expect_editor_document(const std::string& content, std::set<std::string>& seen) {
  // Parsing without exceptions turns bad text into a discarded value, which then fails the array
  // check below instead of throwing.
  const json document = json::parse(content, nullptr, false);
  ASSERT_TRUE(document.is_array() && !document.empty()) << content;
  // An ASSERT inside this lambda returns only from the lambda, so a bad node stops the check of
  // its own leaves while the other nodes are still checked.
  auto leaves = [&](const json& node) {
    ASSERT_TRUE(node["children"].is_array() && !node["children"].empty()) << node;
    for (const json& leaf : node["children"]) {
      ASSERT_TRUE(leaf["text"].is_string()) << leaf;
      // Besides text, a leaf may carry only the four marks, each set to true. Every mark met is
      // recorded so that callers can require that certain marks appear.
      for (const auto& [key, value] : leaf.items()) {
        if (key == "text") continue;
        EXPECT_TRUE((key == "bold" || key == "italic" || key == "underline" || key == "strikethrough") && value == true)
            << leaf;
        seen.insert(key);
      }
    }
  };
  // A bulleted list holds list items that each have leaves. Any other node must be a paragraph or
  // a check-list item, and the latter needs a boolean checked.
  for (const json& node : document) {
    const std::string type = node.value("type", "");
    seen.insert(type);
    if (type == "bulleted-list") {
      for (const json& item : node["children"]) {
        EXPECT_EQ(item["type"], "list-item");
        leaves(item);
      }
    } else {
      EXPECT_TRUE(type == "paragraph" || type == "check-list-item") << node;
      if (type == "check-list-item") {
        EXPECT_TRUE(node["checked"].is_boolean()) << node;
      }
      leaves(node);
    }
  }
}

// Each test gets its own server and an owner signed up under a fresh number.
class Notes : public ::testing::Test {
 protected:
  TestServer server;
  Session owner = sign_up(server, fresh_number(), "Olive", "Owner");
};

TEST_F(Notes, CreateAnswersTheStoredNoteOfTheCaller) {
  const json empty = ok(call(server, "POST", "/notes/notes", owner, json::object()));
  EXPECT_FALSE(is_client_made_id(id_of(empty))) << empty;
  EXPECT_TRUE(empty["name"].is_null());
  EXPECT_TRUE(empty["content"].is_null());
  EXPECT_EQ(empty["user_id"], owner.user_id);
  EXPECT_EQ(empty["description"], "Available");
  EXPECT_TRUE(parse_iso8601(empty["date_created"].get<std::string>(), Iso8601Form::WithOffset)) << empty;
  EXPECT_TRUE(empty["date_last_updated"].is_null());

  // Kept as sent, not re-serialised.
  const std::string content = R"([ {"type":"paragraph", "children":[{"text":"Caf\u00e9 \"x\"", "bold":true}]} ]  )";
  // The one-second step gives the second note a later date_created. The newest-first order checked
  // below then does not rest on a tie.
  server.clock().advance(std::chrono::seconds(1));
  const json full = ok(call(server, "POST", "/notes/notes", owner, {{"name", "Groceries"}, {"content", content}}));
  EXPECT_EQ(full["name"], "Groceries");
  // The text is compared whole, so its spaces, escapes and trailing blanks must come back byte for
  // byte.
  EXPECT_EQ(full["content"], content);
  EXPECT_NE(id_of(full), id_of(empty));

  // The list sorts by the last update, or by creation when there is none. Neither note was
  // updated, so the later one comes first.
  EXPECT_EQ(list(server, owner), json::array({full, empty})) << "newest first";
  EXPECT_EQ(ok(call(server, "GET", "/notes/notes/" + id_of(full), owner)), full);
}

TEST_F(Notes, SyncStoresANoteMadeOfflineOnceAndUpdatesItOnEveryResend) {
  auto hub = open_hub(server, owner);
  // Fields the service does not take are dropped: status and user_id, and a date_created that
  // gives way to the server's clock.
  const json first = ok(call(server, "POST", "/notes/notes/sync", owner,
                             {{"note_id", kClientId}, {"name", "Offline"}, {"content", "[1]"}, {"status", "Pending"},
                              {"user_id", owner.user_id}, {"date_created", "2026-01-01T00:00:00.000Z"}}));
  const std::string id = id_of(first);
  EXPECT_FALSE(is_client_made_id(id)) << first;
  EXPECT_EQ(first["name"], "Offline");
  // The answer is built from the stored fields only, so unknown fields sent in never echo back.
  EXPECT_FALSE(first.contains("status"));
  EXPECT_EQ(first["client_id"], kClientId) << "names the note the client showed under it";
  // The event names the client-made id too: it may reach the client before the answer does.
  EXPECT_EQ(next_event(*hub, "note-created"), first);

  // The answer was lost: the client sends the same note again, perhaps changed since.
  const json resent =
      ok(call(server, "POST", "/notes/notes/sync", owner, {{"note_id", kClientId}, {"name", "Offline"}, {"content", "[2]"}}));
  // The same client-made id finds the stored pairing, so the note is updated in place and no
  // second one is added.
  EXPECT_EQ(id_of(resent), id);
  EXPECT_EQ(resent["client_id"], kClientId);
  EXPECT_EQ(resent["content"], "[2]");
  EXPECT_EQ(next_event(*hub, "note-updated"), resent);

  // A service id goes through the owner check. The name is left out of this body, so it keeps its
  // stored value.
  const json saved = ok(call(server, "POST", "/notes/notes/sync", owner, {{"note_id", id}, {"content", "[3]"}}));
  EXPECT_EQ(id_of(saved), id);
  EXPECT_EQ(saved["content"], "[3]");
  EXPECT_EQ(saved["name"], "Offline") << "fields left out stay";
  EXPECT_EQ(next_event(*hub, "note-updated"), saved);
  EXPECT_EQ(list(server, owner), json::array({saved}));

  // Without an id, or with a null one, every sync stores a new note.
  const json loose = ok(call(server, "POST", "/notes/notes/sync", owner, {{"name", "No id"}}));
  EXPECT_FALSE(loose.contains("client_id")) << loose;
  // The test expects a null note_id to behave like a missing one.
  const json null_id = ok(call(server, "POST", "/notes/notes/sync", owner, {{"note_id", nullptr}, {"name", "Null id"}}));
  // Three distinct ids show that each of the three syncs made its own note.
  EXPECT_EQ(std::set<std::string>({id, id_of(loose), id_of(null_id)}).size(), 3u);
  EXPECT_EQ(list(server, owner).size(), 3u);

  // An unknown id that is not client-made is refused as not found, and the count below shows
  // nothing was stored.
  EXPECT_EQ(call(server, "POST", "/notes/notes/sync", owner, {{"note_id", "no-such-note"}}).json()["code"],
            "note-not-found");
  EXPECT_EQ(list(server, owner).size(), 3u);

  // The pairing is stored, not remembered in memory.
  server.restart();
  EXPECT_EQ(id_of(ok(call(server, "POST", "/notes/notes/sync", owner, {{"note_id", kClientId}, {"content", "[4]"}}))), id);
  EXPECT_EQ(list(server, owner).size(), 3u);
}

TEST_F(Notes, NameAndContentChangeOneAtATime) {
  const json note = ok(call(server, "POST", "/notes/notes", owner, {{"name", "Draft"}, {"content", "[]"}}));
  const std::string path = "/notes/notes/" + id_of(note);
  // The five-second step makes the update time later than the creation time. The two are compared
  // as text, which orders them here because both come from the same formatting.
  server.clock().advance(std::chrono::seconds(5));

  const json renamed = ok(call(server, "PUT", path + "/name", owner, {{"name", "Final"}}));
  EXPECT_EQ(renamed["name"], "Final");
  EXPECT_EQ(renamed["content"], "[]");
  EXPECT_GT(renamed["date_last_updated"].get<std::string>(), note["date_created"].get<std::string>());

  const json rewritten = ok(call(server, "PUT", path + "/content", owner, {{"content", "[{}]"}}));
  EXPECT_EQ(rewritten["name"], "Final");
  EXPECT_EQ(rewritten["content"], "[{}]");

  // Null clears the name and leaves the content as it was.
  EXPECT_TRUE(ok(call(server, "PUT", path + "/name", owner, {{"name", nullptr}}))["name"].is_null());
  EXPECT_EQ(ok(call(server, "GET", path, owner))["content"], "[{}]");
}

// Two connections of the owner must both get every event, in the order the calls were made. The
// onboard call sends one notes-created event carrying the whole array.
TEST_F(Notes, HubEventsReachEveryConnectionOfTheOwnerAndNobodyElse) {
  const Session other = sign_up(server, fresh_number(), "Otto", "Other");
  auto first = open_hub(server, owner);
  auto second = open_hub(server, owner);
  auto others = open_hub(server, other);

  const json created = ok(call(server, "POST", "/notes/notes", owner, json::object()));
  const std::string path = "/notes/notes/" + id_of(created);
  const json named = ok(call(server, "PUT", path + "/name", owner, {{"name", "Named"}}));
  const json written = ok(call(server, "PUT", path + "/content", owner, {{"content", "[]"}}));
  const json examples = ok(call(server, "POST", "/notes/notes/onboard", owner));
  ASSERT_EQ(call(server, "DELETE", path, owner).status, 200);

  for (HubClient* hub : {first.get(), second.get()}) {
    EXPECT_EQ(next_event(*hub, "note-created"), created);
    EXPECT_EQ(next_event(*hub, "note-updated"), named);
    EXPECT_EQ(next_event(*hub, "note-updated"), written);
    EXPECT_EQ(next_event(*hub, "notes-created"), examples);
    EXPECT_EQ(next_event(*hub, "note-deleted"), json({{"note_id", id_of(created)}}));
  }
  // The other user's first event is about their own note: none of the owner's reached them.
  const json own = ok(call(server, "POST", "/notes/notes", other, json::object()));
  const auto message = others->next_message();
  ASSERT_TRUE(message);
  EXPECT_EQ((*message)["target"], "note-created");
  EXPECT_EQ((*message)["arguments"][0], own);
}

TEST_F(Notes, DeleteAnswersTheIdAndTheNoteIsGone) {
  const json kept = ok(call(server, "POST", "/notes/notes", owner, {{"name", "Kept"}}));
  const std::string id = id_of(ok(call(server, "POST", "/notes/notes", owner, {{"name", "Gone"}})));
  EXPECT_EQ(ok(call(server, "DELETE", "/notes/notes/" + id, owner)), json({{"note_id", id}}));
  EXPECT_EQ(call(server, "GET", "/notes/notes/" + id, owner).status, 404);
  // A second delete meets an id that is now unknown, so it answers 404 just like any other unknown
  // id.
  EXPECT_EQ(call(server, "DELETE", "/notes/notes/" + id, owner).status, 404);
  EXPECT_EQ(list(server, owner), json::array({kept}));
}

TEST_F(Notes, OnboardingGivesExampleDocumentsOfTheEditorsModel) {
  const json examples = ok(call(server, "POST", "/notes/notes/onboard", owner));
  ASSERT_GE(examples.size(), 2u);
  std::set<std::string> seen;
  for (const json& note : examples) {
    EXPECT_TRUE(note["name"].is_string()) << note;
    expect_editor_document(note["content"], seen);
  }
  // The examples together must show each of these node types and marks at least once.
  for (const char* wanted : {"paragraph", "bulleted-list", "check-list-item", "bold", "italic"}) {
    EXPECT_TRUE(seen.count(wanted)) << wanted;
  }
  EXPECT_EQ(list(server, owner).size(), examples.size());
}

// There are 2000 paragraphs of 10 leaves each. An odd w marks a leaf bold, so each paragraph has
// five bold words.
TEST_F(Notes, ALongNoteWithMarksFitsAndAnOversizedOneIsRefused) {
  // 20,000 words in 2,000 paragraphs, every other word bold.
  json document = json::array();
  for (int p = 0; p < 2000; ++p) {
    json children = json::array();
    for (int w = 0; w < 10; ++w) {
      json leaf = {{"text", "word" + std::to_string(p * 10 + w) + " "}};
      if (w % 2) leaf["bold"] = true;
      children.push_back(leaf);
    }
    document.push_back({{"type", "paragraph"}, {"children", children}});
  }
  const std::string content = document.dump();
  const json saved = ok(call(server, "POST", "/notes/notes/sync", owner, {{"note_id", kClientId}, {"content", content}}));
  EXPECT_EQ(ok(call(server, "GET", "/notes/notes/" + id_of(saved), owner))["content"], content);

  // A 6 MiB paste: about a third of its characters are quotes, escaped again in the body.
  std::string pasted = "[{\"type\":\"paragraph\",\"children\":[{\"text\":\"";
  while (pasted.size() < (std::size_t{6} << 20)) pasted += R"(\"quoted\" words, )";
  pasted += "\"}]}]";
  const json big = ok(call(server, "POST", "/notes/notes/sync", owner, {{"note_id", kClientId}, {"content", pasted}}));
  EXPECT_EQ(id_of(big), id_of(saved));
  EXPECT_EQ(ok(call(server, "GET", "/notes/notes/" + id_of(saved), owner))["content"], pasted);
  // The content is put back to the short document, so the refused write below can be shown to
  // change nothing.
  ASSERT_EQ(ok(call(server, "PUT", "/notes/notes/" + id_of(saved) + "/content", owner, {{"content", content}}))["content"],
            content);

  // One byte over the content limit gives a body far below the route's 40 MiB, so the 413 comes
  // from the field limit. The GET then shows the stored content kept.
  const std::string oversized(std::size_t{16 << 20} + 1, 'x');
  const HttpResult refused = call(server, "PUT", "/notes/notes/" + id_of(saved) + "/content", owner, {{"content", oversized}});
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(ok(call(server, "GET", "/notes/notes/" + id_of(saved), owner))["content"], content);
}

TEST_F(Notes, BadInputIsRefusedWithAJsonErrorAndChangesNothing) {
  const json fixture = ok(call(server, "POST", "/notes/notes", owner, {{"name", "Fixture"}, {"content", "[]"}}));
  const std::string one = "/notes/notes/" + id_of(fixture);
  // Both texts are one byte past their field limits.
  const std::string huge_content(std::size_t{16 << 20} + 1, 'c');
  const std::string long_name(std::size_t{64 << 10} + 1, 'n');
  const char* invalid = "invalid-request";
  const char* too_large = "payload-too-large";
  // Each row sends a raw body, not all of it JSON, and names the status and error code expected.
  // Content must be text, so an array, object or boolean is refused. The 41 MiB string passes the
  // 40 MiB body limit of sync. The test expects the 64-deep nesting refused with 400.
  expect_refusals(server, owner.access_token, {
      {"POST", "/notes/notes", "{", 400, invalid},
      {"POST", "/notes/notes", "[]", 400, invalid},
      {"POST", "/notes/notes", R"({"content":[{"type":"paragraph"}]})", 400, invalid},
      {"POST", "/notes/notes", R"({"name":5})", 400, invalid},
      {"POST", "/notes/notes", R"({"note_id":12})", 400, invalid},
      {"POST", "/notes/notes", R"({"content":")" + huge_content + "\"}", 413, too_large},
      {"POST", "/notes/notes", R"({"name":")" + long_name + "\"}", 413, too_large},
      {"POST", "/notes/notes/sync", "", 400, invalid},
      {"POST", "/notes/notes/sync", R"({"note_id":")" + std::string(kClientId) + R"(","content":{"blocks":[]}})", 400, invalid},
      {"POST", "/notes/notes/sync", R"({"note_id":")" + id_of(fixture) + R"(","content":true})", 400, invalid},
      {"POST", "/notes/notes/sync", R"({"note_id":")" + id_of(fixture) + R"(","content":")" + huge_content + "\"}", 413, too_large},
      {"POST", "/notes/notes/sync", "\"" + std::string(41 << 20, 'x') + "\"", 413, too_large},
      {"POST", "/notes/notes/sync", R"({"name":"deep","extra":)" + std::string(64, '[') + std::string(64, ']') + "}", 400, invalid},
      {"PUT", one + "/name", "{}", 400, invalid},
      {"PUT", one + "/name", R"({"name":["a"]})", 400, invalid},
      {"PUT", one + "/content", R"({"name":"the wrong field"})", 400, invalid},
      {"PUT", one + "/content", R"({"content":1})", 400, invalid},
      {"GET", "/notes/notes/no-such-note", "", 404, "note-not-found"},
      {"PUT", "/notes/notes/no-such-note/name", R"({"name":"x"})", 404, "note-not-found"},
      {"PUT", "/notes/notes/no-such-note/content", R"({"content":"x"})", 404, "note-not-found"},
      {"DELETE", "/notes/notes/no-such-note", "", 404, "note-not-found"},
  });
  // Each route must refuse a call that carries no token.
  expect_token_required(server,
                        {{"POST", "/notes/notes"}, {"POST", "/notes/notes/onboard"}, {"POST", "/notes/notes/sync"},
                         {"GET", "/notes/notes"}, {"GET", one}, {"PUT", one + "/name"}, {"PUT", one + "/content"},
                         {"DELETE", one}},
                        "{}");
  // None of the refused calls may have stored, changed or removed a note.
  EXPECT_EQ(list(server, owner), json::array({fixture}));
}

// With demo seeding on, the demo user starts with editor documents. The count after a restart must
// stay the same, so no second set of notes is added.
TEST(NoteDemo, DemoUsersHaveEditorDocumentsSeededOnce) {
  TestServerOptions options;
  options.seed_demo = true;
  TestServer server(options);
  const json notes = list(server, sign_in(server, kDemoUsers[1].mobile_number));
  ASSERT_GE(notes.size(), 2u);
  std::set<std::string> seen;
  for (const json& note : notes) expect_editor_document(note["content"], seen);
  server.restart();
  EXPECT_EQ(list(server, sign_in(server, kDemoUsers[1].mobile_number)).size(), notes.size());
}

}  // namespace
}  // namespace talvo::testing
