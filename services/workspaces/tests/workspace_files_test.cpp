// Conversation files in process: contents through the workspace storage, processing and its
// events to the members, items shared by id from every source, the refusals that share nothing,
// the vault's import, and a member who leaves losing every file at once.
#include <gtest/gtest.h>

#include <string>

#include "notes/note_service.hpp"
#include "passwords/password_service.hpp"
#include "people/connections.hpp"
#include "vault/processing.hpp"
#include "vault/threat_scan.hpp"
#include "workspace_fixture.hpp"
#include "workspaces/workspace_records.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs conversation-file tests on the vault harness with notes and passwords tables and routes
// added. Owner and member share the "Family" workspace, while stranger is connected to nobody and
// belongs to nothing. Each user string is used both as the caller passed to requests and as the id
// compared against event recipients.
class WorkspaceFiles : public WorkspaceFixture {
 protected:
  // The base SetUp runs first so the workspace tables and routes exist before the notes and
  // passwords are added. The owner and member are connected before the member is added directly to
  // the group.
  void SetUp() override {
    WorkspaceFixture::SetUp();
    migrate_notes(*h.store);
    migrate_passwords(*h.store);
    register_note_routes(h.router, *h.context);
    register_password_routes(h.router, *h.context);
    owner = h.add_user();
    member = h.add_user();
    stranger = h.add_user();
    people::connect(*h.store, h.clock, owner, member);
    group = h.send("POST", "/workspace/workspaces", owner, {{"name", "Family"}}).json()["workspace_id"];
    workspaces::add_member(*h.store, h.clock, group, member);
    // Setup itself publishes events, and clearing them here makes every test count only what its
    // own steps publish.
    h.hub.events.clear();
  }

  std::string ws(const std::string& id) const { return "/workspace/workspaces/" + id; }
  // Chunked uploads go to a separate "/workspace-files" prefix, not to the workspace's own
  // "/files" path that the other helpers use.
  std::string storage(const std::string& workspace_id, const std::string& file_id) const {
    return "/workspace-files/workspaces/" + workspace_id + "/files/" + file_id;
  }

  // Stamps date_sent with the harness clock and defaults content to an empty string, so an
  // attachment-only send still carries both fields. A body that already has content keeps it.
  Call post(const std::string& token, const std::string& workspace_id, json body) {
    body["date_sent"] = iso8601(h.clock.now());
    if (!body.contains("content")) body["content"] = "";
    return h.send("POST", ws(workspace_id) + "/messages", token, body);
  }

  // Builds an attachment descriptor whose correlation id comes from the name, for example
  // "garden.jpg" gives "c-garden.jpg".
  json computer_file(const std::string& name, const std::string& type, std::size_t size) {
    return {{"name", name}, {"content_type", type}, {"size", size}, {"correlation_id", "c-" + name}};
  }

  // Sends one computer file, uploads it and lets processing finish; the file record.
  json attach_and_upload(const std::string& token, const std::string& workspace_id, const std::string& name,
                         const std::string& type, const std::string& bytes) {
    // The declared size is the length of the bytes about to be uploaded. The storage refuses
    // chunks whose total differs from the file's size, as the chunk test shows with 4000 against
    // 3000.
    const Call sent = post(token, workspace_id, {{"attachments", json::array({computer_file(name, type, bytes.size())})}});
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value. A failure is recorded and the helper goes on.
    EXPECT_EQ(sent.status, 200) << sent.body;
    // The first attachment of the send's answer is the new file record, and its file_id names the
    // storage path for the upload.
    const json file = sent.json()["attachments"][0];
    h.upload_contents(token, storage(workspace_id, file["file_id"]), bytes);
    // Settling before returning lets processing and its events finish, so callers can inspect
    // statuses and hub events straight away.
    settle();
    return file;
  }

  // Advances the harness scheduler ten seconds in all, one second per step.
  void settle() {
    for (int i = 0; i < 10; ++i) h.scheduler.advance(1s);
  }

  json files_of(const std::string& token, const std::string& workspace_id) {
    const Call list = h.get(ws(workspace_id) + "/files", token);
    EXPECT_EQ(list.status, 200) << list.body;
    return list.json();
  }

  // The bytes behind a contents answer (a signed link, fetched without a token).
  std::string fetch_contents(const std::string& token, const std::string& workspace_id, const std::string& file_id) {
    const Call link = h.get(ws(workspace_id) + "/files/" + file_id + "/contents", token);
    EXPECT_EQ(link.status, 200) << link.body;
    // Keeps everything from the first "/content/" onward, dropping any host part of the link. If
    // the answer has no such marker, find returns npos and substr throws std::out_of_range.
    const std::string url = link.body.substr(link.body.find("/content/"));
    return h.request("GET", url, "").body;
  }

