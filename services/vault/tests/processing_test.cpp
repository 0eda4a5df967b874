/*
 * Drives the vault's after-upload processing through the in-process harness, where nothing happens
 * until a test advances the manual scheduler. Each test uploads through the harness shortcuts and
 * steps time forward. It then reads the recorded hub events, the file list, the thumbnail and
 * contents endpoints or the data directory to see what the processing steps did. A few tests also
 * move the harness clock on its own, or build a second context over the same store and clock to
 * stand for a restart.
 */
#include "vault/processing.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"
#include "vault/threat_scan.hpp"
#include "vault/vault_service.hpp"
#include "vault_storage/vault_storage_service.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ProcessingTest : public ::testing::Test {
 protected:
  // Keeps only the file status events, in the order the hub recorded them; a name counts when it
  // starts with new-vault-file- (rfind at position 0 is a starts-with test), so folder and other
  // events are left out.
  [[nodiscard]] std::vector<std::string> file_events() const {
    std::vector<std::string> out;
    for (const auto& e : h.hub.events) {
      if (e.name.rfind("new-vault-file-", 0) == 0) out.push_back(e.name);
    }
    return out;
  }

  // Declaration order matters: `user` and `folder` are built from `h` in their initializers, so
  // each test starts with one account owning one folder named Photos.
  VaultHarness h;
  std::string user = h.add_user();
  std::string folder = h.create_folder(user, "Photos");
};

TEST_F(ProcessingTest, PictureGoesThroughProcessingToAvailableWithThumbnails) {
  const json record = h.upload(user, folder, "lake.jpg", "image/jpeg", solid_jpeg(2400, 1200));
  const std::string id = record["file_id"];
  EXPECT_TRUE(file_events().empty());  // the steps run later, on the scheduler
  EXPECT_EQ(h.find_in_list(user, id)["status"]["description"], "Waiting for Contents");

  // The two phases come from two separate scheduler steps: kProcessingStartDelay brings only the
  // processing event, and kProcessingDuration after it brings the available one.
  h.scheduler.advance(vault::kProcessingStartDelay);
  ASSERT_EQ(file_events(), std::vector<std::string>{"new-vault-file-processing"});
  const json processing = h.hub.events.back().argument;
  EXPECT_EQ(processing["file_id"], id);
  EXPECT_EQ(processing["category_id"], folder);
  EXPECT_EQ(processing["status"]["description"], "Processing");
  EXPECT_EQ(h.hub.events.back().user_ids, std::vector<std::string>{user});

  h.scheduler.advance(vault::kProcessingDuration);
  ASSERT_EQ(file_events(), (std::vector<std::string>{"new-vault-file-processing", "new-vault-file-available"}));
  const json available = h.hub.events.back().argument;
  EXPECT_EQ(available["status"], (json{{"status_id", 4}, {"description", "Available"}}));
  EXPECT_EQ(available["has_thumbnail"], true);
  EXPECT_EQ(available["correlation_id"], record["correlation_id"]);
  // The event argument must equal, as whole JSON, the record the full list shows afterwards.
  EXPECT_EQ(h.find_in_list(user, id), available);

  const Call small = h.get("/household/files/" + id + "/thumbnails/sm", user);
  ASSERT_EQ(small.status, 200);
  EXPECT_EQ(small.content_type, "image/jpeg");
  // The thumbnail is answered from a file on disk rather than from an in-memory body.
  EXPECT_TRUE(small.from_file);
  const Call large = h.get("/household/files/" + id + "/thumbnails/lg", user);
  // Different thumbnail sizes give different byte counts for the same picture, smallest first.
  EXPECT_LT(small.body.size(), large.body.size());
}

