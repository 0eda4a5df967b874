/*
 * Tests download_to against a loopback HTTP server that answers each request path with a scripted
 * callback, checking the saved bytes, the returned error text and the sequence of (progress,
 * total) events. fetch wraps download_to with open_destination_path and collects every progress
 * event into an Outcome. Server finds the path in each request line and runs the script registered
 * for it; on() and the server's callback share the script map under a mutex. The last tests drive
 * downloads through CommandTable with a TaskPool and a Recorder, checking the JSON replies and the
 * events the recorder saw.
 */
#include "download/download.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bridge/command_table.hpp"
#include "tests/support/files.hpp"
#include "tests/support/loopback_http_server.hpp"
#include "tests/support/recorders.hpp"

namespace fs = std::filesystem;

namespace talvo {
namespace {

using testing::read_file;
using testing::response_head;
using testing::send_all;
using testing::TempDir;

// Cycles 'a' to 'z', so a missing, repeated or misplaced chunk shows up as a content mismatch;
// size 28 gives "abc…zab".
std::string body_of(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// Serves scripted answers by request path.
class Server {
 public:
  using Script = std::function<void(int client)>;
  Server()
      : http_([this](int client, const std::string& head) {
          // The request line is "METHOD PATH VERSION"; start is one past the first space and the
          // path runs to the next one, so "GET /big HTTP/1.1" gives "/big".
          const auto start = head.find(' ') + 1;
          const std::string path = head.substr(start, head.find(' ', start) - start);
          Script script;
          {
            std::lock_guard lock(mutex_);
            // operator[] inserts an empty Script for an unregistered path, so such a request gets
            // no answer at all. The script is copied under the lock and run outside it, so a long
            // script such as stall never holds the lock.
            script = scripts_[path];
          }
          if (script) script(client);
        }) {}
  // Registering a path again replaces its earlier script.
  void on(const std::string& path, Script script) {
    std::lock_guard lock(mutex_);
    scripts_[path] = std::move(script);
  }
  // The script sends head and body together in one send_all call and then returns.
  void serve(const std::string& path, std::string head, std::string body) {
    on(path, [head = std::move(head), body = std::move(body)](int client) { send_all(client, head + body); });
  }
  std::string url(const std::string& path) const { return http_.url(path); }
  std::uint16_t port() const { return http_.port(); }

 private:
  std::mutex mutex_;
  std::map<std::string, Script> scripts_;
  // Declared after mutex_ and scripts_, so it is constructed after and destroyed before the
  // members its callback uses.
  testing::LoopbackHttpServer http_;
};

// error is empty on success; events keep the order in which the callback was called.
struct Outcome {
  std::optional<std::string> error;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> events;
};

// The destination is opened through a callback, so whether and when the file is created is decided
// inside download_to; several tests check that failing before the body leaves the path untouched.
// limits defaults to DownloadLimits{}.
Outcome fetch(const std::string& url, const fs::path& destination, const DownloadLimits& limits = {}) {
  Outcome outcome;
  outcome.error = download_to(
      url, [&] { return open_destination_path(destination); },
      [&](std::uint64_t progress, std::uint64_t total) { outcome.events.emplace_back(progress, total); }, {}, limits);
  return outcome;
}

// Holds the connection open, sending nothing, until the client gives up.
void stall(int client) {
  // recv returns 0 when the client closes and a negative value on error, so the loop ends only
  // then, discarding anything the client sends.
  char buffer[256];
  while (::recv(client, buffer, sizeof buffer, 0) > 0) {
  }
}

// Short enough for a test, long enough not to trip on a loaded machine's pauses.
constexpr DownloadLimits kQuickLimits{std::chrono::seconds(5), std::chrono::seconds(1), 1};

// Sets the variable, overwriting any value, and unsets it on destruction rather than restoring an
// earlier value. Only the pointer is kept, so name must outlive the object, as the string literals
// used here do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

// Each test gets a fresh server and a fresh temporary folder.
class Download : public ::testing::Test {
 protected:
  Server server;
  TempDir dir;
};

// A 3 MiB + 17 byte body is large enough to need more than one progress event; each one must carry
// the declared total and strictly more bytes than the last.
TEST_F(Download, LastEventEqualsTotalAndProgressGrows) {
  const std::string body = body_of(3 * 1024 * 1024 + 17);
  server.serve("/big", response_head(200, "Content-Length: " + std::to_string(body.size()) + "\r\n"), body);
  const auto outcome = fetch(server.url("/big"), dir.path() / "big.bin");
  ASSERT_FALSE(outcome.error) << *outcome.error;
  EXPECT_EQ(read_file(dir.path() / "big.bin"), body);
  ASSERT_GT(outcome.events.size(), 1u);
  std::uint64_t previous = 0;
  for (const auto& [progress, total] : outcome.events) {
    EXPECT_EQ(total, body.size());
    EXPECT_GT(progress, previous);
    previous = progress;
  }
  EXPECT_EQ(outcome.events.back().first, body.size());
}

// The 1000-byte file must be truncated, not just overwritten at the front, to end up as exactly
// "short".
TEST_F(Download, OverwritesALongerFileEntirely) {
  std::ofstream(dir.path() / "f.txt") << std::string(1000, 'x');
  server.serve("/short", response_head(200, "Content-Length: 5\r\n"), "short");
  ASSERT_FALSE(fetch(server.url("/short"), dir.path() / "f.txt").error);
  EXPECT_EQ(read_file(dir.path() / "f.txt"), "short");
}

// A zero-length body still creates the file but reports no progress event.
TEST_F(Download, EmptyBodyCreatesAnEmptyFileWithoutEvents) {
  server.serve("/empty", response_head(200, "Content-Length: 0\r\n"), "");
  const auto outcome = fetch(server.url("/empty"), dir.path() / "empty.txt");
  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(outcome.events.empty());
  ASSERT_TRUE(fs::exists(dir.path() / "empty.txt"));
  EXPECT_EQ(fs::file_size(dir.path() / "empty.txt"), 0u);
}

// The server sends 16 bytes while declaring 5; progress is capped at the declared length, so the
// last event is (5, 5).
TEST_F(Download, BodyLongerThanDeclaredNeverReportsMoreThanTotal) {
  server.serve("/long", response_head(200, "Content-Length: 5\r\n"), "0123456789abcdef");
  const auto outcome = fetch(server.url("/long"), dir.path() / "long.txt");
  ASSERT_FALSE(outcome.error);
  for (const auto& [progress, total] : outcome.events) EXPECT_LE(progress, total);
  EXPECT_EQ(outcome.events.back(), std::make_pair(std::uint64_t{5}, std::uint64_t{5}));
}

// The open fails inside the destination callback, and the error text carries the system message;
// no event comes first.
TEST_F(Download, MissingFolderIsAFileError) {
  server.serve("/f", response_head(200, "Content-Length: 2\r\n"), "ok");
  const auto outcome = fetch(server.url("/f"), dir.path() / "no/such/folder/f.txt");
  EXPECT_EQ(outcome.error, "Failed to read file: No such file or directory");
  EXPECT_TRUE(outcome.events.empty());
}

// 64 KiB arrive out of a declared 1000000, so the transfer fails, yet the bytes already written
// stay and the last event is (65536, 1000000).
TEST_F(Download, DroppedConnectionIsARequestErrorAndKeepsThePartialFile) {
  const std::string part = body_of(64 * 1024);
  server.serve("/drop", response_head(200, "Content-Length: 1000000\r\n"), part);  // then the server hangs up
  const auto outcome = fetch(server.url("/drop"), dir.path() / "partial.bin");
  EXPECT_EQ(outcome.error, "Request Error");
  EXPECT_EQ(read_file(dir.path() / "partial.bin"), part);
  ASSERT_FALSE(outcome.events.empty());
  EXPECT_EQ(outcome.events.back(), std::make_pair(std::uint64_t{part.size()}, std::uint64_t{1000000}));
}

TEST_F(Download, UnreachableServerIsARequestErrorAndCreatesNothing) {
  std::string closed_port_url;
  {
    // The test relies on the port going unserved once gone is destroyed at the end of this block.
    Server gone;
    closed_port_url = gone.url("/x");
  }
  const auto outcome = fetch(closed_port_url, dir.path() / "never.txt");
  EXPECT_EQ(outcome.error, "Request Error");
  EXPECT_FALSE(fs::exists(dir.path() / "never.txt"));
}

// https_proxy points the download at the loopback proxy and the empty no_proxy exempts no host;
// the .invalid domain is reserved, so it never resolves to a real server. Each refusal comes
// before any response, so the pre-written file must keep its contents and no event may be
// reported.
TEST_F(Download, RefusedProxyTunnelLeavesTheExistingFileAlone) {
  // What a proxy may answer to CONNECT before any response of the server exists.
  const std::pair<const char*, std::string> answers[] = {
      {"403 with a body", response_head(403, "Content-Length: 9\r\nContent-Type: text/plain\r\n") + "forbidden"},
      {"407 without a body", response_head(407, "Proxy-Authenticate: Basic realm=\"p\"\r\nContent-Length: 0\r\n")},
      {"200 then hang up", "HTTP/1.1 200 Connection established\r\n\r\n"},
  };
  for (const auto& [label, answer] : answers) {
    testing::LoopbackHttpServer proxy([&answer](int client, const std::string& head) {
      // rfind with position 0 is a prefix test; only CONNECT requests get the scripted answer.
      if (head.rfind("CONNECT ", 0) == 0) send_all(client, answer);
    });
    const ScopedEnv env("https_proxy", proxy.url(""));
    const ScopedEnv no_proxy("no_proxy", "");
    const auto destination = dir.path() / "existing.txt";
    std::ofstream(destination) << "the user's own file";
    const auto outcome = fetch("https://content.invalid/f", destination);
    EXPECT_EQ(outcome.error, "Request Error") << label;
    EXPECT_EQ(read_file(destination), "the user's own file") << label;
    EXPECT_TRUE(outcome.events.empty()) << label;
  }
}

// The silent server never sends a head, and the existing file stays as it was, so a failure before
// the response head leaves the destination untouched. The second server sends 3 of 10 bytes and
// then stalls, leaving "abc" and the single event (3, 10).
TEST_F(Download, StalledServerGivesUpWithRequestError) {
  server.on("/silent", stall);
  server.on("/headers-then-stall", [](int client) {
    send_all(client, response_head(200, "Content-Length: 10\r\n") + "abc");
    stall(client);
  });
  std::ofstream(dir.path() / "existing.txt") << "untouched";
  const auto silent = fetch(server.url("/silent"), dir.path() / "existing.txt", kQuickLimits);
  EXPECT_EQ(silent.error, "Request Error");
  EXPECT_EQ(read_file(dir.path() / "existing.txt"), "untouched");

  const auto stalled = fetch(server.url("/headers-then-stall"), dir.path() / "partial.txt", kQuickLimits);
  EXPECT_EQ(stalled.error, "Request Error");
  EXPECT_EQ(read_file(dir.path() / "partial.txt"), "abc");
  EXPECT_EQ(stalled.events, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 10}}));
}

