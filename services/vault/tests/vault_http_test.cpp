// The vault over real HTTP: the in-process server with its hub and scheduler, and the
// executable itself for its flags and for crash recovery.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "harness.hpp"
#include "testing/support.hpp"
#include "testing/accounts.hpp"
#include "vault/threat_scan.hpp"

namespace talvo::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Also the chunk size used by every chunk helper below.
constexpr std::int64_t MiB = 1 << 20;

// The bytes depend only on their position, so another call with the same size gives the same
// contents to compare with what the server sends back.
std::string pattern(std::int64_t size) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919 + i / 65521) & 0xff);
  return bytes;
}

// Returns an empty id when the answer has no category_id; the bad status is recorded as a test
// failure first.
template <class Server>
std::string create_folder(Server& server, const Session& session, std::string_view name) {
  const HttpResult created = call(server, "POST", "/household/categories", session, {{"name", name}});
  EXPECT_EQ(created.status, 200) << created.body;
  return created.json().value("category_id", "");
}

template <class Server>
std::string create_file(Server& server, const Session& session, const std::string& folder, std::int64_t size) {
  const HttpResult created = call(server, "POST", "/household/files", session,
                                  {{"category_id", folder}, {"files", {{{"name", "data.bin"}, {"size", size}}}}});
  EXPECT_EQ(created.status, 200) << created.body;
  // An empty id when the answer is not an array of created records.
  return created.json().is_array() ? created.json()[0].value("file_id", "") : "";
}

// Chunk k (1-based) as the client sends it: parameters in the query and the form.
template <class Server>
HttpResult send_chunk(Server& server, const Session& session, const std::string& file_id, std::string_view bytes,
                      std::int64_t k) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  // Every chunk is 1 MiB except the last, which also takes the remainder: 5.5 MiB makes 5 chunks,
  // the fifth running from 4 MiB to 5.5 MiB; anything under 1 MiB is a single chunk.
  const std::int64_t count = std::max<std::int64_t>(size / MiB, 1);
  const std::int64_t from = (k - 1) * MiB;
  const std::string_view chunk = bytes.substr(static_cast<std::size_t>(from),
                                              static_cast<std::size_t>((k == count ? size : from + MiB) - from));
  // The same fields go both into the query string and into the multipart form; values are not
  // percent-encoded, which these digits and fixed names do not need.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"resumableChunkNumber", std::to_string(k)},        {"resumableChunkSize", std::to_string(MiB)},
      {"resumableCurrentChunkSize", std::to_string(chunk.size())}, {"resumableTotalSize", std::to_string(size)},
      {"resumableType", ""},                              {"resumableIdentifier", std::to_string(size) + "-databin"},
      {"resumableFilename", "data.bin"},                  {"resumableRelativePath", "data.bin"},
      {"resumableTotalChunks", std::to_string(count)}};
  std::string target = "/vault-files/files/" + file_id + "/contents/?";
  for (const auto& [name, value] : fields) target += name + "=" + value + "&";
  // Drops the final '&' the loop leaves behind.
  target.pop_back();
  const std::string boundary = "----WebKitFormBoundaryVaultHttpTest";
  return server.request("POST", target, chunk_form(boundary, fields, "data.bin", chunk),
                        bearer_header(session.access_token, {{"content-type", "multipart/form-data; boundary=" + boundary}}));
}

template <class Server>
HttpResult complete(Server& server, const Session& session, const std::string& file_id) {
  return call(server, "PUT", "/vault-files/files/" + file_id + "/complete", session);
}

// The bytes behind a file's content link, fetched without a token.
template <class Server>
std::string fetch_contents(Server& server, const Session& session, const std::string& file_id) {
  // The contents endpoint answers with an absolute link; it must start with the server's base URL,
  // and the rest is requested with no token at all.
  const HttpResult link = call(server, "GET", "/household/files/" + file_id + "/contents", session);
  EXPECT_EQ(link.status, 200) << link.body;
  const std::string prefix = server.base_url();
  EXPECT_EQ(link.body.rfind(prefix, 0), 0u) << link.body;
  const HttpResult contents = server.request("GET", link.body.substr(prefix.size()));
  EXPECT_EQ(contents.status, 200);
  return contents.body;
}

