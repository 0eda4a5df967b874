// The hub driven by the real @microsoft/signalr client under Node, configured as the
// interface layer configures it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "testing/accounts.hpp"
#include "testing/test_server.hpp"

// Starts the test server with demo data, gets a session and negotiation parameters for the first
// demo account, and spawns the Node SignalR client script with the hub URL, token and event names.
// NodeClient owns the child process and its two pipes. await_line buffers the child's stdout and
// returns lines by prefix, so the test alternates between triggering a server action and waiting
// for the matching status line. finish must come last: it closes stdin, drains the output and
// reaps the child, while the destructor otherwise kills it.
extern char** environ;

namespace talvo {
namespace {

using namespace std::chrono_literals;

// An absolute path is needed because posix_spawn, unlike posix_spawnp, does not search PATH.
constexpr const char* kNode = "/usr/bin/node";

// `node client.mjs ...` with pipes on its standard input and output.
class NodeClient {
 public:
  explicit NodeClient(std::vector<std::string> args) {
    // The executable and the script become argv[0] and argv[1], ahead of the caller's arguments.
    args.insert(args.begin(), {kNode, std::string(TALVO_NODE_CLIENT_DIR) + "/client.mjs"});
    std::vector<char*> argv;
    // data() gives a writable char* into args, which lives until posix_spawn returns, so argv
    // stays valid for the call.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int in[2], out[2];
    // Both pipes are close-on-exec. The dup2 actions below give the child copies on descriptors 0
    // and 1 without that flag, so only those ends reach node.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // In the child, every descriptor above stderr is closed. Stderr is not redirected, so node
  // writes its errors to the test process's own stderr.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawn_file_actions_addchdir_np(&actions, TALVO_NODE_CLIENT_DIR);
    const int rc = posix_spawn(&pid_, kNode, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends. Without this, stdout_ would never see EOF after node
    // exits, and closing stdin_ would not give node end of input.
    close(in[0]);
    close(out[1]);
    if (rc != 0) throw std::runtime_error("cannot start node");
    stdin_ = in[1];
    stdout_ = out[0];
  }

  // Closing stdin, then SIGKILL and waitpid, ensures that a test failing before finish leaves no
  // running or zombie node. After finish, pid_ is -1 and only stdout_ is closed.
  ~NodeClient() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
  }

  // The next line that starts with `prefix` (earlier lines are kept in `seen`), or empty.
  std::string await_line(std::string_view prefix, std::chrono::milliseconds timeout = 20s) {
    // One deadline covers the whole call. Each poll waits only for the time left, so several
    // partial reads cannot stretch the wait past timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      // Complete lines already buffered are drained before reading more. Lines without the prefix
      // are consumed and kept only in seen_, and text after a match stays in buffer_ for the next
      // call.
      while (true) {
        const std::size_t end = buffer_.find('\n');
        if (end == std::string::npos) break;
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        seen_ += line + "\n";
        // starts_with lets one prefix match several lines: "reconnect" returns either
        // "reconnecting" or "reconnected", whichever comes first.
        if (line.starts_with(prefix)) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd waiting{stdout_, POLLIN, 0};
      // A poll timeout or error ends the wait with an empty string, as does EOF below. A partial
      // line left in buffer_ is never returned.
      if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[1024];
      const ssize_t got = read(stdout_, chunk, sizeof chunk);
      if (got <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Closes its standard input (it stops its connection), reads what it still prints and
  // returns its exit code.
  int finish() {
    // Closing stdin is what makes the client stop its connection.
    close(stdin_);
    stdin_ = -1;
    (void)await_line("stopped");
    int status = 0;
    // Blocks until node exits and reaps it. Setting pid_ to -1 keeps the destructor from killing
    // or waiting again.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal reports -1, so the test's check for 0 passes only on a normal exit
    // with code 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  [[nodiscard]] const std::string& seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffer_;
  std::string seen_;
};

TEST(NodeSignalRClient, ReceivesEventsAndReconnectsAfterARestart) {
  // Fails early with an install hint when the npm dependencies are absent, rather than letting
  // node fail to import the client.
  ASSERT_TRUE(std::filesystem::exists(std::string(TALVO_NODE_CLIENT_DIR) + "/node_modules/@microsoft/signalr"))
      << "run scripts/install-deps.sh (npm ci in " << TALVO_NODE_CLIENT_DIR << ")";
  testing::TestServerOptions options;
  options.seed_demo = true;
  testing::TestServer server(options);
  const std::string session = testing::session_token(server, "+12015550100");
  const std::string user_id = testing::user_id_of(server, session);
  const nlohmann::json params = testing::negotiate(server, session);
  // The client connects to exactly this URL, so it must point at this server's hub.
  ASSERT_EQ(params["url"], server.base_url() + "/realtime/hub");

  // The arguments are, in order: the hub URL, the access token, then the event names to subscribe
  // to.
  NodeClient node({params["url"], params["accessToken"], "user-profile-updated", "workspace-name-updated"});
  ASSERT_EQ(node.await_line("connected"), "connected") << node.seen();

  // An event from a real endpoint, then one published directly.
  ASSERT_EQ(server.request("PUT", "/mgmt/user-profiles/me/agreeOnTerms/2", {}, testing::bearer(session)).status, 200);
  const std::string profile_line = node.await_line("event ");
  ASSERT_TRUE(profile_line.starts_with("event user-profile-updated ")) << node.seen();
  // 27 is the length of "event user-profile-updated " (6 + 20 + 1), so the rest of the line is the
  // JSON payload.
  EXPECT_EQ(nlohmann::json::parse(profile_line.substr(27))["user_id"], user_id);

  const nlohmann::json rename = {{"workspace_id", "7"}, {"name", "Family"}};
  server.hub().publish({user_id}, "workspace-name-updated", rename);
  // The line carries the payload exactly as rename.dump() prints it, so the comparison is on exact
  // text.
  EXPECT_EQ(node.await_line("event "), "event workspace-name-updated " + rename.dump()) << node.seen();

  // The services restart: the client is told to reconnect and does so with the same token.
  server.restart();
  // Both waits use the prefix "reconnect", so the expected values enforce the order: reconnecting
  // must arrive before reconnected.
  EXPECT_EQ(node.await_line("reconnect"), "reconnecting") << node.seen();
  EXPECT_EQ(node.await_line("reconnect"), "reconnected") << node.seen();
  // Publishing again after the reconnect checks that the renewed connection still receives events
  // for the same user.
  server.hub().publish({user_id}, "workspace-name-updated", rename);
  EXPECT_EQ(node.await_line("event "), "event workspace-name-updated " + rename.dump()) << node.seen();

  EXPECT_EQ(node.finish(), 0) << node.seen();
  // finish consumed the stopped line into seen, so it is checked here rather than through
  // await_line's return value.
  EXPECT_NE(node.seen().find("stopped"), std::string::npos) << node.seen();
}

}  // namespace
}  // namespace talvo
