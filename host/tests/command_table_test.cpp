/*
 * Tests CommandTable dispatch through a recorder that captures each reply and progress event. A
 * loopback HTTP server counts requests and answers every one with a two-byte body. The tests cover
 * set_badge against a fake launcher, the exact argument-error texts, the file-name rules of
 * download_files, and allow_dir. They also cover download_file's one-use save grants, SaveTargets
 * under concurrent takes, and the bridge message parser with its reply envelopes.
 */
#include "bridge/command_table.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "bridge/message.hpp"
#include "tests/support/fake_session_bus.hpp"
#include "tests/support/files.hpp"
#include "tests/support/loopback_http_server.hpp"
#include "tests/support/recorders.hpp"

namespace talvo {
namespace {

using nlohmann::json;

class Commands : public ::testing::Test {
 protected:
  // The handler counts requests so that the tests can prove a rejected command never reached the
  // network.
  Commands()
      : server([this](int client, const std::string&) {
          ++requests;
          testing::send_all(client, testing::response_head(200, "Content-Length: 2\r\n") + "ok");
        }) {}

  // Replies arrive asynchronously, so this waits until the count of replies grows by one.
  json invoke(std::string_view command, const json& args) {
    const std::size_t before = recorder.replies().size();
    table.invoke(command, args, recorder.reply_slot());
    EXPECT_TRUE(recorder.wait_replies(before + 1));
    return recorder.replies().back();
  }

  // Returns the error text of a reply that must have "ok" false, or "" if it has none.
  std::string rejection(std::string_view command, const json& args) {
    const json reply = invoke(command, args);
    EXPECT_FALSE(reply["ok"].get<bool>()) << reply;
    return reply.value("error", "");
  }

