// The transport as the whole executable presents it: the in-process App and the real binary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "testing/test_server.hpp"

namespace talvo::net {
namespace {

using talvo::testing::TestServer;

TEST(AppTransport, RootAnswersPlainTextForTools) {
  TestServer server;
  const auto answer = server.get("/");
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(answer.header("content-type").starts_with("text/plain"));
  EXPECT_NE(answer.body.find("talvo-services"), std::string::npos);
}

TEST(AppTransport, UnknownRoutesAndMethodsAnswerJson) {
  TestServer server;
  for (const char* path : {"/nope", "/auth", "/auth/", "/mgmt/user-profiles", "/realtime/negotiate/x"}) {
    const auto answer = server.get(path);
    EXPECT_EQ(answer.status, 404) << path;
    EXPECT_EQ(answer.json()["code"], "not-found") << path;
  }
  const auto wrong_method = server.request("PATCH", "/auth/latest-app-versions");
  EXPECT_EQ(wrong_method.status, 405);
  EXPECT_EQ(wrong_method.json()["code"], "method-not-allowed");
}

TEST(AppTransport, PreflightOfTheSignUpRequestIsGranted) {
  TestServer server;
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
  const std::string command = std::string(TALVO_SERVICES_BINARY) + " " + flags + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[512];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, got);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ServicesBinary, HelpListsTheFlags) {
  const auto [code, output] = run_binary("--help");
  EXPECT_EQ(code, 0);
  for (const char* flag : {"--port", "--data-dir", "--sms-outbox", "--seed demo", "--latest-version",
                           "--required-version"}) {
    EXPECT_NE(output.find(flag), std::string::npos) << flag;
  }
}

TEST(ServicesBinary, RefusesBadFlagsWithAClearMessage) {
  struct Case {
    const char* flags;
    const char* says;
  };
  for (const Case& c : {Case{"--bogus", "unknown option '--bogus'"}, Case{"--port", "--port needs a value"},
                        Case{"--port abc", "--port takes a number from 0 to 65535"},
                        Case{"--port 65536", "--port takes a number"}, Case{"--port -1", "--port takes a number"},
                        Case{"--seed everything", "--seed knows only 'demo'"},
                        Case{"--latest-version 2.6", "--latest-version takes a version like 2.6.5"},
                        Case{"--required-version=x.y.z", "--required-version takes a version"},
                        Case{"--data-dir ''", "--data-dir needs a folder"}}) {
    const auto [code, output] = run_binary(c.flags);
    EXPECT_EQ(code, 2) << c.flags;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.flags << " printed: " << output;
  }
}

TEST(ServicesBinary, ReportsAPortInUse) {
  TestServer server;
  const auto [code, output] = run_binary("--port " + std::to_string(server.port()) + " --data-dir " +
                                         (server.data_dir() / "other").string());
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find("cannot listen on 127.0.0.1:" + std::to_string(server.port())), std::string::npos) << output;
}

}  // namespace
}  // namespace talvo::net