// With one worker, the second download can start only after the stalled one gives up under
// kQuickLimits; both replies must arrive, the success one shaped {"ok": true, "value": null}, with
// the file under Downloads.
TEST_F(Download, AStalledDownloadFreesItsWorkerForTheNextOne) {
  fs::create_directories(dir.path() / "Downloads");
  server.on("/stall", stall);
  server.serve("/f", response_head(200, "Content-Length: 2\r\n"), "ok");
  testing::Recorder recorder;
  FileScope scope;
  std::ostringstream out;
  SaveTargets save_targets;
  TaskPool pool(1);
  CommandTable table({recorder, scope, pool, dir.path() / "Downloads", out, save_targets, kQuickLimits});
  table.invoke("download_files", {{"url", server.url("/stall")}, {"fileName", "stalled.bin"}}, recorder.reply_slot());
  table.invoke("download_files", {{"url", server.url("/f")}, {"fileName", "next.bin"}}, recorder.reply_slot());
  ASSERT_TRUE(recorder.wait_replies(2));
  const auto replies = recorder.replies();
  EXPECT_EQ(replies[0]["error"], "Request Error");
  EXPECT_EQ(replies[1], nlohmann::json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(read_file(dir.path() / "Downloads/next.bin"), "ok");
}

TEST_F(Download, OnlyHttpAndHttpsAreFetched) {
  std::ofstream(dir.path() / "local.txt") << "local secret";
  for (const std::string& url : {"file://" + (dir.path() / "local.txt").string(), std::string("ftp://127.0.0.1/x"),
                                std::string("not a url")}) {
    const auto outcome = fetch(url, dir.path() / "copy.txt");
    EXPECT_EQ(outcome.error, "Request Error") << url;
    EXPECT_FALSE(fs::exists(dir.path() / "copy.txt")) << url;
  }
}

// The 404 status does not count as a failure; its body is written like any other.
TEST_F(Download, ErrorStatusBodyIsSavedLikeAnyOther) {
  server.serve("/missing", response_head(404, "Content-Length: 9\r\n"), "not found");
  const auto outcome = fetch(server.url("/missing"), dir.path() / "page.html");
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(read_file(dir.path() / "page.html"), "not found");
}

// Without Content-Length or chunking, the body ends when the connection closes, and every event
// reports the bytes so far as its total.
TEST_F(Download, NoContentLengthReportsTotalAsBytesSoFar) {
  const std::string body = body_of(200 * 1024);
  server.serve("/stream", response_head(200, ""), body);  // ends when the connection closes
  const auto outcome = fetch(server.url("/stream"), dir.path() / "stream.bin");
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(read_file(dir.path() / "stream.bin"), body);
  for (const auto& [progress, total] : outcome.events) EXPECT_EQ(progress, total);
  EXPECT_EQ(outcome.events.back().first, body.size());
}

// The chunk framing is decoded, so only the 11 payload bytes are saved and the last event is (11,
// 11).
TEST_F(Download, ChunkedBodyWithoutLength) {
  server.serve("/chunked", response_head(200, "Transfer-Encoding: chunked\r\n"), "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
  const auto outcome = fetch(server.url("/chunked"), dir.path() / "chunked.txt");
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(read_file(dir.path() / "chunked.txt"), "hello world");
  EXPECT_EQ(outcome.events.back(), std::make_pair(std::uint64_t{11}, std::uint64_t{11}));
}

// The 302 body "moved!!" produces no event and is not saved; the only event is (3, 3) from the
// final response.
TEST_F(Download, RedirectIsFollowedAndOnlyTheFinalBodyIsSaved) {
  server.serve("/old", response_head(302, "Location: /new\r\nContent-Length: 7\r\n"), "moved!!");
  server.serve("/new", response_head(200, "Content-Length: 3\r\n"), "new");
  const auto outcome = fetch(server.url("/old"), dir.path() / "r.txt");
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(read_file(dir.path() / "r.txt"), "new");
  EXPECT_EQ(outcome.events, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 3}}));
}