TEST(VaultOverHttp, UploadedFileBecomesAvailableThroughTheHub) {
  TestServer server;
  const Session session = sign_up(server, fresh_number());
  auto hub = open_hub(server, session);
  const std::string folder = create_folder(server, session, "Uploads");
  ASSERT_TRUE(next_event(*hub, "new-vault-category"));

  const std::string bytes = pattern(11 * MiB / 2);  // 5 chunks, the last 1.5 MiB
  const std::string id = create_file(server, session, folder, static_cast<std::int64_t>(bytes.size()));
  // Chunks arrive out of order, with chunk 3 sent twice, and every one must be accepted.
  for (std::int64_t k : {5, 1, 3, 2, 4, 3}) {
    const HttpResult sent = send_chunk(server, session, id, bytes, k);
    ASSERT_EQ(sent.status, 200) << sent.body;
  }
  const HttpResult done = complete(server, session, id);
  ASSERT_EQ(done.status, 200) << done.body;
  EXPECT_FALSE(done.json()["storage_key"].get<std::string>().empty());

  const auto processing = next_event(*hub, "new-vault-file-processing");
  ASSERT_TRUE(processing);
  EXPECT_EQ((*processing)["file_id"], id);
  const auto available = next_event(*hub, "new-vault-file-available");
  ASSERT_TRUE(available);
  EXPECT_EQ((*available)["status"]["description"], "Available");
  EXPECT_EQ((*available)["category_id"], folder);
  // A plain true/false check, so a mismatch does not print megabytes of both sides.
  EXPECT_TRUE(fetch_contents(server, session, id) == bytes);
}

