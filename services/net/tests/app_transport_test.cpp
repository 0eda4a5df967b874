// The transport as the whole executable presents it: the in-process App and the real binary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testing/accounts.hpp"
#include "testing/http_client.hpp"
#include "testing/support.hpp"
#include "testing/test_server.hpp"

namespace talvo::net {
namespace {

using talvo::testing::ServiceProcess;
using talvo::testing::TestServer;

// The root answer is plain text rather than JSON, and its body contains the service name.
TEST(AppTransport, RootAnswersPlainTextForTools) {
  TestServer server;
  const auto answer = server.get("/");
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.header("content-type").starts_with("text/plain"));
  EXPECT_NE(answer.body.find("talvo-services"), std::string::npos);
}

TEST(AppTransport, UnknownRoutesAndMethodsAnswerJson) {
  TestServer server;
  // "/auth" and "/auth/" are prefixes of real routes, yet they still answer 404, so matching is on
  // the whole path.
  for (const char* path : {"/nope", "/auth", "/auth/", "/mgmt/user-profiles", "/realtime/negotiate/x"}) {
    const auto answer = server.get(path);
    EXPECT_EQ(answer.status, 404) << path;
    EXPECT_EQ(answer.json()["code"], "not-found") << path;
  }
  // The path exists but PATCH is not registered on it, so the answer is 405 rather than 404.
  const auto wrong_method = server.request("PATCH", "/auth/latest-app-versions");
  EXPECT_EQ(wrong_method.status, 405);
  EXPECT_EQ(wrong_method.json()["code"], "method-not-allowed");
}

TEST(AppTransport, PreflightOfTheSignUpRequestIsGranted) {
  TestServer server;
  // Mirrors a client's sign-up preflight: the custom "rootsource" header has to come back in the
  // allowed headers, or a browser would block the POST.
  const auto answer = server.request("OPTIONS", "/auth/oauth/token", {},
                                     {{"Origin", "talvo://localhost"},
                                      {"Access-Control-Request-Method", "POST"},
                                      {"Access-Control-Request-Headers", "content-type,rootsource"}});
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(answer.header("access-control-allow-origin"), "talvo://localhost");
  EXPECT_NE(answer.header("access-control-allow-headers").find("rootsource"), std::string::npos);
  // An answer of a module carries the grant too.
  const auto versions = server.request("GET", "/auth/latest-app-versions", {}, {{"Origin", "talvo://localhost"}});
  EXPECT_EQ(versions.header("access-control-allow-origin"), "talvo://localhost");
}

// Runs the executable with `flags`; returns its exit code and what it printed.
std::pair<int, std::string> run_binary(const std::string& flags) {
  // "2>&1" sends stderr into the pipe, so the flag-error messages checked below are captured.
  const std::string command = std::string(TALVO_SERVICES_BINARY) + " " + flags + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[512];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
  const int status = pclose(pipe);
  // pclose gives a wait status. A process killed by a signal has no exit code, so -1 stands for
  // that case and never matches 0, 1 or 2.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ServicesBinary, HelpListsTheFlags) {
  const auto [code, output] = run_binary("--help");
  EXPECT_EQ(code, 0);
  // "--seed demo" is matched as one string, so the help has to show the flag together with its
  // only accepted value.
  for (const char* flag : {"--port", "--data-dir", "--sms-outbox", "--seed demo", "--latest-version",
                           "--required-version", "--bench-sink"}) {
    EXPECT_NE(output.find(flag), std::string::npos) << flag;
  }
  EXPECT_NE(output.find("for benchmarks only"), std::string::npos) << output;
}

TEST(ServicesBinary, RefusesBadFlagsWithAClearMessage) {
  struct Case {
    const char* flags;
    const char* says;
  };
  // Each case pairs a bad flag with a phrase its error message must contain. Some phrases are
  // prefixes, such as "--port takes a number", so the exact range text is checked only once.
  for (const Case& c : {Case{"--bogus", "unknown option '--bogus'"}, Case{"--port", "--port needs a value"},
                        Case{"--port abc", "--port takes a number from 0 to 65535"},
                        Case{"--port 65536", "--port takes a number"}, Case{"--port -1", "--port takes a number"},
                        Case{"--seed everything", "--seed knows only 'demo'"},
                        Case{"--latest-version 2.6", "--latest-version takes a version like 2.6.5"},
                        Case{"--required-version=x.y.z", "--required-version takes a version"},
                        Case{"--data-dir ''", "--data-dir needs a folder"},
                        Case{"--bench-sink=yes", "--bench-sink takes no value"}}) {
    const auto [code, output] = run_binary(c.flags);
    // Exit code 2 marks a usage error, unlike the 1 that ReportsAPortInUse expects for a start-up
    // failure.
    EXPECT_EQ(code, 2) << c.flags;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.flags << " printed: " << output;
  }
}

TEST(ServicesBinary, ReportsAPortInUse) {
  TestServer server;
  // A separate data folder means that only the port clashes with the running TestServer.
  const auto [code, output] = run_binary("--port " + std::to_string(server.port()) + " --data-dir " +
                                         (server.data_dir() / "other").string());
  EXPECT_EQ(code, 1);
  // This matches the address wording that HttpServer's constructor puts into its exception.
  EXPECT_NE(output.find("cannot listen on 127.0.0.1:" + std::to_string(server.port())), std::string::npos) << output;
}

TEST(AppTransport, ContentLinksAnswerWholeFilesAndRangesFromDisk) {
  TestServer server(talvo::testing::TestServerOptions{.seed_demo = true});
  const std::string token = talvo::testing::session_token(server, "+12015550100");
  std::string link;
  std::int64_t size = 0;
  for (const auto& folder : server.get("/household/files", token).json()) {
    for (const auto& file : folder["files"]) {
      // This stops the inner loop once a link is found. Later folders re-enter it but break at
      // once, so the first file that has contents is the one used.
      if (!link.empty()) break;
      const auto answer = server.get("/household/files/" + file["file_id"].get<std::string>() + "/contents", token);
      // Files whose contents endpoint does not answer 200 are skipped.
      if (answer.status != 200) continue;
      // The contents endpoint answers with an absolute link; removing the base URL leaves a path
      // that server.get accepts.
      link = answer.body.substr(server.base_url().size());
      size = file["size"].get<std::int64_t>();
    }
  }
  ASSERT_FALSE(link.empty()) << "no demo file with contents";
  const auto whole = server.get(link);
  ASSERT_EQ(whole.status, 200);
  ASSERT_EQ(static_cast<std::int64_t>(whole.body.size()), size);
  EXPECT_EQ(whole.header("content-length"), std::to_string(size));
  EXPECT_EQ(whole.header("accept-ranges"), "bytes");

  // Ranges are inclusive, so 10-19 covers 10 bytes, the same as substr(10, 10).
  const auto part = server.request("GET", link, {}, {{"Range", "bytes=10-19"}});
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, whole.body.substr(10, 10));
  EXPECT_EQ(part.header("content-range"), "bytes 10-19/" + std::to_string(size));
  // A suffix range: "-5" means the last five bytes, not bytes 0 to 5.
  const auto tail = server.request("GET", link, {}, {{"Range", "bytes=-5"}});
  EXPECT_EQ(tail.body, whole.body.substr(whole.body.size() - 5));
  // A start equal to the size is past the last byte (the last one is size-1), so the range cannot
  // be satisfied and the answer is 416.
  EXPECT_EQ(server.request("GET", link, {}, {{"Range", "bytes=" + std::to_string(size) + "-"}}).status, 416);
}