TEST_F(ProcessingTest, PictureDeclaringTooManyPixelsGetsNoThumbnailNotEvenItsOriginal) {
  // A BMP header declaring 20,000 × 6,000 pixels, with none behind it: a type the web view shows.
  std::string bmp(54, '\0');
  // Only the first 30 bytes are set from this table; the rest of the 54 stay zero.
  const unsigned char header[] = {'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                  0x20, 0x4e, 0, 0, 0x70, 0x17, 0, 0, 1, 0, 24, 0};
  std::copy(std::begin(header), std::end(header), bmp.begin());
  const std::string id = h.upload(user, folder, "huge.bmp", "image/bmp", bmp)["file_id"];
  // One 5s step is expected to cover both the start delay and the processing step.
  h.scheduler.advance(5s);
  ASSERT_EQ(h.hub.named("new-vault-file-available").size(), 1u);
  EXPECT_EQ(h.hub.named("new-vault-file-available")[0].argument["has_thumbnail"], false);
  // A file with no thumbnail answers the thumbnail endpoint with a JSON error code, not an image.
  EXPECT_EQ(h.get("/household/files/" + id + "/thumbnails/lg", user).json()["code"], "thumbnail-not-found");
}

TEST_F(ProcessingTest, TestSignatureQuarantinesTheFileAndDropsItsBytes) {
  // The signature sits in the middle of ordinary text, so it must be found inside the contents and
  // not only as the whole file.
  const std::string contents = "harmless text, then " + std::string(vault::kTestSignature) + " and more";
  const std::string id = h.upload(user, folder, "eicar.com.txt", "text/plain", contents)["file_id"];
  h.scheduler.advance(5s);
  ASSERT_EQ(file_events(), (std::vector<std::string>{"new-vault-file-processing", "new-vault-file-quarantined"}));
  const json quarantined = h.hub.events.back().argument;
  EXPECT_EQ(quarantined["file_id"], id);
  EXPECT_EQ(quarantined["category_id"], folder);
  EXPECT_EQ(quarantined["status"]["description"], "Quarantined");
  EXPECT_NE(quarantined["status"]["status_id"], 4);
  EXPECT_EQ(quarantined["has_thumbnail"], false);

  EXPECT_EQ(h.get("/household/files/" + id + "/contents", user).json()["code"], "file-quarantined");
  // With the only file in this harness quarantined, nothing remains under contents/vault.
  EXPECT_TRUE(std::filesystem::is_empty(h.data_dir() / "contents" / "vault"));
  // Its record stays, so the user sees what was blocked, and it can be deleted.
  EXPECT_EQ(h.find_in_list(user, id)["status"]["description"], "Quarantined");
  EXPECT_EQ(h.request("DELETE", "/household/files/" + id, user).status, 200);
}

// Both records come from one POST, which makes them one batch; the test expects no file event for
// either until every file in it is complete.
TEST_F(ProcessingTest, FilesOfOneRequestWaitForEachOther) {
  const Call created = h.send("POST", "/household/files", user,
                              {{"category_id", folder},
                               {"files", {{{"name", "small.txt"}, {"size", 5}}, {{"name", "late.txt"}, {"size", 4}}}}});
  ASSERT_EQ(created.status, 200);
  const std::string small = created.json()[0]["file_id"];
  const std::string late = created.json()[1]["file_id"];
  ASSERT_EQ(h.send_chunk(user, small, 1, 5, "small").status, 200);
  ASSERT_EQ(h.complete(user, small).status, 200);
  // Ten seconds is twice the step the other tests need, so the silence comes from waiting on
  // late.txt, not from too little time.
  h.scheduler.advance(10s);
  EXPECT_TRUE(file_events().empty()) << "the client would drop events sent before its batch ends";

  ASSERT_EQ(h.send_chunk(user, late, 1, 4, "late").status, 200);
  ASSERT_EQ(h.complete(user, late).status, 200);
  h.scheduler.advance(5s);
  EXPECT_EQ(h.hub.named("new-vault-file-available").size(), 2u);
}

TEST_F(ProcessingTest, AnAbandonedBatchDoesNotHoldBackTheRest) {
  const Call created = h.send("POST", "/household/files", user,
                              {{"category_id", folder},
                               {"files", {{{"name", "done.txt"}, {"size", 4}}, {{"name", "never.txt"}, {"size", 4}}}}});
  const std::string done = created.json()[0]["file_id"];
  ASSERT_EQ(h.send_chunk(user, done, 1, 4, "done").status, 200);
  ASSERT_EQ(h.complete(user, done).status, 200);
  h.scheduler.advance(2s);
  EXPECT_TRUE(file_events().empty());
  // The batch's idle limit is measured on the clock, which the scheduler does not move: the clock
  // goes past kBatchIdleTimeout, and the scheduler step after it lets pending work see that
  // never.txt was given up.
  h.clock.advance(vault::kBatchIdleTimeout + 1s);
  h.scheduler.advance(2s);
  ASSERT_EQ(h.hub.named("new-vault-file-available").size(), 1u);
  // Only done.txt is announced; never.txt stays without events.
  EXPECT_EQ(h.hub.named("new-vault-file-available")[0].argument["file_id"], done);
}

TEST_F(ProcessingTest, DeletedBeforeProcessingAnnouncesNothingMore) {
  const std::string id = h.upload(user, folder, "gone.txt", "text/plain", "bye")["file_id"];
  ASSERT_EQ(h.request("DELETE", "/household/files/" + id, user).status, 200);
  h.scheduler.advance(5s);
  // Not even the processing event goes out for a record deleted before the start delay has passed.
  EXPECT_TRUE(file_events().empty());
}

TEST_F(ProcessingTest, ProcessingCutShortByARestartIsResumed) {
  const std::string id = h.upload(user, folder, "resume.txt", "text/plain", "again")["file_id"];
  // The old scheduler's tasks are lost, as at shutdown; a new start picks the file up.
  RecordingHub hub;
  ManualScheduler scheduler;
  ServiceContext restarted{h.config, *h.store, hub, h.clock, scheduler, h.workers, h.workers};
  Router router;
  // Registering the routes is all the new start does before time moves; no request is sent, yet
  // the file must still be processed.
  register_vault_routes(router, restarted);
  scheduler.advance(5s);
  ASSERT_FALSE(hub.named("new-vault-file-available").empty());
  EXPECT_EQ(hub.named("new-vault-file-available")[0].argument["file_id"], id);
}

TEST_F(ProcessingTest, BytesOfADeletedAccountAreCleared) {
  h.upload(user, folder, "mine.txt", "text/plain", "private");
  h.scheduler.advance(5s);
  ASSERT_FALSE(std::filesystem::is_empty(h.data_dir() / "contents" / "vault"));
  // The account row is deleted with SQL, not through an endpoint, so only the periodic purge can
  // notice the bytes left behind.
  h.store->prepare("DELETE FROM users WHERE user_id = ?1").bind(1, user).run();
  // One second past kPurgeInterval makes sure at least one purge pass has fallen due.
  h.scheduler.advance(vault::kPurgeInterval + 1s);
  EXPECT_TRUE(std::filesystem::is_empty(h.data_dir() / "contents" / "vault"));
}

TEST(VaultSeed, DemoUserGetsAPictureAPdfAndAVideoOnce) {
  VaultHarness h;
  const std::string user = h.add_user();
  seed_vault_demo(*h.context, user);
  // The second call must add nothing; the count of three below checks that.
  seed_vault_demo(*h.context, user);
  const json list = h.get("/household/files", user).json();
  std::map<std::string, json> by_type;
  std::size_t files = 0;
  for (const json& folder : list) {
    for (const json& file : folder["files"]) {
      ++files;
      // Keyed by content type, so a repeated type would overwrite an entry; the count of 3
      // together with all three types present rules that out.
      by_type[file["content_type"]] = file;
      EXPECT_EQ(file["status"]["description"], "Available");
    }
  }
  EXPECT_EQ(files, 3u);
  ASSERT_TRUE(by_type.count("image/jpeg") && by_type.count("application/pdf") && by_type.count("video/webm"));
  EXPECT_EQ(by_type["image/jpeg"]["has_thumbnail"], true);
  EXPECT_EQ(h.get("/household/files/" + by_type["image/jpeg"]["file_id"].get<std::string>() + "/thumbnails/lg", user)
                .content_type,
            "image/jpeg");
  for (const auto& [type, file] : by_type) {
    const std::string url = h.get("/household/files/" + file["file_id"].get<std::string>() + "/contents", user).body;
    // The contents endpoint answers with an absolute link; removing public_base_url leaves the
    // path for the router, requested with an empty token.
    const Call bytes = h.get(url.substr(h.config.public_base_url.size()), "");
    EXPECT_EQ(bytes.status, 200) << type;
    EXPECT_EQ(static_cast<std::int64_t>(bytes.body.size()), file["size"].get<std::int64_t>()) << type;
  }
  // The same link fetch once more for the PDF alone, to check its structure: the header, a page
  // tree whose /Count is 2, and the end marker with its trailing newline.
  const std::string pdf = h.get(h.get("/household/files/" + by_type["application/pdf"]["file_id"].get<std::string>() +
                                          "/contents",
                                      user)
                                    .body.substr(h.config.public_base_url.size()),
                                "")
                              .body;
  EXPECT_EQ(pdf.rfind("%PDF-1.4", 0), 0u);
  EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
}

}  // namespace
}  // namespace talvo::testing
