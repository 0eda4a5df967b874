/*
 * Drives the vault's HTTP endpoints end to end through a VaultHarness, which supplies users, a
 * virtual clock and scheduler, a recording event hub and a data directory. Each test sends
 * requests with a user's token, then checks the JSON answers, the events the hub recorded with
 * their user ids and, where it matters, the stored bytes. Uploaded files start as waiting records
 * and become available only after the scheduler's virtual time advances, so tests call settle
 * before asking for contents, thumbnails or processing dates. Quota cases run as a parameterized
 * suite, each with its own harness built with smaller limits.
 */
#include <gtest/gtest.h>

#include <regex>

#include "harness.hpp"
#include "content/content_service.hpp"
#include "core/clock.hpp"
#include "vault/processing.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One mebibyte, 1 << 20 = 1,048,576 bytes; quota cases are written as multiples of it so that a
// single extra byte tips a case over a limit.
constexpr std::int64_t MiB = 1 << 20;

// Enough virtual time for every processing step to run.
void settle(VaultHarness& h) { h.scheduler.advance(5s); }

// The path and query of a content link, as the router sees it.
std::string local_target(const VaultHarness& h, const std::string& url) {
  // rfind with a start of 0 looks for the base only at the very beginning, so it returns 0 exactly
  // when the link is prefixed by the configured public base.
  EXPECT_EQ(url.rfind(h.config.public_base_url, 0), 0u) << url;
  // Stripping the base leaves the path and query, so the link can be requested through the harness
  // like any other route.
  return url.substr(h.config.public_base_url.size());
}

// Each test gets a fresh harness and two registered users; members initialize in declaration
// order, so h exists before add_user is called for alice and then bob.
class VaultServiceTest : public ::testing::Test {
 protected:
  VaultHarness h;
  std::string alice = h.add_user();
  std::string bob = h.add_user();
};