// Holds whoever passes until released, and tells when someone has arrived.
class Gate {
 public:
  // Marks arrival and wakes wait_reached, then blocks the caller until release; once the gate is
  // open, later callers go straight through.
  void pass() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // False when no one has arrived within `limit`.
  bool wait_reached(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return reached_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

TEST(VaultOverHttp, OtherRequestsAreAnsweredWhileAPictureIsBeingThumbnailed) {
  Gate gate;
  TestServerOptions options;
  // The server calls this hook on the worker just before making thumbnails, so that worker stays
  // inside the processing step until the test releases the gate.
  options.before_thumbnails = [&gate] { gate.pass(); };
  TestServer server(options);
  // Whatever the test's outcome, the worker is let go before the server stops.
  const std::unique_ptr<Gate, void (*)(Gate*)> release_at_end(&gate, [](Gate* g) { g->release(); });

  const Session session = sign_up(server, fresh_number());
  auto hub = open_hub(server, session);
  const std::string folder = create_folder(server, session, "Photos");
  const std::string picture = solid_jpeg(6000, 4000);
  const HttpResult created =
      call(server, "POST", "/household/files", session,
           {{"category_id", folder},
            {"files", {{{"name", "big.jpg"}, {"content_type", "image/jpeg"}, {"size", picture.size()}}}}});
  ASSERT_EQ(created.status, 200) << created.body;
  const std::string id = created.json()[0]["file_id"];
  // The same chunk count the send_chunk helper derives, so every chunk of the picture is sent.
  const std::int64_t chunks = std::max<std::int64_t>(static_cast<std::int64_t>(picture.size()) / MiB, 1);
  for (std::int64_t k = 1; k <= chunks; ++k) ASSERT_EQ(send_chunk(server, session, id, picture, k).status, 200);
  ASSERT_EQ(complete(server, session, id).status, 200);

  ASSERT_TRUE(gate.wait_reached(30s)) << "the thumbnail step never started";
  // Answered while the worker is still held, showing that other requests do not wait for it.
  const HttpResult profile = server.get("/mgmt/user-profiles/me", session.access_token);
  EXPECT_EQ(profile.status, 200);
  EXPECT_EQ(profile.json()["user_id"], session.user_id);
  const std::string thumbnail = "/household/files/" + id + "/thumbnails/lg";
  EXPECT_EQ(call(server, "GET", thumbnail, session).json()["code"], "thumbnail-not-found") << "still processing";

  gate.release();
  // Decoding 6000x4000 on a nice-10 worker can take many seconds when the machine is busy.
  const auto available = next_event(*hub, "new-vault-file-available", 60s);
  ASSERT_TRUE(available);
  EXPECT_EQ((*available)["file_id"], id);
  EXPECT_EQ((*available)["has_thumbnail"], true);
  const HttpResult scaled = call(server, "GET", thumbnail, session);
  ASSERT_EQ(scaled.status, 200);
  EXPECT_EQ(scaled.header("content-type"), "image/jpeg");
  // The scaled thumbnail must be smaller in bytes than the 6000 × 4000 source.
  EXPECT_LT(scaled.body.size(), picture.size());
}

TEST(VaultOverHttp, TestSignatureIsQuarantinedThroughTheHub) {
  TestServer server;
  const Session session = sign_up(server, fresh_number());
  auto hub = open_hub(server, session);
  const std::string folder = create_folder(server, session, "Downloads");
  // Short enough to go up as a single chunk.
  const std::string bytes = "prefix " + std::string(vault::kTestSignature) + "\n";
  const std::string id = create_file(server, session, folder, static_cast<std::int64_t>(bytes.size()));
  ASSERT_EQ(send_chunk(server, session, id, bytes, 1).status, 200);
  ASSERT_EQ(complete(server, session, id).status, 200);
  const auto quarantined = next_event(*hub, "new-vault-file-quarantined");
  ASSERT_TRUE(quarantined);
  EXPECT_EQ((*quarantined)["file_id"], id);
  EXPECT_EQ((*quarantined)["status"]["description"], "Quarantined");
  // Over HTTP, quarantined contents answer with status 409.
  EXPECT_EQ(call(server, "GET", "/household/files/" + id + "/contents", session).status, 409);
}

TEST(VaultOverHttp, ChunkBodiesAboveTheLimitAreRefusedByTheServer) {
  TestServer server;
  const Session session = sign_up(server, fresh_number());
  const std::string folder = create_folder(server, session, "Uploads");
  const std::string id = create_file(server, session, folder, 3 * MiB);
  // A 3 MiB body in one request, more than the server allows for a chunk; the test expects 413
  // even though the body is not a well-formed form.
  const HttpResult answer = server.request("POST", "/vault-files/files/" + id + "/contents/", std::string(3 * MiB, 'x'),
                                           bearer_header(session.access_token,
                                                         {{"content-type", "multipart/form-data; boundary=x"}}));
  EXPECT_EQ(answer.status, 413);
}

TEST(VaultProcess, LimitFlagsAnswerTheirCodes) {
  const std::filesystem::path data_dir = make_temp_dir("talvo-vault-limits");
  {
    // A 3 MiB quota and a 2 MiB limit per file, passed as flags to the executable.
    ServiceProcess services(data_dir, {"--vault-quota-mib", "3", "--vault-file-limit-mib", "2"});
    const Session session = sign_up(services, fresh_number());
    const std::string folder = create_folder(services, session, "Limits");
    auto create = [&](std::vector<std::int64_t> sizes) {
      json files = json::array();
      for (std::int64_t size : sizes) files.push_back({{"name", "f.bin"}, {"size", size}});
      return call(services, "POST", "/household/files", session, {{"category_id", folder}, {"files", files}});
    };
    // 2 MiB + 1 byte breaks the file limit; 2 + 2 MiB breaks the quota; 2 + 1 MiB fills it exactly
    // and is accepted; after that even 1 byte is over, so files created but not yet uploaded
    // already count toward the quota.
    EXPECT_EQ(create({2 * MiB + 1}).json()["code"], "file-size-limit-exceeded");
    EXPECT_EQ(create({2 * MiB, 2 * MiB}).json()["code"], "vault-size-limit-exceeded");
    EXPECT_EQ(create({2 * MiB, MiB}).status, 200);
    EXPECT_EQ(create({1}).json()["code"], "vault-size-limit-exceeded");
  }
  // The error_code overload means cleanup never throws when removal fails.
  std::error_code ignored;
  std::filesystem::remove_all(data_dir, ignored);
}

TEST(VaultProcess, AnsweredChunksSurviveKillNine) {
  const std::filesystem::path data_dir = make_temp_dir("talvo-vault-durability");
  // 3 MiB + 17 bytes makes 3 chunks, the last of 1 MiB + 17 bytes.
  const std::string bytes = pattern(3 * MiB + 17);
  Session session;
  std::string id;
  {
    ServiceProcess services(data_dir);
    session = sign_up(services, fresh_number());
    id = create_file(services, session, create_folder(services, session, "Crash"), static_cast<std::int64_t>(bytes.size()));
    ASSERT_EQ(send_chunk(services, session, id, bytes, 3).status, 200);
    ASSERT_EQ(send_chunk(services, session, id, bytes, 1).status, 200);
    // The process is killed right after chunks 3 and 1 are answered, with no chance of an orderly
    // shutdown.
    services.kill_hard();
  }
  ServiceProcess restarted(data_dir);
  // After the restart only chunk 2 is reported missing, so the chunks answered before the kill
  // were kept.
  EXPECT_EQ(complete(restarted, session, id).json()["missing_chunks"], json({2}));
  ASSERT_EQ(send_chunk(restarted, session, id, bytes, 2).status, 200);
  ASSERT_EQ(complete(restarted, session, id).status, 200);
  // No hub here: wait for processing by asking, within a deadline.
  std::string status;
  // Polls the list every 50 ms for up to 10 s; `status` ends as that of the last file listed,
  // which here is the only one.
  for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
    for (const json& folder : call(restarted, "GET", "/household/files", session).json()) {
      for (const json& file : folder["files"]) status = file["status"]["description"];
    }
    if (status == "Available") break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_EQ(status, "Available");
  EXPECT_TRUE(fetch_contents(restarted, session, id) == bytes);
  std::error_code ignored;
  std::filesystem::remove_all(data_dir, ignored);
}

}  // namespace
}  // namespace talvo::testing
