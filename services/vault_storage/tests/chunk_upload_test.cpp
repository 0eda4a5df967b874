/*
 * Exercises the chunk protocol end to end through VaultHarness: each test creates a file record,
 * sends chunks cut by chunk_of from a deterministic byte pattern, completes, then advances the
 * harness scheduler so processing runs, and checks the listed status and stored bytes. The
 * parameterised assembly cases cover order, repeats and gaps; the fixture tests cover refused
 * chunks, repeated completion, the arrival listing, the route body limit and the sweep of
 * abandoned uploads; the scan cases place a threat signature around the seam between two chunks.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "content/content_store.hpp"
#include "harness.hpp"
#include "vault/threat_scan.hpp"
#include "vault_storage/vault_storage_service.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::int64_t MiB = 1 << 20;

// Byte i depends only on i and the seed, so seeds 1 and 77 differ by 76 modulo 256 at every index:
// a decoy chunk differs from its original at every byte.
std::string pattern(std::int64_t size, unsigned seed) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 4099 + seed) & 0xff);
  return bytes;
}

// Chunk k (1-based) of a file under the 1 MiB plan.
std::string_view chunk_of(std::string_view bytes, std::int64_t k) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  // Floor division matches the 1 MiB plan: the last chunk takes the remainder, from 1 MiB up to 2
  // MiB − 1 bytes. Example: 3 MiB + 5 gives 3 chunks, chunk 3 running from 2 MiB to the end (1 MiB
  // + 5 bytes); a 10-byte file is one chunk.
  const std::int64_t count = std::max<std::int64_t>(size / MiB, 1);
  const std::int64_t from = (k - 1) * MiB;
  const std::int64_t to = k == count ? size : from + MiB;
  return bytes.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

struct Send {
  std::int64_t chunk;
  bool decoy = false;  // same length, other bytes
};

struct AssemblyCase {
  const char* what;
  std::int64_t size;
  std::vector<Send> sends;
  std::vector<std::int64_t> missing;  // empty: complete succeeds
};

void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.what; }

// gtest parameter names may hold only letters, digits and underscores, so every other character
// becomes '_' ("in order" becomes "in_order").
std::string case_name(const ::testing::TestParamInfo<AssemblyCase>& param) {
  std::string name = param.param.what;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

class ChunkAssemblyTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(ChunkAssemblyTest, AssemblesWhatWasSentLast) {
  const AssemblyCase& c = GetParam();
  VaultHarness h;
  const std::string user = h.add_user();
  const std::string folder = h.create_folder(user, "Uploads");
  const json record = h.create_file(user, folder, "data.bin", "application/octet-stream", c.size);
  const std::string id = record["file_id"];
  const std::string original = pattern(c.size, 1);
  const std::string decoy = pattern(c.size, 77);

  std::set<std::int64_t> distinct;
  for (const Send& send : c.sends) {
    const Call call = h.send_chunk(user, id, send.chunk, c.size, chunk_of(send.decoy ? decoy : original, send.chunk));
    ASSERT_EQ(call.status, 200) << c.what << ": " << call.body;
    EXPECT_EQ(call.json()["chunk_number"], send.chunk);
    distinct.insert(send.chunk);
    EXPECT_EQ(call.json()["received_chunks"], distinct.size()) << c.what << ": a repeated chunk counts once";
  }
  const Call done = h.complete(user, id);
  // An empty `sends` also takes the refusal branch, where missing_chunks is then expected as an
  // empty array. After 5 s of scheduled work the file still waits, so a refused complete starts no
  // processing.
  if (!c.missing.empty() || c.sends.empty()) {
    EXPECT_EQ(done.status, 409) << c.what;
    EXPECT_EQ(done.json()["code"], "upload-incomplete") << c.what;
    EXPECT_EQ(done.json()["missing_chunks"], json(c.missing)) << c.what;
    h.scheduler.advance(5s);
    EXPECT_EQ(h.find_in_list(user, id)["status"]["description"], "Waiting for Contents") << c.what;
    return;
  }
  ASSERT_EQ(done.status, 200) << c.what << ": " << done.body;
  EXPECT_EQ(done.json()["storage_key"], record["storage_key"]);
  EXPECT_EQ(done.json()["file_id"], id);

  // What was sent last for each chunk is what is stored.
  std::string expected = original;
  for (const Send& send : c.sends) {
    const std::string_view bytes = chunk_of(send.decoy ? decoy : original, send.chunk);
    // Replaying the sends in order over the original leaves the last copy of each chunk; the
    // offset (k − 1) MiB also holds for a longer last chunk. Example: "the last copy wins even
    // when it differs" ends with chunk 2's decoy bytes from 1 MiB on.
    expected.replace(static_cast<std::size_t>((send.chunk - 1) * MiB), bytes.size(), bytes);
  }
  h.scheduler.advance(5s);
  ASSERT_EQ(h.find_in_list(user, id)["status"]["description"], "Available") << c.what;
  // The contents route answers with a URL under the public base; stripping the base gives the
  // path, which is fetched with no user token.
  const std::string url = h.get("/household/files/" + id + "/contents", user).body;
  const Call stored = h.get(url.substr(h.config.public_base_url.size()), "");
  ASSERT_EQ(stored.body.size(), expected.size()) << c.what;
  // EXPECT_TRUE on == keeps a failure from printing megabytes of both strings.
  EXPECT_TRUE(stored.body == expected) << c.what;
  // Completion leaves nothing behind in the staging directory.
  EXPECT_TRUE(std::filesystem::is_empty(h.data_dir() / "contents" / "staging")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkAssemblyTest,
    ::testing::Values(
        AssemblyCase{"in order", 3 * MiB + 5, {{1}, {2}, {3}}, {}},
        AssemblyCase{"reversed", 3 * MiB + 5, {{3}, {2}, {1}}, {}},
        AssemblyCase{"a repeated chunk replaces its first copy", 3 * MiB + 5, {{2}, {3, true}, {1}, {3}}, {}},
        AssemblyCase{"the last copy wins even when it differs", 2 * MiB, {{1}, {2}, {2, true}}, {}},
        AssemblyCase{"one chunk of 2 MiB - 1", 2 * MiB - 1, {{1}}, {}},
        AssemblyCase{"a last chunk of 2 MiB - 1", 3 * MiB - 1, {{2}, {1}}, {}},
        AssemblyCase{"a file smaller than a chunk", 10, {{1}}, {}},
        AssemblyCase{"a missing chunk", 4 * MiB, {{1}, {3}, {4}, {3}}, {2}},
        AssemblyCase{"several missing chunks", 5 * MiB, {{2}, {4}}, {1, 3, 5}},
        AssemblyCase{"no chunk at all", 2 * MiB, {}, {}}),
    case_name);

class ChunkUploadTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so h must come before user and folder, whose
  // initialisers call it.
  VaultHarness h;
  std::string user = h.add_user();
  std::string folder = h.create_folder(user, "Uploads");
};

TEST_F(ChunkUploadTest, ChunksThatDoNotMatchTheRecordAreRefused) {
  // 2 MiB + 10 bytes plan as two chunks: 1 MiB, then 1 MiB + 10.
  const std::int64_t size = 2 * MiB + 10;
  const std::string id = h.create_file(user, folder, "f.bin", "application/octet-stream", size)["file_id"];
  const std::string bytes = pattern(size, 3);
  EXPECT_EQ(h.send_chunk(user, id, 1, size + 1, chunk_of(bytes, 1)).status, 400);  // other total size
  EXPECT_EQ(h.send_chunk(user, id, 3, size, "x").status, 400);                     // beyond the last chunk
  EXPECT_EQ(h.send_chunk(user, id, 2, size, chunk_of(bytes, 1)).status, 400);      // wrong length for chunk 2
  EXPECT_EQ(h.send_chunk(user, id, 1, size, chunk_of(bytes, 1), 2 * MiB).status, 400);

  // The form's byte count must match what the parameters announce.
  const std::string boundary = "b0undary";
  // "too short" is 9 bytes against the 1048576 the query announces, and the refusal message must
  // quote the 9.
  const Call short_body = h.request(
      "POST",
      "/vault-files/files/" + id +
          "/contents/?resumableChunkNumber=1&resumableChunkSize=1048576&resumableCurrentChunkSize=1048576&"
          "resumableTotalSize=" + std::to_string(size) + "&resumableTotalChunks=2",
      user, chunk_form(boundary, {}, "f.bin", "too short"), {{"content-type", "multipart/form-data; boundary=" + boundary}});
  EXPECT_EQ(short_body.status, 400);
  EXPECT_NE(short_body.json()["message"].get<std::string>().find("9 bytes"), std::string::npos);
  // A raw body that is not multipart/form-data is refused even though it carries a chunk number.
  const Call not_form = h.request("POST", "/vault-files/files/" + id + "/contents/?resumableChunkNumber=1", user,
                                  std::string(chunk_of(bytes, 1)), {{"content-type", "application/octet-stream"}});
  EXPECT_EQ(not_form.status, 400);

  // Parameters may also come as form fields only; a changed chunk size is refused afterwards.
  const Call fields_only = h.request(
      "POST", "/vault-files/files/" + id + "/contents/", user,
      chunk_form(boundary,
                 {{"resumableChunkNumber", "2"}, {"resumableChunkSize", "1048576"},
                  {"resumableCurrentChunkSize", std::to_string(MiB + 10)}, {"resumableTotalSize", std::to_string(size)},
                  {"resumableTotalChunks", "2"}},
                 "f.bin", chunk_of(bytes, 2)),
      {{"content-type", "multipart/form-data; boundary=" + boundary}});
  // Accepting this chunk 2 fixes the file's plan at 1 MiB chunks, which the 512 KiB chunk size
  // below then contradicts.
  EXPECT_EQ(fields_only.status, 200) << fields_only.body;
  const Call other_plan = h.send_chunk(user, id, 1, size, std::string_view(bytes).substr(0, 512 * 1024), 512 * 1024);
  EXPECT_EQ(other_plan.status, 400);

  EXPECT_EQ(h.send_chunk(user, "nosuchfile", 1, size, chunk_of(bytes, 1)).status, 404);
  // Every chunk 1 above was refused and only chunk 2 was stored, so complete reports chunk 1
  // missing.
  EXPECT_EQ(h.complete(user, id).json()["missing_chunks"], json({1}));
}

TEST_F(ChunkUploadTest, CompleteIsFinalAndRepeatable) {
  const std::string id = h.create_file(user, folder, "f.txt", "text/plain", 5)["file_id"];
  ASSERT_EQ(h.send_chunk(user, id, 1, 5, "hello").status, 200);
  const Call first = h.complete(user, id);
  ASSERT_EQ(first.status, 200);
  // A second complete, here on the slashed path, returns the same body as the first.
  const Call again = h.request("PUT", "/vault-files/files/" + id + "/complete/", user);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.json(), first.json());
  // Once complete, even a chunk of the right length is refused with its own code.
  const Call late = h.send_chunk(user, id, 1, 5, "HELLO");
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.json()["code"], "upload-already-complete");
  h.scheduler.advance(5s);
  // Two completes still announce the file available only once.
  EXPECT_EQ(h.hub.named("new-vault-file-available").size(), 1u);
}

TEST_F(ChunkUploadTest, WhatHasArrivedIsListedAsRunsOfChunksForTheOwnerOnly) {
  const std::int64_t size = 6 * MiB + 3;
  const std::string id = h.create_file(user, folder, "f.bin", "application/octet-stream", size)["file_id"];
  const std::string bytes = pattern(size, 5);
  // The path is a parameter so that both the slashed and unslashed routes get checked.
  const auto status = [&](std::string_view token, const std::string& path = "/contents/") {
    return h.get("/vault-files/files/" + id + path, token);
  };
  const Call before = status(user);
  ASSERT_EQ(before.status, 200) << before.body;
  // Before any chunk the plan is unknown, so chunk_size and total_chunks are null.
  EXPECT_EQ(before.json(), (json{{"file_id", id}, {"contents_complete", false}, {"chunk_size", nullptr},
                                 {"total_chunks", nullptr}, {"received_chunks", 0}, {"received", json::array()}}));

  // 6 MiB + 3 bytes plan as 6 chunks; sending 2, 1, 4, 6, 2, 5 leaves 5 distinct chunks with 3
  // missing, listed as the inclusive runs [1,2] and [4,6].
  for (const std::int64_t k : {2, 1, 4, 6, 2, 5}) ASSERT_EQ(h.send_chunk(user, id, k, size, chunk_of(bytes, k)).status, 200);
  const Call part = status(user, "/contents");
  ASSERT_EQ(part.status, 200) << part.body;
  EXPECT_EQ(part.json()["chunk_size"], MiB);
  EXPECT_EQ(part.json()["total_chunks"], 6);
  EXPECT_EQ(part.json()["received_chunks"], 5);
  EXPECT_EQ(part.json()["received"], json::parse("[[1,2],[4,6]]"));

  const std::string other = h.add_user();
  // Another user's file is refused with 403, an unknown id with 404.
  EXPECT_EQ(status(other).status, 403);
  EXPECT_EQ(h.get("/vault-files/files/nosuchfile/contents/", user).status, 404);

  ASSERT_EQ(h.send_chunk(user, id, 3, size, chunk_of(bytes, 3)).status, 200);
  ASSERT_EQ(h.complete(user, id).status, 200);
  const Call done = status(user);
  EXPECT_EQ(done.json()["contents_complete"], true);
  // After completion the arrival runs are empty while contents_complete turns true.
  EXPECT_EQ(done.json()["received"], json::array());
}

TEST_F(ChunkUploadTest, TheLargestChunkRequestFitsTheRouteLimit) {
  // Only the chunk route gets the enlarged limit; complete carries no chunk and has a smaller one.
  EXPECT_EQ(h.router.find("POST", "/vault-files/files/abc/contents/").body_limit(), kChunkBodyLimit);
  EXPECT_LT(h.router.find("PUT", "/vault-files/files/abc/complete").body_limit(), kChunkBodyLimit);
  // The worst case: a last chunk of 2 MiB − 1 bytes plus long values for every field and a
  // 1024-byte filename, which must still fit in the 64 KiB beyond 2 MiB.
  const std::string body = chunk_form("----WebKitFormBoundary0123456789abcdef",
                                      {{"resumableChunkNumber", "1"}, {"resumableChunkSize", "1048576"},
                                       {"resumableCurrentChunkSize", "2097151"}, {"resumableTotalSize", "2097151"},
                                       {"resumableType", std::string(255, 't')},
                                       {"resumableIdentifier", "2097151-" + std::string(255, 'n')},
                                       {"resumableFilename", std::string(1024, 'n')},
                                       {"resumableRelativePath", std::string(1024, 'n')},
                                       {"resumableTotalChunks", "1"}},
                                      std::string(1024, 'n'), std::string(2 * MiB - 1, 'x'));
  EXPECT_LE(body.size(), kChunkBodyLimit);
}

TEST_F(ChunkUploadTest, StagedPartsOfUploadsAbandonedForADayAreSweptAway) {
  const std::int64_t size = 2 * MiB;
  const std::string bytes = pattern(size, 9);
  const json abandoned = h.create_file(user, folder, "old.bin", "application/octet-stream", size);
  const std::string abandoned_id = abandoned["file_id"];
  ASSERT_EQ(h.send_chunk(user, abandoned_id, 1, size, chunk_of(bytes, 1)).status, 200);
  const ContentStore contents(h.data_dir());
  const auto abandoned_part = contents.staging_path(abandoned["storage_key"].get<std::string>());
  const auto stray = contents.staging_path("0123456789abcdef");  // left by a crash, owned by no upload
  std::ofstream(stray) << "leftover";
  ASSERT_TRUE(std::filesystem::exists(abandoned_part));

  // The clock moves 25 hours, past kAbandonedUploadAge, before the live upload gets its chunk, so
  // only the abandoned upload is older than the age when the sweep runs at the next interval.
  h.clock.advance(std::chrono::duration_cast<std::chrono::seconds>(kAbandonedUploadAge + 1h));
  const json live = h.create_file(user, folder, "new.bin", "application/octet-stream", size);
  ASSERT_EQ(h.send_chunk(user, live["file_id"].get<std::string>(), 1, size, chunk_of(bytes, 1)).status, 200);
  h.scheduler.advance(kAbandonedUploadSweepInterval);

  EXPECT_FALSE(std::filesystem::exists(abandoned_part));
  EXPECT_FALSE(std::filesystem::exists(stray));
  EXPECT_TRUE(std::filesystem::exists(contents.staging_path(live["storage_key"].get<std::string>())));
  // The abandoned upload's record of chunks went with its bytes: nothing can complete with a hole.
  const Call refused = h.complete(user, abandoned_id);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.json()["code"], "upload-incomplete");

  // Both can go on: the live one where it was, the abandoned one from the start.
  for (const json& record : {live, abandoned}) {
    const std::string id = record["file_id"];
    if (id == abandoned_id) {
      ASSERT_EQ(h.send_chunk(user, id, 1, size, chunk_of(bytes, 1)).status, 200);
    }
    ASSERT_EQ(h.send_chunk(user, id, 2, size, chunk_of(bytes, 2)).status, 200);
    ASSERT_EQ(h.complete(user, id).status, 200);
  }
  h.scheduler.advance(5s);
  // Both uploads were cut from the same pattern, so each stored file must equal `bytes`.
  for (const json& record : {live, abandoned}) {
    const std::string url = h.get("/household/files/" + record["file_id"].get<std::string>() + "/contents", user).body;
    EXPECT_TRUE(h.get(url.substr(h.config.public_base_url.size()), "").body == bytes);
  }
}

struct ScanCase {
  const char* what;
  std::int64_t size;
  std::int64_t signature_at;  // -1: none
  const char* outcome;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.what; }

class ThreatScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ThreatScanTest, FindsTheSignatureAnywhere) {
  const ScanCase& c = GetParam();
  VaultHarness h;
  const std::string user = h.add_user();
  const std::string folder = h.create_folder(user, "Scan");
  std::string bytes(static_cast<std::size_t>(c.size), 'a');
  // replace overwrites the 'a' bytes at signature_at with the signature; the offsets sit inside
  // chunk 1, around byte 1 MiB (the seam between the two chunks of a 2 MiB + 100 byte file), and
  // near the end of chunk 2.
  if (c.signature_at >= 0) bytes.replace(static_cast<std::size_t>(c.signature_at), vault::kTestSignature.size(), vault::kTestSignature);
  const std::string id = h.upload(user, folder, "scan.bin", "application/octet-stream", bytes)["file_id"];
  h.scheduler.advance(5s);
  // A file holding the signature is expected to end Quarantined, a clean one Available.
  EXPECT_EQ(h.find_in_list(user, id)["status"]["description"], c.outcome) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreatScanTest,
                         ::testing::Values(ScanCase{"clean", 2 * MiB + 100, -1, "Available"},
                                           ScanCase{"inside the first chunk", 2 * MiB + 100, 10, "Quarantined"},
                                           ScanCase{"across the seam", 2 * MiB + 100, MiB - 30, "Quarantined"},
                                           ScanCase{"ending at the seam", 2 * MiB + 100, MiB - 68, "Quarantined"},
                                           ScanCase{"at the very end", 2 * MiB + 100, 2 * MiB + 32, "Quarantined"}));

}  // namespace
}  // namespace talvo::testing
