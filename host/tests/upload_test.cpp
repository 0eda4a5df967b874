#include "upload/upload.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "bridge/command_table.hpp"
#include "tests/support/files.hpp"
#include "tests/support/loopback_http_server.hpp"
#include "tests/support/recorders.hpp"

namespace fs = std::filesystem;

namespace talvo {
namespace {

using nlohmann::json;
// 1048576 bytes, the chunk size every command test uses.
constexpr std::uint64_t MiB = 1024 * 1024;

TEST(ChunkSpans, CutAFileAsTheEngineDoes) {
  struct Case {
    std::uint64_t size;
    std::vector<std::uint64_t> lengths;
  };
  // The cases show the last-chunk rule: a remainder shorter than a chunk joins the chunk before
  // it. So 2 MiB - 1 is one chunk of that length, exactly 2 MiB is two chunks, and 5.5 MiB is four
  // 1 MiB chunks followed by one of 1.5 MiB.
  for (const Case& c : {Case{1, {1}}, Case{MiB, {MiB}}, Case{2 * MiB - 1, {2 * MiB - 1}}, Case{2 * MiB, {MiB, MiB}},
                        Case{5 * MiB + MiB / 2, {MiB, MiB, MiB, MiB, MiB + MiB / 2}}}) {
    ASSERT_EQ(chunk_count(c.size, MiB), c.lengths.size()) << c.size;
    std::vector<std::uint64_t> lengths;
    std::uint64_t offset = 0;
    // Chunk numbers start at 1, and each span must begin where the previous one ended, so together
    // they cover the file exactly.
    for (std::uint64_t k = 1; k <= c.lengths.size(); ++k) {
      const ChunkSpan span = chunk_span(c.size, MiB, k);
      EXPECT_EQ(span.number, k);
      EXPECT_EQ(span.offset, offset);
      offset += span.length;
      lengths.push_back(span.length);
    }
    EXPECT_EQ(lengths, c.lengths) << c.size;
    EXPECT_EQ(offset, c.size);
  }
  // Counted, not listed: the largest file a page can name in 1-byte chunks costs nothing to plan.
  EXPECT_EQ(chunk_count(9007199254740991, 1), 9007199254740991u);
  // A chunk size of zero yields zero chunks instead of a division by zero.
  EXPECT_EQ(chunk_count(10, 0), 0u);
}

TEST(StoredChunkRuns, SortedAndJoinedWhereTheyMeet) {
  // A refusal is turned into the impossible run {0,0}, so an unexpected refusal shows up as a
  // plain mismatch in EXPECT_EQ.
  const auto runs = [](const char* text) {
    auto parsed = stored_chunk_runs(json::parse(text), 10);
    return std::holds_alternative<std::vector<ChunkRun>>(parsed) ? std::get<std::vector<ChunkRun>>(parsed)
                                                                 : std::vector<ChunkRun>{{0, 0}};
  };
  EXPECT_EQ(runs("[]"), std::vector<ChunkRun>{});
  // Runs are sorted by their first number and merged when they overlap or touch. Here [1,3], [2,2]
  // and [4,4] become [1,4] because 4 follows 3, while [7,8] stays apart because 5 and 6 are
  // missing.
  EXPECT_EQ(runs("[[7,8],[1,3],[4,4],[2,2]]"), (std::vector<ChunkRun>{{1, 4}, {7, 8}}));
  EXPECT_EQ(runs("[[1,10],[3,5]]"), (std::vector<ChunkRun>{{1, 10}}));
  EXPECT_EQ(runs("[[5,5],[6,9]]"), (std::vector<ChunkRun>{{5, 9}}));
  // Refused inputs: anything that is not an array of pairs, numbers outside 1 to 10, first after
  // last, fractions, strings and nulls. Each one gets the same message naming the allowed range.
  for (const char* refused : {"{}", "[1,2]", "[[1]]", "[[1,2,3]]", "[[0,2]]", "[[3,2]]", "[[1,11]]", "[[-1,2]]",
                              "[[1.5,2]]", "[[\"1\",2]]", "[[1,null]]", "null"}) {
    const auto parsed = stored_chunk_runs(json::parse(refused), 10);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << refused;
    EXPECT_EQ(std::get<std::string>(parsed),
              "invalid args storedChunks for command upload_file: expected pairs [first, last] of chunk numbers from 1 "
              "to 10")
        << refused;
  }
}

TEST(UploadTargets, OnlyPathsBelowAStorageBase) {
  // One base is given with a trailing slash and one without; both must act the same.
  const UploadTargets targets({"http://127.0.0.1:8600/vault-files", "http://127.0.0.1:8600/workspace-files/"});
  // The scheme is matched case-insensitively, and the target's trailing slash is optional.
  for (const char* url : {"http://127.0.0.1:8600/vault-files/files/7/contents/",
                          "HTTP://127.0.0.1:8600/vault-files/files/7/contents",
                          "http://127.0.0.1:8600/workspace-files/workspaces/3/files/9/contents/"}) {
    EXPECT_TRUE(targets.permits(url)) << url;
  }
  // A target must lie strictly below a base on the same scheme, host and port. Any query,
  // fragment, user info, dot segment (plain or percent-encoded) or encoded slash is refused.
  for (const char* url : {
           "http://127.0.0.1:8601/vault-files/files/7/contents/",      // another port
           "http://localhost:8600/vault-files/files/7/contents/",      // another host name
           "https://127.0.0.1:8600/vault-files/files/7/contents/",     // another scheme
           "http://127.0.0.1:8600/vault-files",                        // the base itself
           "http://127.0.0.1:8600/vault-files/",                       // nothing below it
           "http://127.0.0.1:8600/vault-filesx/files/7/contents/",     // a longer name
           "http://127.0.0.1:8600/vault-files/../auth/token",          // climbing out
           "http://127.0.0.1:8600/vault-files/%2e%2e/auth/token",      // encoded
           "http://127.0.0.1:8600/vault-files/files%2F..%2Fauth",      // encoded separator
           "http://127.0.0.1:8600/vault-files/files/7/contents/?a=1",  // a query of its own
           "http://127.0.0.1:8600/vault-files/files/7/contents/#x",    // a fragment
           "http://user:pw@127.0.0.1:8600/vault-files/files/7/",       // user info
           "ftp://127.0.0.1:8600/vault-files/files/7/contents/",
           "talvo-file://localhost/vault-files/files/7",
           "/vault-files/files/7/contents/",
           "",
       }) {
    EXPECT_FALSE(targets.permits(url)) << url;
  }
  // A default-constructed UploadTargets permits nothing.
  EXPECT_FALSE(UploadTargets().permits("http://127.0.0.1:8600/vault-files/files/7/contents/"));
}

TEST(UploadTargets, ReadFromTheBundlesSettings) {
  // The non-string entry and the empty entry are skipped while the valid base is kept.
  const auto targets = UploadTargets::from_settings(R"({"storageBases":["http://127.0.0.1:9/vault-files", 4, ""]})");
  EXPECT_TRUE(targets.permits("http://127.0.0.1:9/vault-files/files/1/contents/"));
  // Empty text, malformed JSON, a non-object, or storageBases that is not an array all give an
  // empty set.
  for (const char* broken : {"", "{", "[]", R"({"storageBases":"http://127.0.0.1:9/vault-files"})"}) {
    EXPECT_TRUE(UploadTargets::from_settings(broken).empty()) << broken;
  }
}

// One chunk request as the storage service saw it.
struct SeenChunk {
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> fields;
  std::string bytes;
  std::string file_part_head;
  std::string authorization;
};

// Splits on '&' and then on the first '='; values stay percent-encoded, as the tests compare them
// that way. Example: "a=1&b=x%20y" gives {a: "1", b: "x%20y"}. For a pair with no '=', equals is
// npos and equals + 1 wraps to 0, so the key and the value are both the whole pair.
std::map<std::string, std::string> split_query(std::string_view query) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    out[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
    start = end + 1;
  }
  return out;
}

// Matches the name case-insensitively and requires the colon right after it; leading spaces and
// the trailing CR are trimmed. Returns an empty string when the header is absent, which callers
// treat as missing.
std::string header_value(const std::string& head, const std::string& name) {
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > name.size() + 1 && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
        line[name.size()] == ':') {
      std::string value = line.substr(name.size() + 1);
      while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
      while (!value.empty() && (value.back() == '\r')) value.pop_back();
      return value;
    }
  }
  return {};
}

// A storage service stand-in: reads each chunk request whole, parses its form, and answers the status
// the test's script gives for it.
class StorageStandIn {
 public:
  using Script = std::function<int(const SeenChunk&)>;
  // http_ is declared last, so it is built after the script, mutex and counters that serve uses
  // and destroyed first, joining its connection threads while those members still exist.
  explicit StorageStandIn(Script script)
      : script_(std::move(script)), http_([this](int client, const std::string& head) { serve(client, head); }) {}