// Walks one folder through create, batch create, rename, counting and delete, checking the answer
// and the hub event each step sends.
TEST_F(VaultServiceTest, FoldersAreCreatedRenamedCountedAndDeletedWithEvents) {
  const Call one = h.send("POST", "/household/categories", alice, {{"name", " Medical "}});
  ASSERT_EQ(one.status, 200) << one.body;
  const json folder = one.json();
  EXPECT_EQ(folder["name"], " Medical ");  // kept as typed
  EXPECT_EQ(folder["file_count"], 0);
  EXPECT_EQ(folder["files"], json::array());
  EXPECT_TRUE(folder["date_created"].is_string());
  const std::string id = folder["category_id"];
  // Folder ids must not take the 8-4 hex-digit grouping that opens a UUID; the pattern only checks
  // those first two groups.
  EXPECT_FALSE(std::regex_match(id, std::regex("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-.*")));
  // Exactly one creation event, carrying the same JSON the request answered and addressed to
  // alice's user id alone.
  ASSERT_EQ(h.hub.named("new-vault-category").size(), 1u);
  EXPECT_EQ(h.hub.named("new-vault-category")[0].argument, folder);
  EXPECT_EQ(h.hub.named("new-vault-category")[0].user_ids, std::vector<std::string>{alice});

  // The plural names form creates several folders in one call, answers them in request order, with
  // Pets second, and sends one new-vault-categories event for the whole batch.
  const Call several = h.send("POST", "/household/categories", alice, {{"names", {"Taxes", "Pets"}}});
  ASSERT_EQ(several.status, 200) << several.body;
  ASSERT_EQ(several.json().size(), 2u);
  EXPECT_EQ(several.json()[1]["name"], "Pets");
  EXPECT_EQ(h.hub.named("new-vault-categories").at(0).argument, several.json());
  // An empty names list is accepted and creates nothing, answering an empty array rather than an
  // error.
  EXPECT_EQ(h.send("POST", "/household/categories", alice, {{"names", json::array()}}).json(), json::array());

  const Call renamed = h.send("PUT", "/household/categories/" + id + "/name", alice, {{"name", "Health"}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  EXPECT_EQ(renamed.json()["name"], "Health");
  EXPECT_EQ(h.hub.named("vault-category-renamed").at(0).argument, (json{{"category_id", id}, {"name", "Health"}}));

  // Two uploads give the folder a count of 2 before it is deleted, so the delete has files to take
  // along with it.
  h.upload(alice, id, "a.txt", "text/plain", "hello");
  h.upload(alice, id, "b.txt", "text/plain", "world");
  EXPECT_EQ(h.get("/household/categories/" + id + "/file_count", alice).json(), (json{{"count", 2}}));

  const Call deleted = h.request("DELETE", "/household/categories/" + id, alice);
  ASSERT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(h.hub.named("vault-category-removed").at(0).argument, (json{{"category_id", id}}));
  EXPECT_EQ(h.get("/household/categories/" + id + "/file_count", alice).status, 404);
  const json list = h.get("/household/files", alice).json();
  // The full list now holds only Taxes and Pets from the batch create; the deleted folder's two
  // files must appear in neither.
  ASSERT_EQ(list.size(), 2u);
  for (const json& f : list) EXPECT_NE(f["category_id"], id);
  // The files went with the folder, and so did their bytes.
  EXPECT_TRUE(std::filesystem::is_empty(h.data_dir() / "contents" / "vault"));
}

// Every body here is refused with 400 and invalid-request: a blank or empty name, a number, no
// name at all, a names list with one blank entry, names given as a string, and a 201-character
// name.
TEST_F(VaultServiceTest, FolderNamesAreChecked) {
  for (const json& body : {json{{"name", "   "}}, json{{"name", ""}}, json{{"name", 5}}, json::object(),
                           json{{"names", {"ok", " "}}}, json{{"names", "Taxes"}},
                           json{{"name", std::string(201, 'x')}}}) {
    const Call call = h.send("POST", "/household/categories", alice, body);
    EXPECT_EQ(call.status, 400) << body.dump();
    EXPECT_EQ(call.json()["code"], "invalid-request") << body.dump();
    EXPECT_FALSE(call.json()["message"].get<std::string>().empty());
  }
  // Malformed JSON is a 400 as well; the empty full list afterwards shows that no refused body
  // left a folder behind.
  EXPECT_EQ(h.request("POST", "/household/categories", alice, "{not json").status, 400);
  EXPECT_EQ(h.get("/household/files", alice).json(), json::array());  // nothing was created
}

// The template list must hold at least four entries and include at least one common and one
// non-common template.
TEST_F(VaultServiceTest, TemplateFoldersAreCommonOrOther) {
  const json templates = h.get("/household/template-categories", alice).json();
  ASSERT_GE(templates.size(), 4u);
  bool common = false;
  bool other = false;
  // The conditional below picks which flag to set, so a single pass records both kinds.
  for (const json& t : templates) {
    EXPECT_TRUE(t["template_category_id"].is_string());
    EXPECT_FALSE(t["template_name"].get<std::string>().empty());
    (t["is_common"].get<bool>() ? common : other) = true;
  }
  EXPECT_TRUE(common && other);
}

// Creating file records ahead of their bytes answers them with status 1, Waiting for Contents, no
// thumbnail and a storage key, and announces nothing yet.
TEST_F(VaultServiceTest, CreatedFileRecordsWaitForContents) {
  const std::string folder = h.create_folder(alice, "Docs");
  // Clears the folder creation event so the emptiness check after the file creation only sees what
  // that call sent.
  h.hub.events.clear();
  const Call call = h.send("POST", "/household/files", alice,
                           {{"category_id", folder},
                            {"files",
                             {{{"name", "scan0.pdf"}, {"content_type", "application/pdf"}, {"size", 2048},
                               {"description", "tax"}, {"correlation_id", "6f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f"}},
                              {{"name", "noext"}, {"content_type", ""}, {"size", 1}}}}});
  ASSERT_EQ(call.status, 200) << call.body;
  const json records = call.json();
  ASSERT_EQ(records.size(), 2u);
  const json& first = records[0];
  EXPECT_EQ(first["name"], "scan0.pdf");
  EXPECT_EQ(first["description"], "tax");
  EXPECT_EQ(first["content_type"], "application/pdf");
  EXPECT_EQ(first["size"], 2048);
  EXPECT_EQ(first["category_id"], folder);
  EXPECT_EQ(first["correlation_id"], "6f1c2d3e-4b5a-4c6d-8e7f-0a1b2c3d4e5f");
  EXPECT_EQ(first["status"], (json{{"status_id", 1}, {"description", "Waiting for Contents"}}));
  EXPECT_EQ(first["has_thumbnail"], false);
  EXPECT_FALSE(first["storage_key"].get<std::string>().empty());
  EXPECT_NE(first["file_id"], records[1]["file_id"]);
  // An empty content_type is stored as application/octet-stream.
  EXPECT_EQ(records[1]["content_type"], "application/octet-stream");
  EXPECT_TRUE(h.hub.events.empty());  // nothing is announced before the contents arrive

  const json list = h.get("/household/files", alice).json();
  ASSERT_EQ(list.size(), 1u);
  // The waiting records already count toward their folder in the full list even though no bytes
  // exist yet.
  EXPECT_EQ(list[0]["file_count"], 2);
  EXPECT_EQ(list[0]["files"].size(), 2u);
}

// Each malformed entry makes the whole request fail with invalid-request: a size of zero, negative
// or given as a string, a blank or missing name, a content type carrying CR LF, and a non-string
// description.
TEST_F(VaultServiceTest, FileFieldsAreChecked) {
  const std::string folder = h.create_folder(alice, "Docs");
  const json bad_files[] = {
      {{"name", "a.pdf"}, {"size", 0}},
      {{"name", "a.pdf"}, {"size", -5}},
      {{"name", "a.pdf"}, {"size", "12"}},
      {{"name", " "}, {"size", 1}},
      {{"size", 1}},
      {{"name", "a.pdf"}, {"size", 1}, {"content_type", "text/html\r\nSet-Cookie: x=1"}},
      {{"name", "a.pdf"}, {"size", 1}, {"description", 7}},
  };
  for (const json& file : bad_files) {
    const Call call = h.send("POST", "/household/files", alice, {{"category_id", folder}, {"files", {file}}});
    EXPECT_EQ(call.status, 400) << file.dump();
    EXPECT_EQ(call.json()["code"], "invalid-request") << file.dump();
  }
  // An empty files list and a missing category_id are 400, an unknown category_id is 404, and the
  // final count of 0 shows no refused request created a record.
  EXPECT_EQ(h.send("POST", "/household/files", alice, {{"category_id", folder}, {"files", json::array()}}).status, 400);
  EXPECT_EQ(h.send("POST", "/household/files", alice, {{"files", {{{"name", "a"}, {"size", 1}}}}}).status, 400);
  EXPECT_EQ(h.send("POST", "/household/files", alice, {{"category_id", "nope"}, {"files", {{{"name", "a"}, {"size", 1}}}}})
                .status,
            404);
  EXPECT_EQ(h.get("/household/categories/" + folder + "/file_count", alice).json()["count"], 0);
}

// One quota scenario: sizes of files created beforehand, whether to delete them first, sizes in
// the new batch, and the expected refusal code.
struct QuotaCase {
  const char* what;
  std::vector<std::int64_t> existing;  // files uploaded before
  bool delete_existing;
  std::vector<std::int64_t> batch;
  const char* code;  // nullptr: accepted
};

// gtest calls this to print the parameter, so a failing case is named by its description.
void PrintTo(const QuotaCase& c, std::ostream* os) { *os << c.what; }

class VaultQuotaTest : public ::testing::TestWithParam<QuotaCase> {};

// Runs each QuotaCase against its own harness with a 10 MiB total quota and a 4 MiB per-file
// limit.
TEST_P(VaultQuotaTest, AnswersTheLimitCodes) {
  const QuotaCase& c = GetParam();
  VaultHarness h([](Config& config) {
    config.vault_quota_bytes = 10 * MiB;
    config.vault_file_limit_bytes = 4 * MiB;
  });
  const std::string user = h.add_user();
  const std::string folder = h.create_folder(user, "Big");
  std::vector<std::string> existing_ids;
  // create_file only makes records without uploading bytes, yet these reserved sizes count toward
  // the quota.
  for (std::int64_t size : c.existing) {
    existing_ids.push_back(h.create_file(user, folder, "old.bin", "application/octet-stream", size)["file_id"]);
  }
  if (c.delete_existing) {
    ASSERT_EQ(h.send("DELETE", "/household/files", user, {{"file_ids", existing_ids}}).status, 200);
  }
  json files = json::array();
  for (std::int64_t size : c.batch) files.push_back({{"name", "new.bin"}, {"size", size}});
  const Call call = h.send("POST", "/household/files", user, {{"category_id", folder}, {"files", files}});
  // A null code means the batch must be accepted; otherwise it must be refused with exactly that
  // code.
  if (!c.code) {
    EXPECT_EQ(call.status, 200) << c.what << ": " << call.body;
  } else {
    // After a refusal the folder's count must equal what existed before the batch: zero once the
    // earlier files were deleted, else one per earlier file.
    EXPECT_EQ(call.status, 400) << c.what;
    EXPECT_EQ(call.json()["code"], c.code) << c.what;
    // A refused batch creates none of its files.
    EXPECT_EQ(h.get("/household/categories/" + folder + "/file_count", user).json()["count"],
              c.delete_existing ? 0 : static_cast<int>(c.existing.size()))
        << c.what;
  }
}

// Worked numbers with a 10 MiB quota and 4 MiB file limit: 4+4+2 = 10 MiB fits exactly and one
// more byte is refused; 4+4 reserved plus 3 is 11 MiB and refused; after deleting those 8 MiB, a
// new 4+4 fits. The 1-byte file before the oversized one shows that one bad file refuses the whole
// batch.
INSTANTIATE_TEST_SUITE_P(
    Cases, VaultQuotaTest,
    ::testing::Values(
        QuotaCase{"file at the limit", {}, false, {4 * MiB}, nullptr},
        QuotaCase{"file above the limit", {}, false, {1, 4 * MiB + 1}, "file-size-limit-exceeded"},
        QuotaCase{"batch fills the quota exactly", {}, false, {4 * MiB, 4 * MiB, 2 * MiB}, nullptr},
        QuotaCase{"batch above the quota", {}, false, {4 * MiB, 4 * MiB, 2 * MiB + 1}, "vault-size-limit-exceeded"},
        QuotaCase{"reserved files count", {4 * MiB, 4 * MiB}, false, {3 * MiB}, "vault-size-limit-exceeded"},
        QuotaCase{"deleted files free their space", {4 * MiB, 4 * MiB}, true, {4 * MiB, 4 * MiB}, nullptr}));

// With the per-file limit raised to the int64 maximum, two sizes whose sum passes that maximum
// must still be refused as over the quota rather than accepted.
TEST(VaultQuota, HugeSizesDoNotOverflowTheSum) {
  VaultHarness h([](Config& config) { config.vault_file_limit_bytes = std::numeric_limits<std::int64_t>::max(); });
  const std::string user = h.add_user();
  const std::string folder = h.create_folder(user, "Big");
  // The maximum is 2^63 - 1, so max / 2 is 2^62 - 1 and adding 1 gives 2^62; two of them sum to
  // 2^63, one past what int64 holds.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
  const Call call = h.send("POST", "/household/files", user,
                           {{"category_id", folder}, {"files", {{{"name", "a"}, {"size", huge}}, {{"name", "b"}, {"size", huge}}}}});
  EXPECT_EQ(call.json()["code"], "vault-size-limit-exceeded");
}

// Makes changes on both sides of a pull time and checks that the delta holds only what changed
// after it, each carrying the date that marks its kind of change.
TEST_F(VaultServiceTest, DeltaPullCarriesEveryKindOfChangeSinceTheLastPull) {
  const std::string a = h.create_folder(alice, "A");
  const std::string c = h.create_folder(alice, "C");
  const std::string d = h.create_folder(alice, "D");
  const std::string moved_early = h.upload(alice, a, "early.txt", "text/plain", "e")["file_id"];
  const std::string moved = h.upload(alice, a, "moved.txt", "text/plain", "m")["file_id"];
  const std::string renamed = h.upload(alice, a, "renamed.txt", "text/plain", "r")["file_id"];
  const std::string removed = h.upload(alice, a, "removed.txt", "text/plain", "x")["file_id"];
  const std::string untouched = h.upload(alice, a, "untouched.txt", "text/plain", "u")["file_id"];
  // Processing completes before the pull time, so these files' processing dates fall before it.
  settle(h);
  // This move happens before the pull time; the rename of the same file after it checks that an
  // old move is not reported again.
  ASSERT_EQ(h.send("PUT", "/household/files/move", alice, {{"file_ids", {moved_early}}, {"destination_category_id", d}})
                .status,
            200);

  h.clock.advance(60s);
  const std::string last_pulled_at = [&] {
    // Keeps the 19 characters YYYY-MM-DDTHH:MM:SS, dropping anything after the seconds, and
    // appends an explicit +00:00 offset.
    std::string t = iso8601(h.clock.now()).substr(0, 19) + "+00:00";
    return t;
  }();
  // Sixty virtual seconds on each side keep every change clearly before or after the pull time
  // despite the truncated seconds.
  h.clock.advance(60s);

  const std::string added = h.upload(alice, a, "new.txt", "text/plain", "n")["file_id"];
  settle(h);
  ASSERT_EQ(h.send("PUT", "/household/files/" + renamed + "/metadata", alice, {{"name", "better.txt"}}).status, 200);
  ASSERT_EQ(h.send("PUT", "/household/files/" + moved_early + "/metadata", alice, {{"name", "early2.txt"}}).status, 200);
  ASSERT_EQ(h.request("DELETE", "/household/files/" + removed, alice).status, 200);
  ASSERT_EQ(h.send("PUT", "/household/files/move", alice, {{"file_ids", {moved}}, {"destination_category_id", c}}).status,
            200);
  const std::string b = h.create_folder(alice, "B");
  ASSERT_EQ(h.send("PUT", "/household/categories/" + c + "/name", alice, {{"name", "C2"}}).status, 200);
  ASSERT_EQ(h.request("DELETE", "/household/categories/" + d, alice).status, 200);

  // Character 19 is the plus sign of +00:00; it is sent as %2B so the query does not decode it as
  // a space.
  const Call pull = h.get("/household/files?last_pulled_at=" + std::string(last_pulled_at).replace(19, 1, "%2B"), alice);
  ASSERT_EQ(pull.status, 200) << pull.body;
  const json delta = pull.json();
  ASSERT_TRUE(delta["files"].is_array());
  ASSERT_TRUE(delta["categories"].is_array());

  std::map<std::string, json> files;
  // Delta files come grouped by folder, and each file's own category_id must match its group's.
  for (const json& group : delta["files"]) {
    for (const json& file : group["files"]) {
      EXPECT_EQ(file["category_id"], group["category_id"]);
      files[file["file_id"]] = file;
    }
  }
  // The untouched file changed only before the pull time and so must be absent.
  EXPECT_FALSE(files.count(untouched));
  ASSERT_TRUE(files.count(added));
  EXPECT_TRUE(files[added].contains("date_processed"));
  EXPECT_EQ(files[added]["status"]["description"], "Available");
  EXPECT_FALSE(files[added].contains("date_removed"));
  ASSERT_TRUE(files.count(renamed));
  EXPECT_EQ(files[renamed]["name"], "better.txt");
  EXPECT_TRUE(files[renamed].contains("date_last_updated"));
  EXPECT_TRUE(files[renamed].contains("date_processed"));
  ASSERT_TRUE(files.count(removed));
  EXPECT_TRUE(files[removed].contains("date_removed"));
  ASSERT_TRUE(files.count(moved));
  EXPECT_EQ(files[moved]["category_id"], c);
  EXPECT_TRUE(files[moved].contains("date_category_updated"));
  // Moved before the last pull: its later rename must not look like a move.
  ASSERT_TRUE(files.count(moved_early));
  // date_category_updated must appear only for moves made after the pull time.
  EXPECT_FALSE(files[moved_early].contains("date_category_updated"));

  std::map<std::string, json> folders;
  for (const json& folder : delta["categories"]) folders[folder["category_id"]] = folder;
  EXPECT_FALSE(folders.count(a));  // only its files changed
  ASSERT_TRUE(folders.count(b));
  // Folder B's creation date must be later than the pull time; the lenient parse is printed back
  // through iso8601 so both strings share one form before comparing.
  EXPECT_GT(folders[b]["date_created"].get<std::string>(), iso8601(*parse_iso8601(last_pulled_at, Iso8601Form::Lenient)));
  ASSERT_TRUE(folders.count(c));
  EXPECT_EQ(folders[c]["name"], "C2");
  EXPECT_FALSE(folders[c].contains("date_removed"));
  // A folder deleted after the pull still appears, marked with date_removed.
  ASSERT_TRUE(folders.count(d));
  EXPECT_TRUE(folders[d].contains("date_removed"));

  // Nothing changed since now: empty lists, not missing ones.
  h.clock.advance(60s);
  // A pull time after every change still gives both keys, each an empty array.
  const Call quiet = h.get("/household/files?last_pulled_at=" + iso8601(h.clock.now()), alice);
  EXPECT_EQ(quiet.json(), (json{{"files", json::array()}, {"categories", json::array()}}));
  // The full list never carries the delta-only dates.
  for (const json& folder : h.get("/household/files", alice).json()) {
    for (const json& file : folder["files"]) {
      EXPECT_FALSE(file.contains("date_processed") || file.contains("date_removed") ||
                   file.contains("date_category_updated"));
    }
  }
  // A last_pulled_at value that is not a timestamp is refused with 400.
  EXPECT_EQ(h.get("/household/files?last_pulled_at=yesterday", alice).status, 400);
}

// Checks content links: refused before processing, then a text/plain link that serves the bytes
// with no token, honours ranges and stops working once kContentLinkLifetime has passed.
TEST_F(VaultServiceTest, ContentLinksServeTheBytesWithoutATokenUntilTheyExpire) {
  const std::string folder = h.create_folder(alice, "Docs");
  const std::string bytes = "%PDF-1.4 pretend document " + std::string(5000, 'p');
  const std::string id = h.upload(alice, folder, "doc.pdf", "application/pdf", bytes)["file_id"];
  // Before settling, asking for contents answers file-not-available instead of a link.
  EXPECT_EQ(h.get("/household/files/" + id + "/contents", alice).json()["code"], "file-not-available");
  settle(h);

  const Call link = h.get("/household/files/" + id + "/contents", alice);
  ASSERT_EQ(link.status, 200) << link.body;
  // rfind at 0 accepts text/plain with or without a charset suffix.
  EXPECT_EQ(link.content_type.rfind("text/plain", 0), 0u);
  const std::string target = local_target(h, link.body);
  EXPECT_EQ(target.rfind("/content/vault/", 0), 0u);

  const Call fetched = h.get(target, /*token=*/"");
  ASSERT_EQ(fetched.status, 200);
  EXPECT_EQ(fetched.body, bytes);
  EXPECT_EQ(fetched.content_type, "application/pdf");
  // nosniff stops a browser from guessing another type, and the sandbox policy keeps served
  // content from running as a page of the site.
  EXPECT_EQ(fetched.header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(fetched.header("Content-Security-Policy"), "sandbox");
  EXPECT_EQ(fetched.header("Accept-Ranges"), "bytes");

  // Bytes 4 to 7 inclusive of %PDF-1.4 are '-', '1', '.', '4', hence 206 with body -1.4 and a
  // Content-Range ending in the full size.
  const Call part = h.request("GET", target, "", "", {{"Range", "bytes=4-7"}});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, "-1.4");
  EXPECT_EQ(part.header("Content-Range"), "bytes 4-7/" + std::to_string(bytes.size()));
  // A start past the end is 416, and Content-Range then gives only the total size after an
  // asterisk.
  const Call beyond = h.request("GET", target, "", "", {{"Range", "bytes=999999-"}});
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(beyond.header("Content-Range"), "bytes */" + std::to_string(bytes.size()));

  // One second past the lifetime puts the link's expiry in the past.
  h.clock.advance(std::chrono::seconds(kContentLinkLifetime) + 1s);
  const Call expired = h.get(target, "");
  EXPECT_EQ(expired.status, 403);
  EXPECT_EQ(expired.json()["code"], "invalid-content-link");
  // A fresh link works again.
  EXPECT_EQ(h.get(local_target(h, h.get("/household/files/" + id + "/contents", alice).body), "").status, 200);
}

// Takes a valid link to alice's file and rewrites one part at a time; the unchanged link must work
// first, so each refusal comes from the change alone.
TEST_F(VaultServiceTest, TamperedContentLinksAreRefused) {
  const std::string folder = h.create_folder(alice, "Docs");
  const std::string id = h.upload(alice, folder, "note.txt", "text/plain", "secret of alice")["file_id"];
  const std::string other_folder = h.create_folder(bob, "Bob");
  const json other = h.upload(bob, other_folder, "b.txt", "text/plain", "bob's");
  settle(h);
  const std::string target = local_target(h, h.get("/household/files/" + id + "/contents", alice).body);
  const std::string key = h.find_in_list(alice, id)["storage_key"];
  ASSERT_EQ(h.get(target, "").status, 200);

  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = target;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return t.replace(at, from.size(), to);
  };
  // 10 is the length of signature=, so this takes everything after it, the signature being the
  // last part of the link.
  const std::string signature = target.substr(target.find("signature=") + 10);
  std::string flipped_signature = signature;
  // Changing only the final character gives a signature one position away from the valid one.
  flipped_signature.back() = flipped_signature.back() == '0' ? '1' : '0';
  // Each altered link must answer 403 without leaking the file's text: a flipped or dropped
  // signature, a changed type, a digit prepended to expires for a far later expiry, bob's storage
  // key, and the vault-thumbnails prefix.
  const std::string tampered[] = {
      replaced("signature=" + signature, "signature=" + flipped_signature),
      replaced("&signature=" + signature, ""),
      replaced("type=text%2Fplain", "type=text%2Fhtml"),
      replaced("expires=", "expires=9"),
      replaced(key, other["storage_key"].get<std::string>()),
      replaced("/content/vault/", "/content/vault-thumbnails/"),
  };
  for (const std::string& t : tampered) {
    const Call call = h.get(t, "");
    EXPECT_EQ(call.status, 403) << t;
    EXPECT_EQ(call.body.find("secret"), std::string::npos);
  }
  // A ../ placed before the storage key must not reach the file; any non-200 status passes.
  const Call climbing = h.get(replaced(key, "../" + key), "");
  EXPECT_NE(climbing.status, 200);
  EXPECT_EQ(climbing.body.find("secret"), std::string::npos);
}

// An image type that is not decoded gets its original bytes as the lg thumbnail, while a PDF gets
// none.
TEST_F(VaultServiceTest, ThumbnailsAreScaledPicturesOrTheOriginal) {
  const std::string folder = h.create_folder(alice, "Photos");
  // Not decodable, but a type the web view shows as it is: the original serves as thumbnail.
  const std::string opaque = h.upload(alice, folder, "p.webp", "image/webp", "RIFF....WEBPVP8 fake")["file_id"];
  const std::string pdf = h.upload(alice, folder, "d.pdf", "application/pdf", "%PDF-1.4")["file_id"];
  // Before processing there is no thumbnail, so lg is 404.
  EXPECT_EQ(h.get("/household/files/" + opaque + "/thumbnails/lg", alice).status, 404);  // not processed yet
  settle(h);

  EXPECT_EQ(h.find_in_list(alice, opaque)["has_thumbnail"], true);
  const Call original = h.get("/household/files/" + opaque + "/thumbnails/lg", alice);
  ASSERT_EQ(original.status, 200);
  EXPECT_EQ(original.body, "RIFF....WEBPVP8 fake");
  EXPECT_EQ(original.content_type, "image/webp");
  // from_file marks a response streamed from disk rather than built in memory.
  EXPECT_TRUE(original.from_file) << "the original is sent as it is read, never held whole";

  EXPECT_EQ(h.find_in_list(alice, pdf)["has_thumbnail"], false);
  EXPECT_EQ(h.get("/household/files/" + pdf + "/thumbnails/lg", alice).json()["code"], "thumbnail-not-found");
  // The size name xl is refused with 400.
  EXPECT_EQ(h.get("/household/files/" + opaque + "/thumbnails/xl", alice).status, 400);
}

// After settling and clearing events, each metadata update, move and delete is checked for its
// answer and the event it sends.
TEST_F(VaultServiceTest, DetailsMovesAndDeletesAreAnnounced) {
  const std::string from = h.create_folder(alice, "From");
  const std::string to = h.create_folder(alice, "To");
  const std::string one = h.upload(alice, from, "one.txt", "text/plain", "1")["file_id"];
  const std::string two = h.upload(alice, from, "two.txt", "text/plain", "2")["file_id"];
  const std::string three = h.upload(alice, from, "three.txt", "text/plain", "3")["file_id"];
  settle(h);
  h.hub.events.clear();

  const Call updated = h.send("PUT", "/household/files/" + one + "/metadata", alice,
                              {{"name", "uno.txt"}, {"description", "first"}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  EXPECT_EQ(updated.json()["name"], "uno.txt");
  EXPECT_EQ(updated.json()["description"], "first");
  EXPECT_TRUE(updated.json().contains("date_last_updated"));
  EXPECT_EQ(h.hub.named("vault-file-metadata-updated").at(0).argument, updated.json());
  // Without a description the old one stays.
  EXPECT_EQ(h.send("PUT", "/household/files/" + one + "/metadata", alice, {{"name", "one.txt"}}).json()["description"],
            "first");
  // An empty name is refused with 400.
  EXPECT_EQ(h.send("PUT", "/household/files/" + one + "/metadata", alice, {{"name", ""}}).status, 400);

  const Call move = h.send("PUT", "/household/files/move", alice, {{"file_ids", {one, two}}, {"destination_category_id", to}});
  ASSERT_EQ(move.status, 200) << move.body;
  // Moving two files sends a single vault-files-moved event, not one per file.
  EXPECT_EQ(h.hub.named("vault-files-moved").size(), 1u);
  EXPECT_EQ(h.get("/household/categories/" + to + "/file_count", alice).json()["count"], 2);
  EXPECT_EQ(h.get("/household/categories/" + from + "/file_count", alice).json()["count"], 1);
  EXPECT_EQ(h.find_in_list(alice, one)["category_id"], to);
  // A destination folder that does not exist answers 404.
  EXPECT_EQ(h.send("PUT", "/household/files/move", alice, {{"file_ids", {three}}, {"destination_category_id", "gone"}})
                .status,
            404);

  // The link is taken before the delete so the later request shows it stops serving once the bytes
  // are removed.
  const std::string link = local_target(h, h.get("/household/files/" + three + "/contents", alice).body);
  const json three_record = h.find_in_list(alice, three);
  const Call single = h.request("DELETE", "/household/files/" + three, alice);
  ASSERT_EQ(single.status, 200) << single.body;
  // A single delete answers, and announces, the file's folder, id and storage key.
  const json removed_three = {{"category_id", from}, {"file_id", three}, {"storage_key", three_record["storage_key"]}};
  EXPECT_EQ(single.json(), removed_three);
  EXPECT_EQ(h.hub.named("vault-file-removed").at(0).argument, removed_three);
  EXPECT_EQ(h.get(link, "").status, 404);  // the bytes are gone with the file
  // Deleting the same file again answers 404.
  EXPECT_EQ(h.request("DELETE", "/household/files/" + three, alice).status, 404);

  const Call many = h.send("DELETE", "/household/files", alice, {{"file_ids", {one, two}}});
  ASSERT_EQ(many.status, 200) << many.body;
  const json event = h.hub.named("vault-files-removed").at(0).argument;
  ASSERT_EQ(event["files"].size(), 2u);
  // The removal entry names the folder the file was moved into, not the one it was uploaded to.
  EXPECT_EQ(event["files"][0]["category_id"], to);
  EXPECT_TRUE(event["files"][1].contains("storage_key"));
  EXPECT_EQ(h.get("/household/categories/" + to + "/file_count", alice).json()["count"], 0);
}

// Another device of the same user may have removed some of the files a batch names.
TEST_F(VaultServiceTest, BatchDeleteTakesOwnRemovedFilesAsDoneAndRefusesOthersWithoutRemovingAnything) {
  const std::string folder = h.create_folder(alice, "Trip");
  const std::string kept = h.upload(alice, folder, "kept.txt", "text/plain", "k")["file_id"];
  const std::string live = h.upload(alice, folder, "live.txt", "text/plain", "l")["file_id"];
  const std::string gone = h.upload(alice, folder, "gone.txt", "text/plain", "g")["file_id"];
  const std::string bobs_folder = h.create_folder(bob, "Bob");
  const std::string bobs_live = h.upload(bob, bobs_folder, "a.txt", "text/plain", "a")["file_id"];
  const std::string bobs_gone = h.upload(bob, bobs_folder, "b.txt", "text/plain", "b")["file_id"];
  settle(h);
  ASSERT_EQ(h.request("DELETE", "/household/files/" + gone, alice).status, 200);
  ASSERT_EQ(h.request("DELETE", "/household/files/" + bobs_gone, bob).status, 200);

  // One refused batch: the ids sent, and the status and error code expected.
  struct Refused {
    std::vector<std::string> ids;
    int status;
    const char* code;
  };
  // Each case pairs alice's live kept file with another id: bob's live file is 403, while bob's
  // removed file and an unknown id both answer 404.
  const Refused refused[] = {
      {{kept, bobs_live}, 403, "forbidden"},
      // Another user's removed file is no more known than an unknown id.
      {{kept, bobs_gone}, 404, "file-not-found"},
      {{kept, gone, "no-such-file"}, 404, "file-not-found"},
  };
  for (const Refused& r : refused) {
    // Events are cleared per case so an empty hub after each refusal shows no partial removal was
    // announced.
    h.hub.events.clear();
    const Call call = h.send("DELETE", "/household/files", alice, {{"file_ids", r.ids}});
    EXPECT_EQ(call.status, r.status) << call.body;
    EXPECT_EQ(call.json()["code"], r.code);
    EXPECT_EQ(h.find_in_list(alice, kept)["status"]["description"], "Available") << "nothing removed";
    EXPECT_TRUE(h.hub.events.empty());
  }

  // The client deletes a folder's files, then the folder.
  h.hub.events.clear();
  // gone was already removed by alice, so the batch takes it as done: the answer lists both files
  // in request order, but the event lists only live.
  const Call batch = h.send("DELETE", "/household/files", alice, {{"file_ids", {live, gone}}});
  ASSERT_EQ(batch.status, 200) << batch.body;
  ASSERT_EQ(batch.json()["files"].size(), 2u);
  EXPECT_EQ(batch.json()["files"][0]["file_id"], live);
  EXPECT_EQ(batch.json()["files"][1]["file_id"], gone);
  const auto announced = h.hub.named("vault-files-removed");
  ASSERT_EQ(announced.size(), 1u);
  ASSERT_EQ(announced[0].argument["files"].size(), 1u) << "the earlier removal was announced then";
  EXPECT_EQ(announced[0].argument["files"][0]["file_id"], live);
  EXPECT_TRUE(h.find_in_list(alice, live).is_null());
  // A batch of only already-removed own files still answers 200.
  EXPECT_EQ(h.send("DELETE", "/household/files", alice, {{"file_ids", {gone}}}).status, 200) << "repeating is done too";
  // Deleting the folder then removes kept, the last file left in it.
  EXPECT_EQ(h.request("DELETE", "/household/categories/" + folder, alice).status, 200);
  EXPECT_TRUE(h.find_in_list(alice, kept).is_null());
}

// Every vault endpoint, called by another user on the owner's folder and file.
struct Refusal {
  // HTTP method, path template and JSON body template of one refused call; an empty body sends
  // nothing.
  const char* method;
  const char* path;  // {folder}, {file} and {mine} (the caller's own folder) are filled in
  const char* body;
};

// Bob calls every vault endpoint on alice's folder, uploaded file and reserved file with his own
// token and must get 403 each time, and 401 when no token is sent.
TEST_F(VaultServiceTest, AnotherUsersFoldersAndFilesAreRefusedEverywhere) {
  const std::string folder = h.create_folder(alice, "Private");
  const std::string file = h.upload(alice, folder, "photo.txt", "text/plain", "alice only")["file_id"];
  // A record without bytes, giving the chunk upload and complete calls a target.
  const std::string pending = h.create_file(alice, folder, "big.bin", "application/octet-stream", 5)["file_id"];
  settle(h);
  const std::string mine = h.create_folder(bob, "Mine");
  const std::string bobs_file = h.upload(bob, mine, "b.txt", "text/plain", "b")["file_id"];
  settle(h);
  const json before = h.get("/household/files", alice).json();
  h.hub.events.clear();

  // Move cases send alice's file into bob's folder, bob's file into alice's folder, and a mix
  // where only the second id is alice's; the batch delete likewise mixes bob's own file with
  // alice's.
  const Refusal refusals[] = {
      {"GET", "/household/categories/{folder}/file_count", ""},
      {"PUT", "/household/categories/{folder}/name", R"({"name":"mine now"})"},
      {"DELETE", "/household/categories/{folder}", ""},
      {"POST", "/household/files", R"({"category_id":"{folder}","files":[{"name":"x","size":1}]})"},
      {"PUT", "/household/files/move", R"({"file_ids":["{file}"],"destination_category_id":"{mine}"})"},
      {"PUT", "/household/files/move", R"({"file_ids":["{bobs}"],"destination_category_id":"{folder}"})"},
      {"PUT", "/household/files/move", R"({"file_ids":["{bobs}","{file}"],"destination_category_id":"{mine}"})"},
      {"PUT", "/household/files/{file}/metadata", R"({"name":"mine.txt","description":""})"},
      {"DELETE", "/household/files/{file}", ""},
      {"DELETE", "/household/files", R"({"file_ids":["{file}"]})"},
      {"DELETE", "/household/files", R"({"file_ids":["{bobs}","{file}"]})"},
      {"GET", "/household/files/{file}/contents", ""},
      {"GET", "/household/files/{file}/thumbnails/lg", ""},
      {"POST", "/vault-files/files/{pending}/contents/?resumableChunkNumber=1&resumableChunkSize=1048576&"
               "resumableCurrentChunkSize=5&resumableTotalSize=5&resumableTotalChunks=1", ""},
      {"PUT", "/vault-files/files/{pending}/complete", ""},
  };
  // Replaces every occurrence of each placeholder; the inner loop searches again after each
  // replacement, so a template may use one placeholder more than once.
  auto fill = [&](std::string text) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"{folder}", folder},
                                   {"{file}", file},
                                   {"{pending}", pending},
                                   {"{mine}", mine},
                                   {"{bobs}", bobs_file}}) {
      for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    return text;
  };
  for (const Refusal& r : refusals) {
    const std::string path = fill(r.path);
    // The JSON content-type header goes on every call, even those with an empty body.
    const Call call = h.request(r.method, path, bob, fill(r.body), {{"content-type", "application/json"}});
    EXPECT_EQ(call.status, 403) << r.method << ' ' << path << ": " << call.body;
    // No refusal may echo the text of alice's file.
    EXPECT_EQ(call.body.find("alice only"), std::string::npos);
    // Without a token every vault endpoint asks for one.
    EXPECT_EQ(h.request(r.method, path, "", fill(r.body)).status, 401) << r.method << ' ' << path;
  }

  // Nothing of alice's changed, nothing was announced, and bob's own lists stay his own.
  EXPECT_EQ(h.get("/household/files", alice).json(), before);
  // An empty hub shows that no refused call announced anything to either user.
  EXPECT_TRUE(h.hub.events.empty());
  const json bobs_list = h.get("/household/files", bob).json();
  ASSERT_EQ(bobs_list.size(), 1u);
  EXPECT_EQ(bobs_list[0]["category_id"], mine);
  EXPECT_EQ(bobs_list[0]["files"].size(), 1u);
  // A pull time far in the past returns bob's whole state as a delta, which must hold only his one
  // folder and one group of files.
  const json bobs_delta = h.get("/household/files?last_pulled_at=2000-01-01T00:00:00Z", bob).json();
  EXPECT_EQ(bobs_delta["categories"].size(), 1u);
  EXPECT_EQ(bobs_delta["files"].size(), 1u);
  EXPECT_EQ(bobs_delta["files"][0]["category_id"], mine);
}

}  // namespace
}  // namespace talvo::testing