  std::atomic<int> requests{0};
  testing::LoopbackHttpServer server;
  testing::Recorder recorder;
  FileScope scope;
  TaskPool pool{2};
  std::filesystem::path downloads = std::filesystem::temp_directory_path() / "talvo-commands-downloads";
  std::ostringstream out;
  SaveTargets save_targets;
  testing::FakeSessionBus bus;
  attention::LauncherEntry launcher{bus, "com.TALVO.mobile"};
  // The launcher pointer is the last field; CommandsWithoutLauncher leaves it out.
  CommandTable table{{recorder, scope, pool, downloads, out, save_targets, {}, &launcher}};
};

TEST_F(Commands, SetBadgePutsTheCountOnTheLauncher) {
  for (const int count : {6, 0}) {
    const json reply = invoke("set_badge", {{"count", count}});
    EXPECT_TRUE(reply["ok"].get<bool>()) << reply;
    EXPECT_EQ(reply["value"], nullptr);
  }
  ASSERT_EQ(bus.updates.size(), 2u);
  // properties[0] is the count and properties[1] is count-visible, the order the LauncherEntry
  // tests fix.
  EXPECT_EQ(bus.updates[0].properties[0].second, attention::BusValue(std::int64_t{6}));
  EXPECT_EQ(bus.updates[1].properties[1].second, attention::BusValue(false)) << "0 hides the count";
}

TEST_F(Commands, SetBadgeRefusesAnyCountButAWholeNumberInRange) {
  const std::string expected = "expected a whole number from 0 to 2147483647, got ";
  // Accepted range is 0 to 2147483647. A float such as 3.0 is refused even though it is whole, and
  // non-numbers are named by their JSON type.
  const std::pair<json, std::string> cases[] = {
      {json::object(), "command set_badge missing required key count"},
      {{{"count", -1}}, "invalid args count for command set_badge: " + expected + "-1"},
      {{{"count", 2147483648LL}}, "invalid args count for command set_badge: " + expected + "2147483648"},
      {{{"count", 18446744073709551615ULL}}, "invalid args count for command set_badge: " + expected + "18446744073709551615"},
      {{{"count", 1.5}}, "invalid args count for command set_badge: " + expected + "1.5"},
      {{{"count", 3.0}}, "invalid args count for command set_badge: " + expected + "3.0"},
      {{{"count", "6"}}, "invalid args count for command set_badge: " + expected + "a string"},
      {{{"count", nullptr}}, "invalid args count for command set_badge: " + expected + "null"},
      {json::array({6}), "invalid args for command set_badge: expected an object"},
  };
  for (const auto& [args, text] : cases) EXPECT_EQ(rejection("set_badge", args), text) << args;
  // A refused count is rejected before the launcher is touched.
  EXPECT_TRUE(bus.updates.empty()) << "a refused count reaches no launcher";
  EXPECT_TRUE(invoke("set_badge", {{"count", 2147483647}})["ok"].get<bool>());
}

TEST(CommandsWithoutLauncher, SetBadgeResolvesAndDoesNothing) {
  testing::Recorder recorder;
  FileScope scope;
  TaskPool pool{1};
  std::ostringstream out;
  SaveTargets save_targets;
  // Without a launcher, set_badge still replies ok.
  CommandTable table{{recorder, scope, pool, {}, out, save_targets}};
  table.invoke("set_badge", {{"count", 4}}, recorder.reply_slot());
  ASSERT_TRUE(recorder.wait_replies(1));
  EXPECT_TRUE(recorder.replies().back()["ok"].get<bool>());
}

TEST_F(Commands, ArgumentErrorsTable) {
  const std::string url = server.url("/f");
  // The error formats are: unknown command, missing key, wrong type with the JSON type named, and
  // non-object arguments. Names match case-sensitively, and "rescursive" is the key as the command
  // spells it.
  const std::pair<std::pair<const char*, json>, std::string> cases[] = {
      {{"set_badge_count", {{"count", 3}}}, "command set_badge_count not found"},
      {{"Download_File", json::object()}, "command Download_File not found"},
      {{"download_file", {{"url", url}}}, "command download_file missing required key fileName"},
      {{"download_file", {{"fileName", "/tmp/x"}}}, "command download_file missing required key url"},
      {{"download_file", json::object()}, "command download_file missing required key url"},
      {{"download_file", {{"url", url}, {"fileName", nullptr}}},
       "invalid args fileName for command download_file: expected a string, got null"},
      {{"download_files", {{"url", 7}, {"fileName", "a"}}},
       "invalid args url for command download_files: expected a string, got a number"},
      {{"download_files", {{"url", url}, {"fileName", json::array()}}},
       "invalid args fileName for command download_files: expected a string, got an array"},
      {{"download_file", json::array({url, "/tmp/x"})}, "invalid args for command download_file: expected an object"},
      {{"allow_dir", {{"directory", "/tmp"}}}, "command allow_dir missing required key rescursive"},
      {{"allow_dir", {{"directory", "/tmp"}, {"rescursive", "yes"}}},
       "invalid args rescursive for command allow_dir: expected a boolean, got a string"},
      {{"allow_dir", {{"rescursive", true}}}, "command allow_dir missing required key directory"},
  };
  for (const auto& [call, text] : cases) EXPECT_EQ(rejection(call.first, call.second), text) << call.first;
  // Every rejection happens before a download starts.
  EXPECT_EQ(requests, 0) << "no argument error may start a request";
}

TEST_F(Commands, DownloadFilesRefusesAnythingButABareName) {
  // Empty and dot names, path separators, absolute paths and an embedded NUL are all refused.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../escape.txt", "sub/file.txt", "/etc/passwd", std::string("a\0b", 3)}) {
    const std::string text = rejection("download_files", {{"url", server.url("/f")}, {"fileName", name}});
    EXPECT_EQ(text.rfind("invalid file name for download_files: ", 0), 0u) << text;
  }
  EXPECT_EQ(requests, 0);
  // The downloads folder is not even created.
  EXPECT_FALSE(std::filesystem::exists(downloads));
}

TEST_F(Commands, AllowDirResolvesNullPrintsThePathAndWidensTheScope) {
  // allow_dir succeeds for a path that does not exist and ignores extra keys; each directory is
  // printed on its own line.
  EXPECT_EQ(invoke("allow_dir", {{"directory", "/nowhere/at/all"}, {"rescursive", true}}), json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(invoke("allow_dir", {{"directory", "relative"}, {"rescursive", false}, {"extra", 1}})["ok"], true);
  EXPECT_EQ(out.str(), "/nowhere/at/all\nrelative\n");
  // A recursive grant covers descendants at any depth.
  EXPECT_TRUE(scope.permits("/nowhere/at/all/deep/file"));
}

TEST_F(Commands, DownloadFileResolvesNullAndWritesTheFile) {
  const auto path = std::filesystem::temp_directory_path() / "talvo-commands-file.txt";
  // download_file writes only to a path granted beforehand.
  save_targets.grant(path.string());
  EXPECT_EQ(invoke("download_file", {{"url", server.url("/f")}, {"fileName", path.string()}}),
            json({{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(std::filesystem::file_size(path), 2u);
  // The last event reports progress equal to the two-byte total.
  EXPECT_EQ(recorder.events().back(), json({{"progress", 2}, {"total", 2}}));
  std::filesystem::remove(path);
}

TEST_F(Commands, DownloadFileWritesOnlyWhereTheSaveDialogAnswered) {
  testing::TempDir dir;
  const auto chosen = dir.path() / "chosen.txt";
  const auto other = dir.path() / "other.txt";
  std::ofstream(other) << "keep me";
  save_targets.grant(chosen.string());
  const std::string url = server.url("/f");
  // Not the chosen path, though some name the same file.
  for (const std::string& path : {other.string(), std::string("chosen.txt"), (dir.path() / "./chosen.txt").string(),
                                  (dir.path() / "x/../chosen.txt").string(), std::string()}) {
    EXPECT_EQ(rejection("download_file", {{"url", url}, {"fileName", path}}), std::string(kUnchosenPathText)) << path;
  }
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(testing::read_file(other), "keep me");
  EXPECT_FALSE(std::filesystem::exists(chosen));

  EXPECT_EQ(invoke("download_file", {{"url", url}, {"fileName", chosen.string()}})["ok"], true);
  EXPECT_EQ(testing::read_file(chosen), "ok");
  // One answer of the dialog, one download: a second one needs the dialog again.
  EXPECT_EQ(rejection("download_file", {{"url", url}, {"fileName", chosen.string()}}), std::string(kUnchosenPathText));
  // Only the one granted download reached the server.
  EXPECT_EQ(requests, 1);
}

TEST(SaveTargets, EachGrantAllowsOneUseOfExactlyThatPath) {
  SaveTargets targets;
  EXPECT_FALSE(targets.take("/home/ann/a.pdf"));
  targets.grant("/home/ann/a.pdf");
  // Two grants of one path allow two takes. A different case or a trailing slash is another path.
  targets.grant("/home/ann/a.pdf");
  EXPECT_FALSE(targets.take("/home/ann/A.pdf"));
  EXPECT_FALSE(targets.take("/home/ann/a.pdf/"));
  EXPECT_TRUE(targets.take("/home/ann/a.pdf"));
  EXPECT_TRUE(targets.take("/home/ann/a.pdf"));
  EXPECT_FALSE(targets.take("/home/ann/a.pdf"));
}

TEST(SaveTargets, ConcurrentTakesNeverUseAGrantTwice) {
  SaveTargets targets;
  constexpr int kGrants = 500;
  for (int i = 0; i < kGrants; ++i) targets.grant("/p");
  std::atomic<int> taken{0};
  {
    // The jthreads join when the block ends, before taken is checked.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kGrants; ++i) {
          if (targets.take("/p")) ++taken;
        }
      });
    }
  }
  // Across the four threads, exactly as many takes succeed as there were grants.
  EXPECT_EQ(taken, kGrants);
}

TEST(BridgeMessage, ParsingTable) {
  // The checks run in order: the text must be JSON, then an object, then have a string token, then
  // a non-empty string name.
  const std::pair<const char*, const char*> refused[] = {
      {"", "invalid invoke message: not JSON"},
      {"{", "invalid invoke message: not JSON"},
      {"[1,2]", "invalid invoke message: not an object"},
      {"\"text\"", "invalid invoke message: not an object"},
      {R"({"name":"allow_dir"})", "invalid invoke message: no token"},
      {R"({"token":1,"name":"allow_dir"})", "invalid invoke message: no token"},
      {R"({"token":"t"})", "invalid invoke message: command must be a non-empty string"},
      {R"({"token":"t","name":""})", "invalid invoke message: command must be a non-empty string"},
      {R"({"token":"t","name":["allow_dir"]})", "invalid invoke message: command must be a non-empty string"},
  };
  for (const auto& [text, error] : refused) {
    auto parsed = parse_bridge_message(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << text;
    EXPECT_EQ(std::get<std::string>(parsed), error) << text;
  }
  auto parsed = std::get<BridgeMessage>(parse_bridge_message(R"({"token":"t","name":"allow_dir"})"));
  // Missing args become an empty object, while non-object args are kept as given for the command
  // table to refuse.
  EXPECT_EQ(parsed.args, json::object());
  parsed = std::get<BridgeMessage>(parse_bridge_message(R"({"token":"t","name":"x","args":[1]})"));
  EXPECT_EQ(parsed.args, json::array({1}));
}

TEST(BridgeMessage, EnvelopesSurviveInvalidUtf8) {
  // An invalid UTF-8 byte in an error text is replaced, so the envelope still parses as JSON.
  EXPECT_EQ(json::parse(failure_envelope("bad \xFF byte"))["error"], "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(json::parse(success_envelope("x")), json({{"ok", true}, {"value", "x"}}));
}

}  // namespace
}  // namespace talvo