  std::string url(std::string_view path) const { return http_.url(path); }
  std::string base() const { return http_.url("/vault-files"); }
  std::vector<SeenChunk> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  int most_at_once() const { return most_at_once_; }

 private:
  void serve(int client, const std::string& received) {
    const std::size_t end_of_head = received.find("\r\n\r\n");
    if (end_of_head == std::string::npos) return;
    // The head keeps the CRLF of its last header line so header_value sees whole lines; body
    // starts with whatever recv returned past the blank line.
    const std::string head = received.substr(0, end_of_head + 2);
    std::string body = received.substr(end_of_head + 4);
    // A request without Content-Length counts as having an empty body.
    const std::size_t length = std::stoul(header_value(head, "Content-Length").empty() ? "0" : header_value(head, "Content-Length"));
    // at_once_ counts the requests being served right now. The CAS loop raises most_at_once_ to
    // the peak; on failure compare_exchange_weak reloads seen, and the loop stops once a value at
    // least as high is stored.
    const int now = ++at_once_;
    for (int seen = most_at_once_; now > seen && !most_at_once_.compare_exchange_weak(seen, now);) {
    }
    char buffer[65536];
    // Keeps reading until Content-Length bytes are in hand or the client closes.
    while (body.size() < length) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      body.append(buffer, static_cast<std::size_t>(n));
    }
    SeenChunk chunk;
    // The request target is the text between the first and second spaces of the request line.
    const std::size_t space = head.find(' ') + 1;
    const std::string target = head.substr(space, head.find(' ', space) - space);
    if (const std::size_t q = target.find('?'); q != std::string::npos) chunk.query = split_query(target.substr(q + 1));
    chunk.authorization = header_value(head, "Authorization");
    const std::string type = header_value(head, "Content-Type");
    // Multipart delimiters are "--" followed by the boundary parameter. Each part starts after a
    // delimiter and its CRLF, and it ends just before the CRLF that precedes the next delimiter.
    const std::string boundary = "--" + type.substr(type.find("boundary=") + 9);
    std::size_t at = body.find(boundary);
    while (at != std::string::npos) {
      const std::size_t part_start = at + boundary.size() + 2;
      const std::size_t next = body.find("\r\n" + boundary, part_start);
      if (next == std::string::npos) break;
      const std::size_t head_end = body.find("\r\n\r\n", part_start);
      const std::string part_head = body.substr(part_start, head_end - part_start);
      const std::string content = body.substr(head_end + 4, next - head_end - 4);
      const std::size_t name_at = part_head.find("name=\"") + 6;
      const std::string name = part_head.substr(name_at, part_head.find('"', name_at) - name_at);
      if (name == "file") {
        chunk.bytes = content;
        chunk.file_part_head = part_head;
      } else {
        chunk.fields[name] = content;
      }
      // Skipping the CRLF lands on the next delimiter; the closing "--boundary--" has no delimiter
      // after it, so the search there fails and the loop ends.
      at = next + 2;
    }
    // The script runs while this request is still counted in at_once_, so a slow script keeps
    // requests overlapping.
    const int status = script_(chunk);
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(chunk);
    }
    --at_once_;
    // A status of 0 or less sends nothing; the connection then closes with no response, which the
    // uploader sees as a request cut short.
    if (status > 0) testing::send_all(client, testing::response_head(status, "Content-Length: 2\r\n") + "{}");
  }

  Script script_;
  std::mutex mutex_;
  std::vector<SeenChunk> seen_;
  std::atomic<int> at_once_{0};
  std::atomic<int> most_at_once_{0};
  testing::LoopbackHttpServer http_;
};