  // Counts rows in the store directly rather than through a route, so a refused send can be shown
  // to have written no message at all. It gives 0 if the query yields no row.
  std::size_t message_count(const std::string& workspace_id) {
    Statement s = h.store->prepare("SELECT COUNT(*) FROM workspace_messages WHERE workspace_id = ?1");
    s.bind(1, workspace_id);
    return s.step() ? static_cast<std::size_t>(s.integer(0)) : 0;
  }

  std::string owner, member, stranger, group;
};

// A 640x480 JPEG from the owner becomes available to both members and gets a large thumbnail. Only
// the member, who is not the sender, gets the processed notice.
TEST_F(WorkspaceFiles, AnUploadedPictureIsProcessedAndEveryMemberHearsOfIt) {
  const std::string picture = solid_jpeg(640, 480);
  const json file = attach_and_upload(owner, group, "garden.jpg", "image/jpeg", picture);

  // hub.named picks the recorded events with that name.
  const auto available = h.hub.named("new-workspace-file-available");
  ASSERT_EQ(available.size(), 1u);
  EXPECT_EQ(sorted(available[0].user_ids), sorted({owner, member}));
  EXPECT_EQ(available[0].argument["status"]["description"], "Available");
  EXPECT_EQ(available[0].argument["workspace_id"], group);
  // The file belongs to the single message that carried it.
  EXPECT_EQ(available[0].argument["message_ids"].size(), 1u);
  EXPECT_TRUE(available[0].argument["has_thumbnail"]);

  // The sender is not alerted of their own files.
  const auto processed = h.hub.named("workspace-files-processed");
  ASSERT_EQ(processed.size(), 1u);
  EXPECT_EQ(processed[0].user_ids, std::vector<std::string>{member});
  EXPECT_EQ(processed[0].argument["notification_body"], "Sent a file: garden.jpg");
  EXPECT_EQ(processed[0].argument["sent_by"]["user_id"], owner);

  const json listed = files_of(member, group);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["file_id"], file["file_id"]);
  EXPECT_EQ(listed[0]["status"]["description"], "Available");
  // The caller-wide list covering every workspace also shows the file, tagged with its workspace.
  const json everywhere = h.get("/workspace/workspaces/files", member).json();
  ASSERT_EQ(everywhere.size(), 1u);
  EXPECT_EQ(everywhere[0]["workspace_id"], group);

  // The bytes fetched through the signed link equal the uploaded picture exactly.
  EXPECT_EQ(fetch_contents(member, group, file["file_id"]), picture);
  const Call thumbnail = h.get(ws(group) + "/files/" + file["file_id"].get<std::string>() + "/thumbnails/lg", member);
  EXPECT_EQ(thumbnail.status, 200);
  EXPECT_EQ(thumbnail.content_type, "image/jpeg");
  // The stranger's caller-wide list stays empty.
  EXPECT_TRUE(h.get("/workspace/workspaces/files", stranger).json().empty());
}