// link.txt inside Downloads points outside it; open_destination_in refuses to follow the link and
// fails with the ELOOP message, and the outside file keeps its contents.
TEST_F(Download, DownloadsFolderNeverFollowsASymlinkOut) {
  fs::create_directories(dir.path() / "Downloads");
  std::ofstream(dir.path() / "outside.txt") << "keep me";
  fs::create_symlink(dir.path() / "outside.txt", dir.path() / "Downloads/link.txt");
  server.serve("/f", response_head(200, "Content-Length: 4\r\n"), "evil");
  const auto error = download_to(
      server.url("/f"), [&] { return open_destination_in(dir.path() / "Downloads", "link.txt"); },
      [](std::uint64_t, std::uint64_t) {}, {});
  EXPECT_EQ(error, "Failed to read file: Too many levels of symbolic links");
  EXPECT_EQ(read_file(dir.path() / "outside.txt"), "keep me");
}

// Four downloads run at once on four workers. Body sizes differ by 1000 bytes, so a file's size
// tells which body it must equal. The pool and table are destroyed at the end of the inner block,
// before any result is checked.
TEST_F(Download, SeveralAtOnceThroughTheCommandTableKeepEachOrder) {
  fs::create_directories(dir.path() / "Downloads");
  testing::Recorder recorder;
  FileScope scope;
  std::ostringstream out;
  std::map<std::uint64_t, std::string> bodies;
  {
    TaskPool pool(4);
    SaveTargets save_targets;
    CommandTable table({recorder, scope, pool, dir.path() / "Downloads", out, save_targets});
    for (int i = 0; i < 4; ++i) {
      const std::string body = body_of(512 * 1024 + static_cast<std::size_t>(i) * 1000);
      const std::string path = "/file" + std::to_string(i);
      bodies[body.size()] = body;
      server.serve(path, response_head(200, "Content-Length: " + std::to_string(body.size()) + "\r\n"), body);
      table.invoke("download_files", {{"url", server.url(path)}, {"fileName", "file" + std::to_string(i) + ".bin"}},
                   recorder.reply_slot());
    }
    ASSERT_TRUE(recorder.wait_replies(4));
  }
  for (const auto& reply : recorder.replies()) EXPECT_EQ(reply, nlohmann::json({{"ok", true}, {"value", nullptr}}));
  for (int i = 0; i < 4; ++i) {
    const std::string content = read_file(dir.path() / "Downloads" / ("file" + std::to_string(i) + ".bin"));
    // Looking up by the file's own size means a file of the wrong length finds an empty string in
    // bodies and fails.
    EXPECT_EQ(content, bodies[content.size()]);
  }
  // Events carry no identifier; the totals differ, so each download's sequence can be followed.
  std::map<std::uint64_t, std::uint64_t> last;
  // last[total] starts at 0, so each download's first event must be above zero, and each later one
  // must grow, however the four streams interleave.
  for (const auto& event : recorder.events()) {
    const auto total = event["total"].get<std::uint64_t>();
    const auto progress = event["progress"].get<std::uint64_t>();
    EXPECT_GT(progress, last[total]);
    EXPECT_LE(progress, total);
    last[total] = progress;
  }
  // Exactly four distinct totals were seen, and each sequence ended at its own total.
  ASSERT_EQ(last.size(), 4u);
  for (const auto& [total, progress] : last) EXPECT_EQ(progress, total);
}

TEST_F(Download, NoDownloadsFolderIsAnOrderlyRejection) {
  testing::Recorder recorder;
  FileScope scope;
  std::ostringstream out;
  TaskPool pool(1);
  SaveTargets save_targets;
  // An empty Downloads path makes the command reply with an error instead of downloading.
  CommandTable table({recorder, scope, pool, {}, out, save_targets});
  server.serve("/f", response_head(200, "Content-Length: 2\r\n"), "ok");
  table.invoke("download_files", {{"url", server.url("/f")}, {"fileName", "f.txt"}}, recorder.reply_slot());
  ASSERT_TRUE(recorder.wait_replies(1));
  EXPECT_EQ(recorder.replies().front()["error"], "Failed to read file: no Downloads folder");
}

}  // namespace
}  // namespace talvo