// The i * 13 term varies from byte to byte, and i / MiB shifts the pattern per chunk, so a chunk
// sent from the wrong offset never matches the expected bytes.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 13 + i / MiB) & 0xff);
  return bytes;
}

class UploadCommand : public ::testing::Test {
 protected:
  UploadCommand() {
    fs::create_directories(inside);
    scope.allow_directory(inside.string(), true);
  }

  std::unique_ptr<CommandTable> table_for(const StorageStandIn& storage) {
    CommandContext context{recorder, scope, pool, {}, out, save_targets};
    context.upload_targets = [base = storage.base()] { return UploadTargets({base}); };
    context.upload_limits.progress_interval = std::chrono::milliseconds(0);
    context.upload_limits.low_speed_time = std::chrono::seconds(5);
    return std::make_unique<CommandTable>(std::move(context));
  }

  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = inside / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // totalChunks is derived from size so a plain call is valid; tests change single fields to
  // provoke refusals.
  json args_for(const StorageStandIn& storage, const fs::path& path, std::uint64_t size, std::string id = "u1") {
    return {{"uploadId", id},
            {"path", path.string()},
            {"url", storage.url("/vault-files/files/7/contents/")},
            {"accessToken", "secret-token"},
            {"fileName", "report final.pdf"},
            {"type", "application/pdf"},
            {"size", size},
            {"chunkSize", MiB},
            {"totalChunks", chunk_count(size, MiB)},
            {"identifier", std::to_string(size) + "-reportfinalpdf"}};
  }