// The message and upload happen at time T, and the member pulls at T+60s, before processing
// finishes. Settling then makes the file Available after the pull. The delta must still return the
// message, because something about it changed after last_pulled_at, even though it was sent
// earlier.
TEST_F(WorkspaceFiles, AMessageWhoseFilesSettleAfterAPullComesBackInTheNextDelta) {
  const Call sent = post(owner, group, {{"attachments", json::array({computer_file("a.txt", "text/plain", 5)})}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  h.upload_contents(owner, storage(group, sent.json()["attachments"][0]["file_id"]), "hello");
  // The member pulls a minute later, while the file is still being processed.
  h.clock.advance(60s);
  const std::string pulled_at = iso8601(h.clock.now());
  settle();
  const Call delta = h.get(ws(group) + "/messages/latest?last_pulled_at=" + pulled_at, member);
  ASSERT_EQ(delta.json()["messages"].size(), 1u) << delta.body;
  EXPECT_EQ(delta.json()["messages"][0]["attachments"][0]["status"]["description"], "Available");
}

// Declares a 3000-byte file with an empty content type, then tries part 1 of the upload from
// callers and paths that must be refused. A member who is not the uploader gets 403, while a
// non-member or a wrong workspace or file id gets 404.
TEST_F(WorkspaceFiles, TheStorageTakesChunksOnlyOfTheCallersOwnFileAtItsSize) {
  const Call sent = post(owner, group, {{"attachments", json::array({computer_file("a.bin", "", 3000)})}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  const std::string file_id = sent.json()["attachments"][0]["file_id"];
  const std::string bytes(3000, 'x');
  struct Case {
    const char* what;
    std::string token;
    std::string path;
    std::int64_t total;
    int status;
  };
  const Case cases[] = {
      {"another member's file", member, storage(group, file_id), 3000, 403},
      {"a stranger", stranger, storage(group, file_id), 3000, 404},
      {"the file under another workspace", owner, storage("abc123", file_id), 3000, 404},
      {"an unknown file", owner, storage(group, "abc123"), 3000, 404},
      {"a size other than the file's", owner, storage(group, file_id), 4000, 400},
  };
  for (const Case& c : cases) {
    // The chunk is at most 3000 bytes. In the 4000 case, 3000 bytes are sent under a declared
    // total of 4000, which differs from the file's 3000 and so gets 400.
    const Call chunk = h.send_chunk_at(c.token, c.path, 1, c.total, bytes.substr(0, std::min<std::int64_t>(c.total, 3000)));
    EXPECT_EQ(chunk.status, c.status) << c.what << ": " << chunk.body;
  }
  // Every chunk above was refused, so completing has nothing to finish and the file keeps its
  // waiting status.
  EXPECT_EQ(h.complete_at(owner, storage(group, file_id)).status, 409);  // nothing arrived
  EXPECT_EQ(files_of(owner, group)[0]["status"]["description"], "Waiting for Contents");
}

// With the limit at 1000 bytes, a 1001-byte file is refused with its own code and a 0-byte file is
// refused too. Neither send stores a message or publishes an event.
TEST_F(WorkspaceFiles, FilesOverTheLimitOrEmptyAreRefusedAndNothingIsSent) {
  h.config.vault_file_limit_bytes = 1000;
  const Call big = post(owner, group, {{"attachments", json::array({computer_file("big.bin", "", 1001)})}});
  EXPECT_EQ(big.status, 400);
  EXPECT_EQ(big.json()["code"], "file-size-limit-exceeded");
  EXPECT_EQ(post(owner, group, {{"attachments", json::array({computer_file("empty.bin", "", 0)})}}).status, 400);
  EXPECT_EQ(message_count(group), 0u);
  EXPECT_TRUE(h.hub.events.empty());
}

TEST_F(WorkspaceFiles, TheTestSignatureQuarantinesTheFileForEveryMember) {
  // The scanner's test signature is embedded in ordinary text so that the whole file counts as
  // infected.
  const std::string bytes = "report " + std::string(vault::kTestSignature) + " end";
  const json file = attach_and_upload(member, group, "report.txt", "text/plain", bytes);
  const auto quarantined = h.hub.named("new-workspace-file-quarantined");
  ASSERT_EQ(quarantined.size(), 1u);
  EXPECT_EQ(sorted(quarantined[0].user_ids), sorted({owner, member}));
  EXPECT_EQ(quarantined[0].argument["uploaded_by"]["user_id"], member);
  // A quarantined file never gets the available event, and its contents answer 409 with
  // file-quarantined.
  EXPECT_TRUE(h.hub.named("new-workspace-file-available").empty());
  const Call link = h.get(ws(group) + "/files/" + file["file_id"].get<std::string>() + "/contents", owner);
  EXPECT_EQ(link.status, 409);
  EXPECT_EQ(link.json()["code"], "file-quarantined");
}

// One message references a vault file, a file from another workspace, a note and a password. The
// note and password were stored under client-made ids. The attachments come back in that order, as
// copies that later edits or deletions of the originals do not touch.
TEST_F(WorkspaceFiles, ItemsSharedByIdArriveFromEverySourceAsTheyWereWhenSent) {
  const std::string folder = h.create_folder(owner, "Docs");
  const json in_vault = h.upload(owner, folder, "lease.pdf", "application/pdf", "lease terms");
  settle();
  const std::string other = h.send("POST", "/workspace/workspaces", owner, {{"name", "Other"}}).json()["workspace_id"];
  const json elsewhere = attach_and_upload(owner, other, "map.txt", "text/plain", "the map");
  // Made offline: stored under client-made ids, which are the owner's alone.
  const json note = h.send("POST", "/notes/notes", owner,
                           {{"note_id", "6c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f"}, {"name", "Wifi"}, {"content", "abc"}})
                        .json();
  const json password =
      h.send("POST", "/passwords/passwords", owner,
             json::array({json{{"password_id", "7d2e3f4a-5b6c-4d7e-9f8a-0b1c2d3e4f5a"}, {"name", "Bank"}, {"password", "cipher"}}}))
          .json()[0];
  // Both originals do expose client_id, so its absence from the shared copies below shows that it
  // was stripped.
  ASSERT_TRUE(note.contains("client_id") && password.contains("client_id"));
  h.hub.events.clear();

  const Call sent = post(owner, group,
                         {{"content", "all of it"},
                          {"vault_attachment_ids", {in_vault["file_id"]}},
                          {"workspace_attachment_ids", {elsewhere["file_id"]}},
                          {"note_attachment_ids", {note["note_id"]}},
                          {"password_attachment_ids", {password["password_id"]}}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  const json attachments = sent.json()["attachments"];
  ASSERT_EQ(attachments.size(), 4u);
  // Both shared files are Available at once, under file ids of their own rather than the vault
  // file's id.
  for (int i : {0, 1}) {
    EXPECT_EQ(attachments[i]["status"]["description"], "Available");
    EXPECT_NE(attachments[i]["file_id"], in_vault["file_id"]);
  }
  EXPECT_EQ(attachments[2]["note_id"], note["note_id"]);
  EXPECT_EQ(attachments[2]["content"], "abc");
  // A shared note carries a full status object, just as files do.
  EXPECT_EQ(attachments[2]["status"], json({{"status_id", 1}, {"description", "Available"}}));
  EXPECT_EQ(attachments[3]["password_id"], password["password_id"]);
  EXPECT_EQ(attachments[3]["password"], "cipher");
  EXPECT_FALSE(attachments[2].contains("client_id") || attachments[3].contains("client_id")) << attachments;
  EXPECT_EQ(fetch_contents(member, group, attachments[0]["file_id"]), "lease terms");
  EXPECT_EQ(fetch_contents(member, group, attachments[1]["file_id"]), "the map");

  // Later changes to the originals leave the shared copies as they were.
  EXPECT_EQ(h.send("PUT", "/notes/notes/" + note["note_id"].get<std::string>() + "/content", owner, {{"content", "new"}})
                .status,
            200);
  // Deleting the vault original and settling still leaves the shared copy's bytes reachable.
  EXPECT_EQ(h.request("DELETE", "/household/files/" + in_vault["file_id"].get<std::string>(), owner).status, 200);
  settle();
  // The group's only message is the one sent above, so it is at index 0.
  const json seen = h.get(ws(group) + "/messages/latest", member).json()["messages"][0]["attachments"];
  EXPECT_EQ(seen[2]["content"], "abc");
  EXPECT_EQ(fetch_contents(member, group, attachments[0]["file_id"]), "lease terms");
}

// The owner references items that belong to the member, or to a workspace the owner is not in.
// Each send is refused with the status in the table, and none of them stores a message or
// publishes an event. A non-string id gets 400.
TEST_F(WorkspaceFiles, AReferenceToWhatTheSenderMayNotShareRefusesTheWholeMessage) {
  const std::string folder = h.create_folder(member, "Mine");
  const json their_file = h.upload(member, folder, "theirs.txt", "text/plain", "private");
  const json their_note = h.send("POST", "/notes/notes", member, {{"name", "n"}, {"content", "secret"}}).json();
  const json their_password =
      h.send("POST", "/passwords/passwords", member, json::array({json{{"name", "p"}}})).json()[0];
  // The member alone belongs to this workspace, so its file is out of the owner's reach.
  const std::string closed = h.send("POST", "/workspace/workspaces", member, {{"name", "Closed"}}).json()["workspace_id"];
  const json closed_file = attach_and_upload(member, closed, "c.txt", "text/plain", "closed");
  h.hub.events.clear();
  struct Case {
    const char* field;
    json id;
    int status;
  };
  const Case cases[] = {
      {"vault_attachment_ids", their_file["file_id"], 403},
      {"vault_attachment_ids", "abc123", 404},
      {"note_attachment_ids", their_note["note_id"], 404},
      {"password_attachment_ids", their_password["password_id"], 404},
      {"workspace_attachment_ids", closed_file["file_id"], 404},
      {"vault_attachment_ids", 5, 400},
  };
  for (const Case& c : cases) {
    const Call sent = post(owner, group, {{"content", "look"}, {c.field, json::array({c.id})}});
    EXPECT_EQ(sent.status, c.status) << c.field << ": " << sent.body;
  }
  EXPECT_EQ(message_count(group), 0u);
  EXPECT_TRUE(h.hub.events.empty());
}

// A first edit adds a note beside the uploaded file, giving two attachments. A second edit removes
// both, and its updated event lists the removed file and note ids. The removed file also leaves
// the workspace's file list.
TEST_F(WorkspaceFiles, AnEditAddsAndRemovesSharedItemsAndRemovedFilesGo) {
  const json note = h.send("POST", "/notes/notes", owner, {{"name", "List"}, {"content", "milk"}}).json();
  const json file = attach_and_upload(owner, group, "a.txt", "text/plain", "aaa");
  // The message id comes from the file listing's message_ids, since the send's answer was not
  // kept.
  const std::string message_id = files_of(owner, group)[0]["message_ids"][0];
  h.hub.events.clear();

  const Call added = h.send("PUT", ws(group) + "/messages/" + message_id, owner,
                            {{"content", "with a note"}, {"note_attachment_ids", {note["note_id"]}}});
  ASSERT_EQ(added.status, 200) << added.body;
  EXPECT_EQ(added.json()["attachments"].size(), 2u);

  const Call removed = h.send("PUT", ws(group) + "/messages/" + message_id, owner,
                              {{"content", "bare"},
                               {"attachment_ids_to_remove", {file["file_id"]}},
                               {"note_ids_to_remove", {note["note_id"]}}});
  ASSERT_EQ(removed.status, 200) << removed.body;
  EXPECT_TRUE(removed.json()["attachments"].empty());
  const auto updated = h.hub.named("workspace-message-updated");
  ASSERT_EQ(updated.size(), 2u);
  EXPECT_EQ(updated[1].argument["removed_attachment_ids"], json::array({file["file_id"]}));
  EXPECT_EQ(updated[1].argument["removed_note_attachment_ids"], json::array({note["note_id"]}));
  EXPECT_TRUE(files_of(member, group).empty());
}

// Only the uploader may initiate, rename or delete the file. The member gets 403 and the stranger
// 404. Members are told of a rename and of a deletion, and afterwards the contents answer 404.
TEST_F(WorkspaceFiles, OnlyTheUploaderChangesOrDeletesAFileAndMembersHearOfIt) {
  const json file = attach_and_upload(owner, group, "a.txt", "text/plain", "aaa");
  const std::string path = ws(group) + "/files/" + file["file_id"].get<std::string>();
  h.hub.events.clear();
  EXPECT_EQ(h.request("PUT", path + "/initiate", owner).json()["file_id"], file["file_id"]);
  EXPECT_EQ(h.request("PUT", path + "/initiate", member).status, 403);
  EXPECT_EQ(h.send("PUT", path + "/metadata", member, {{"name", "b.txt"}}).status, 403);
  EXPECT_EQ(h.send("PUT", path + "/metadata", stranger, {{"name", "b.txt"}}).status, 404);
  EXPECT_EQ(h.request("DELETE", path, member).status, 403);

  const Call renamed = h.send("PUT", path + "/metadata", owner, {{"name", "b.txt"}, {"description", "<b>x</b>"}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  const auto updated = h.hub.named("workspace-file-updated");
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(sorted(updated[0].user_ids), sorted({owner, member}));
  // The description reaches the event exactly as sent, markup included.
  EXPECT_EQ(updated[0].argument["description"], "<b>x</b>");

  ASSERT_EQ(h.request("DELETE", path, owner).status, 200);
  const auto removed = h.hub.named("workspace-file-removed");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].argument["file_id"], file["file_id"]);
  EXPECT_EQ(removed[0].argument["message_ids"].size(), 1u);
  EXPECT_EQ(h.get(path + "/contents", owner).status, 404);
}

// The member copies workspace files into a vault folder of their own. One id gives back a single
// object with a singular event. Two ids give back an array, where new_description is applied and a
// plural event fires once.
TEST_F(WorkspaceFiles, ImportingIntoTheVaultMakesTheCallersOwnCopies) {
  const json a = attach_and_upload(owner, group, "a.txt", "text/plain", "aaa");
  const json b = attach_and_upload(owner, group, "b.txt", "text/plain", "bbb");
  const std::string folder = h.create_folder(member, "Saved");
  const std::string path = "/household/files/from-workspace/" + group + "/files";
  h.hub.events.clear();

  const Call one = h.send("POST", path, member, {{"category_id", folder}, {"file_ids", {a["file_id"]}}, {"new_description", ""}});
  ASSERT_EQ(one.status, 200) << one.body;
  EXPECT_TRUE(one.json().is_object());
  EXPECT_EQ(one.json()["category_id"], folder);
  EXPECT_EQ(h.hub.named("new-vault-file-imported-from-workspace").at(0).user_ids, std::vector<std::string>{member});

  const Call two = h.send("POST", path, member,
                          {{"category_id", folder}, {"file_ids", {a["file_id"], b["file_id"]}}, {"new_description", "kept"}});
  ASSERT_EQ(two.status, 200) << two.body;
  ASSERT_EQ(two.json().size(), 2u);
  EXPECT_EQ(two.json()[1]["description"], "kept");
  EXPECT_EQ(h.hub.named("new-vault-files-imported-from-workspace").size(), 1u);
  // The imported copy is Available and serves the original bytes "aaa".
  const json saved = h.find_in_list(member, one.json()["file_id"].get<std::string>());
  EXPECT_EQ(saved["status"]["description"], "Available");
  const Call link = h.get("/household/files/" + one.json()["file_id"].get<std::string>() + "/contents", member);
  EXPECT_EQ(h.request("GET", link.body.substr(link.body.find("/content/")), "").body, "aaa");

  const std::string owners_folder = h.create_folder(owner, "Owner's");
  // A stranger gets 404 and an owner's folder gets 403 for the member. An unknown file id gets
  // 404.
  EXPECT_EQ(h.send("POST", path, stranger, {{"category_id", folder}, {"file_ids", {a["file_id"]}}}).status, 404);
  EXPECT_EQ(h.send("POST", path, member, {{"category_id", owners_folder}, {"file_ids", {a["file_id"]}}}).status, 403);
  EXPECT_EQ(h.send("POST", path, member, {{"category_id", folder}, {"file_ids", {"abc123"}}}).status, 404);
}

// After removal the member reaches no file route, not even the upload of their own pending file.
// No later event names them.
TEST_F(WorkspaceFiles, AMemberWhoIsRemovedLosesEveryFileAtOnce) {
  const json file = attach_and_upload(owner, group, "a.txt", "text/plain", "aaa");
  // The member's file is announced but never uploaded, so it is still pending when they are
  // removed.
  const Call pending = post(member, group, {{"attachments", json::array({computer_file("m.bin", "", 10)})}});
  const std::string pending_id = pending.json()["attachments"][0]["file_id"];
  ASSERT_EQ(h.request("DELETE", ws(group) + "/additional-users/" + member, owner).status, 200);
  // Clearing after the removal means the loop below checks only the events from the later upload.
  h.hub.events.clear();

  const std::string path = ws(group) + "/files/" + file["file_id"].get<std::string>();
  EXPECT_EQ(h.get(ws(group) + "/files", member).status, 404);
  EXPECT_EQ(h.get(path + "/contents", member).status, 404);
  EXPECT_EQ(h.get(path + "/thumbnails/lg", member).status, 404);
  EXPECT_EQ(h.send_chunk_at(member, storage(group, pending_id), 1, 10, std::string(10, 'm')).status, 404);
  EXPECT_TRUE(h.get("/workspace/workspaces/files", member).json().empty());
  EXPECT_EQ(h.get(ws(group) + "/messages/latest", member).status, 404);

  attach_and_upload(owner, group, "later.txt", "text/plain", "later");
  for (const auto& event : h.hub.events) {
    EXPECT_EQ(std::count(event.user_ids.begin(), event.user_ids.end(), member), 0) << event.name;
  }
}

// Deleting the message removes its file, and a contents link obtained beforehand then answers 404.
TEST_F(WorkspaceFiles, DeletingAMessageRemovesItsFiles) {
  const json file = attach_and_upload(owner, group, "a.txt", "text/plain", "aaa");
  const std::string message_id = files_of(owner, group)[0]["message_ids"][0];
  // The link is taken before the deletion and used only afterwards.
  const Call link = h.get(ws(group) + "/files/" + file["file_id"].get<std::string>() + "/contents", member);
  ASSERT_EQ(h.request("DELETE", ws(group) + "/messages/" + message_id, owner).status, 200);
  settle();
  EXPECT_TRUE(files_of(member, group).empty());
  // Even a link handed out before no longer reaches the bytes.
  EXPECT_EQ(h.request("GET", link.body.substr(link.body.find("/content/")), "").status, 404);
}

}  // namespace
}  // namespace talvo::testing