TEST(BenchSink, IsOffByDefault) {
  TestServer server;
  // Without --bench-sink the route does not exist at all: the answer is 404, not 401.
  const auto answer = server.request("POST", "/bench-sink", "bytes");
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(answer.json()["code"], "not-found");
}

TEST(BenchSink, StoresOneWholeBodyOfASignedInCaller) {
  const std::filesystem::path data_dir = talvo::testing::make_temp_dir("talvo-bench-sink");
  {
    // The 4 MiB file limit set here puts the 3 MiB body below it and the 5 MiB body further down
    // above it.
    ServiceProcess services(data_dir, {"--bench-sink", "--seed", "demo", "--vault-file-limit-mib", "4"});
    // The extra 17 bytes keep the size off a round power of two. The body starts as NULs, so any
    // byte the pattern leaves zero must also survive the round trip.
    std::string body(3 * 1024 * 1024 + 17, '\0');
    // The bytes vary with position, so a dropped, repeated or reordered chunk would change the
    // stored file.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131 + i / 509) & 0xff);

    // Both a missing token and an unknown token are refused with 401.
    for (const char* token : {"", "not-a-token"}) {
      const auto refused = services.request("POST", "/bench-sink", body, talvo::testing::bearer(token));
      EXPECT_EQ(refused.status, 401) << token;
      EXPECT_EQ(refused.json()["code"], "unauthorized");
    }
    const std::string token = talvo::testing::session_token(services, "+12015550100");
    ASSERT_FALSE(token.empty());
    const auto stored = services.request("POST", "/bench-sink", body, talvo::testing::bearer(token));
    ASSERT_EQ(stored.status, 200) << stored.body;
    EXPECT_EQ(stored.json()["size"], body.size());
    const std::filesystem::path file = data_dir / "contents" / "bench-sink" / "latest";
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == body);

    // The next body replaces it; one above the file limit is refused and stores nothing.
    EXPECT_EQ(services.request("POST", "/bench-sink", "second", talvo::testing::bearer(token)).json()["size"], 6);
    EXPECT_EQ(services.request("POST", "/bench-sink", std::string(5 * 1024 * 1024, 'x'), talvo::testing::bearer(token))
                  .status,
              413);
    // The refused 413 upload left the earlier 6-byte file as it was.
    EXPECT_EQ(std::filesystem::file_size(file), 6u);
    // The refused upload also left nothing behind in staging.
    EXPECT_TRUE(std::filesystem::is_empty(data_dir / "contents" / "staging"));
  }
  // This runs after the block closes, so the ServiceProcess is already gone before its folder is
  // removed.
  std::filesystem::remove_all(data_dir);
}

}  // namespace
}  // namespace talvo::net