  // Replies are counted before the invoke, so waiting for one more works even after earlier calls
  // on the same table; the newest reply is returned.
  json run(CommandTable& table, const json& args) {
    const std::size_t before = recorder.replies().size();
    table.invoke("upload_file", args, recorder.reply_slot());
    EXPECT_TRUE(recorder.wait_replies(before + 1));
    return recorder.replies().back();
  }

  // dir is declared before inside, which is computed from dir's path.
  testing::TempDir dir;
  fs::path inside = dir.path() / "Desktop";
  testing::Recorder recorder;
  FileScope scope;
  TaskPool pool{4};
  std::ostringstream out;
  SaveTargets save_targets;
};

TEST_F(UploadCommand, SendsEveryChunkWithTheProtocolsFieldsFourAtATime) {
  std::atomic<int> answered{0};
  StorageStandIn storage([&](const SeenChunk&) {
    // Slow enough that chunks overlap.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Alternates 200 and 201, so both success statuses must be accepted.
    return ++answered % 2 == 0 ? 201 : 200;
  });
  // 9 MiB + 12345 bytes is nine chunks: the 12345-byte remainder joins the ninth, which holds MiB
  // + 12345 bytes.
  const std::string bytes = patterned(9 * MiB + 12345);
  const fs::path path = write("report.pdf", bytes);
  auto table = table_for(storage);
  const json reply = run(*table, args_for(storage, path, bytes.size()));
  ASSERT_TRUE(reply["ok"].get<bool>()) << reply;

  auto seen = storage.seen();
  ASSERT_EQ(seen.size(), 9u);
  // Chunks arrive in any order over four connections, so they are sorted by chunk number before
  // being checked.
  std::sort(seen.begin(), seen.end(), [](const SeenChunk& a, const SeenChunk& b) {
    return std::stoi(a.fields.at("resumableChunkNumber")) < std::stoi(b.fields.at("resumableChunkNumber"));
  });
  std::string assembled;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const SeenChunk& chunk = seen[i];
    const std::uint64_t length = i == 8 ? 2 * MiB + 12345 - MiB : MiB;
    const std::map<std::string, std::string> expected{
        {"resumableChunkNumber", std::to_string(i + 1)}, {"resumableChunkSize", "1048576"},
        {"resumableCurrentChunkSize", std::to_string(length)}, {"resumableTotalSize", std::to_string(bytes.size())},
        {"resumableType", "application/pdf"}, {"resumableIdentifier", std::to_string(bytes.size()) + "-reportfinalpdf"},
        {"resumableFilename", "report final.pdf"}, {"resumableRelativePath", "report final.pdf"},
        {"resumableTotalChunks", "9"}};
    EXPECT_EQ(chunk.fields, expected);
    // The same fields also appear in the URL query, percent-encoded: "/" as %2F and the space as
    // %20.
    auto query = expected;
    query["resumableType"] = "application%2Fpdf";
    query["resumableFilename"] = query["resumableRelativePath"] = "report%20final.pdf";
    EXPECT_EQ(chunk.query, query);
    EXPECT_EQ(chunk.authorization, "Bearer secret-token");
    EXPECT_NE(chunk.file_part_head.find("filename=\"report final.pdf\""), std::string::npos) << chunk.file_part_head;
    EXPECT_NE(chunk.file_part_head.find("Content-Type: application/octet-stream"), std::string::npos);
    assembled += chunk.bytes;
  }
  EXPECT_TRUE(assembled == bytes) << "the chunks put together are the file";
  // The 30 ms answers keep the requests overlapping, so the peak must reach four and never exceed
  // it.
  EXPECT_EQ(storage.most_at_once(), 4);

  const auto events = recorder.events();
  ASSERT_FALSE(events.empty());
  // stored may stay the same between events but must never go down.
  std::uint64_t last = 0;
  for (const json& event : events) {
    EXPECT_EQ(event["uploadId"], "u1");
    EXPECT_EQ(event["total"], bytes.size());
    const std::uint64_t stored = event["stored"];
    EXPECT_GE(stored, last);
    last = stored;
  }
  EXPECT_EQ(events.back()["stored"], bytes.size());
  EXPECT_EQ(events.back()["sending"], 0);
}

TEST_F(UploadCommand, AResumedUploadSendsOnlyTheChunksTheServiceLacks) {
  StorageStandIn storage([](const SeenChunk&) { return 200; });
  const std::string bytes = patterned(9 * MiB + 777);
  const fs::path path = write("resumed.bin", bytes);
  auto table = table_for(storage);
  json args = args_for(storage, path, bytes.size());
  // The runs are given out of order: [1,2], [3,3] and [4,5] merge into 1 to 5, and 8 stands alone,
  // leaving 6, 7 and 9 to send.
  args["storedChunks"] = json::parse("[[4,5],[1,2],[3,3],[8,8]]");
  const json reply = run(*table, args);
  ASSERT_TRUE(reply["ok"].get<bool>()) << reply;

  std::map<int, std::string> sent;
  for (const SeenChunk& chunk : storage.seen()) {
    const int number = std::stoi(chunk.fields.at("resumableChunkNumber"));
    EXPECT_FALSE(sent.count(number)) << "chunk " << number << " sent twice";
    sent[number] = chunk.bytes;
    EXPECT_EQ(chunk.fields.at("resumableTotalChunks"), "9");
  }
  ASSERT_EQ(sent.size(), 3u);
  // Numbers start at 1, so chunk 6 begins at offset 5 MiB.
  EXPECT_TRUE(sent[6] == bytes.substr(5 * MiB, MiB));
  EXPECT_TRUE(sent[7] == bytes.substr(6 * MiB, MiB));
  // The ninth chunk runs from 8 MiB to the end of the file, MiB + 777 bytes.
  EXPECT_TRUE(sent[9] == bytes.substr(8 * MiB)) << "the last chunk reaches the end of the file";

  // The stored chunks count from the first event on.
  const auto events = recorder.events();
  ASSERT_FALSE(events.empty());
  // Chunks 1 to 5 and 8 hold 6 MiB, counted as stored before any send.
  EXPECT_GE(events.front()["stored"].get<std::uint64_t>(), 6 * MiB);
  EXPECT_EQ(events.back()["stored"], bytes.size());
}

TEST_F(UploadCommand, AnUploadWhoseChunksAreAllStoredSendsNothing) {
  StorageStandIn storage([](const SeenChunk&) { return 200; });
  const fs::path path = write("done.bin", patterned(3 * MiB));
  auto table = table_for(storage);
  json args = args_for(storage, path, 3 * MiB);
  args["storedChunks"] = json::parse("[[1,3]]");
  ASSERT_TRUE(run(*table, args)["ok"].get<bool>());
  EXPECT_TRUE(storage.seen().empty());
  const auto events = recorder.events();
  // Even with nothing to send, one progress event reports the whole file as stored.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["stored"], 3 * MiB);
}

TEST_F(UploadCommand, RetriesAChunkUpToFourTimesAndFailsAtOnceOnTheFinalStatuses) {
  struct Case {
    std::function<int(int attempt)> status_of_chunk_2;
    std::optional<std::string> error;
    int attempts_of_chunk_2;
  };
  // 503 and a cut-short answer (status 0) are retried, up to four attempts in all; 500 and 404
  // fail after the first attempt.
  for (const Case& c : {Case{[](int attempt) { return attempt == 1 ? 503 : 200; }, std::nullopt, 2},
                        Case{[](int attempt) { return attempt < 4 ? 0 : 201; }, std::nullopt, 4},  // 0: cut short
                        Case{[](int) { return 503; }, "chunk 2 failed with status 503", 4},
                        Case{[](int) { return 0; }, "chunk 2 failed with status 0", 4},
                        Case{[](int) { return 500; }, "chunk 2 failed with status 500", 1},
                        Case{[](int) { return 404; }, "chunk 2 failed with status 404", 1}}) {
    std::atomic<int> attempts{0};
    StorageStandIn storage([&](const SeenChunk& chunk) {
      if (chunk.fields.at("resumableChunkNumber") != "2") return 200;
      return c.status_of_chunk_2(++attempts);
    });
    const fs::path path = write("three.bin", patterned(3 * MiB));
    auto table = table_for(storage);
    const json reply = run(*table, args_for(storage, path, 3 * MiB));
    if (c.error) {
      EXPECT_EQ(reply.value("error", ""), *c.error) << reply;
    } else {
      EXPECT_TRUE(reply["ok"].get<bool>()) << reply;
    }
    EXPECT_EQ(attempts, c.attempts_of_chunk_2);
  }
}

TEST_F(UploadCommand, RefusesBeforeSendingAnything) {
  StorageStandIn storage([](const SeenChunk&) { return 200; });
  const fs::path file = write("a.bin", patterned(1000));
  const fs::path outside = dir.path() / "secret.bin";
  std::ofstream(outside) << patterned(1000);
  // A link inside the scope that points outside it must be refused just like the outside file.
  fs::create_symlink(outside, inside / "link.bin");
  auto table = table_for(storage);
  struct Case {
    std::string what;
    std::function<void(json&)> change;
    std::string error;
  };
  // Each case changes one argument of an otherwise valid call and expects the exact error text.
  const std::vector<Case> cases{
      {"a URL of another service", [&](json& a) { a["url"] = storage.url("/auth/token/"); }, std::string(kUploadTargetText)},
      {"a URL of another server", [&](json& a) { a["url"] = "http://127.0.0.2:1/vault-files/files/7/contents/"; },
       std::string(kUploadTargetText)},
      {"a URL climbing out of the base", [&](json& a) { a["url"] = storage.url("/vault-files/../auth/x"); },
       std::string(kUploadTargetText)},
      {"a file outside the scope", [&](json& a) { a["path"] = outside.string(); }, std::string(kUploadScopeText)},
      {"a link out of the scope", [&](json& a) { a["path"] = (inside / "link.bin").string(); }, std::string(kUploadScopeText)},
      {"a relative path", [&](json& a) { a["path"] = "Desktop/a.bin"; }, std::string(kUploadScopeText)},
      {"a path with ..", [&](json& a) { a["path"] = (inside / ".." / "secret.bin").string(); }, std::string(kUploadScopeText)},
      {"a missing file", [&](json& a) { a["path"] = (inside / "gone.bin").string(); }, "Failed to read file: No such file or directory"},
      {"a size that is not the file's", [&](json& a) { a["size"] = 999; }, "Failed to read file: the file holds 1000 bytes, not 999"},
      {"a chunk count that does not fit", [&](json& a) { a["totalChunks"] = 2; },
       "invalid args totalChunks for command upload_file: expected 1 for size 1000 and chunkSize 1048576, got 2"},
      {"no chunk size", [&](json& a) { a["chunkSize"] = 0; }, "invalid args chunkSize for command upload_file: expected at least 1"},
      {"an empty file", [&](json& a) { a["size"] = 0; }, "invalid args size for command upload_file: a file of 0 bytes cannot be uploaded"},
      {"no token", [&](json& a) { a.erase("accessToken"); }, "command upload_file missing required key accessToken"},
      {"the largest plan a page can name", [&](json& a) {
         // This plan is consistent in itself, so the only refusal left comes from comparing the
         // size with the real file.
         a["size"] = 9007199254740991;
         a["chunkSize"] = 1;
         a["totalChunks"] = 9007199254740991;
       },
       "Failed to read file: the file holds 1000 bytes, not 9007199254740991"},
      {"stored chunks beyond the plan", [&](json& a) { a["storedChunks"] = json::parse("[[1,2]]"); },
       "invalid args storedChunks for command upload_file: expected pairs [first, last] of chunk numbers from 1 to 1"},
      {"a size in text", [&](json& a) { a["size"] = "1000"; },
       "invalid args size for command upload_file: expected a whole number from 0 to 9007199254740991, got a string"},
  };
  for (const Case& c : cases) {
    json args = args_for(storage, file, 1000);
    c.change(args);
    EXPECT_EQ(run(*table, args).value("error", ""), c.error) << c.what;
  }
  // No refused call reached the service.
  EXPECT_TRUE(storage.seen().empty());
  // The access token must not appear in any reply envelope or event name.
  for (const auto& entry : recorder.entries()) {
    EXPECT_EQ(entry.name.find("secret-token"), std::string::npos) << "the token appears in " << entry.name;
  }
}

TEST_F(UploadCommand, WithoutStorageBasesEveryUploadIsRefused) {
  StorageStandIn storage([](const SeenChunk&) { return 200; });
  // The context has no upload_targets, so no URL is permitted.
  CommandTable table({recorder, scope, pool, {}, out, save_targets});
  const fs::path file = write("a.bin", patterned(10));
  EXPECT_EQ(run(table, args_for(storage, file, 10)).value("error", ""), kUploadTargetText);
  EXPECT_TRUE(storage.seen().empty());
}

TEST_F(UploadCommand, CancellingStopsTheRequestsInFlightAndFreesTheId) {
  std::atomic<bool> release{false};
  std::atomic<int> arrived{0};
  StorageStandIn storage([&](const SeenChunk&) {
    ++arrived;
    // Holds every answer until the test is over: only cancelling ends the upload.
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Returning 0 sends no answer once released, so held requests end without a status.
    return 0;
  });
  const fs::path path = write("big.bin", patterned(8 * MiB));
  auto table = table_for(storage);
  table->invoke("upload_file", args_for(storage, path, 8 * MiB, "held"), recorder.reply_slot());
  // Waits up to about 10 seconds for four chunks, the pool's width, to reach the service.
  for (int i = 0; i < 2000 && arrived < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(arrived, 4);

  // Another id, or a second upload of the running id, cancels nothing.
  table->invoke("cancel_upload", {{"uploadId", "other"}}, recorder.reply_slot());
  table->invoke("upload_file", args_for(storage, path, 8 * MiB, "held"), recorder.reply_slot());
  // The two replies are the unknown-id cancel and the refused duplicate; the held upload has not
  // replied yet.
  ASSERT_TRUE(recorder.wait_replies(2));
  EXPECT_EQ(recorder.replies()[1].value("error", ""), "upload held is already running");

  const auto asked = std::chrono::steady_clock::now();
  table->invoke("cancel_upload", {{"uploadId", "held"}}, recorder.reply_slot());
  // The third reply is the cancel's ok and the fourth is the held upload's own cancelled error.
  ASSERT_TRUE(recorder.wait_replies(4));
  const auto replies = recorder.replies();
  EXPECT_TRUE(replies[2]["ok"].get<bool>());
  EXPECT_EQ(replies[3].value("error", ""), kUploadCancelledText);
  // The upload must end well before the held answers or the 5-second low-speed limit would end it.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
  EXPECT_EQ(arrived, 4) << "no chunk starts after the cancel";

  release = true;
  const fs::path small = write("small.bin", patterned(10));
  // The same id is accepted again. With every answer now closing without a status, the one chunk
  // fails, and that failure message is how the test knows the id was not refused as already
  // running.
  EXPECT_TRUE(run(*table, args_for(storage, small, 10, "held")).value("error", "").find("chunk 1 failed") == 0)
      << "the id is free again";
}

}  // namespace
}  // namespace talvo
