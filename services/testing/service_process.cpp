/*
 * Runs the services binary as a child process on a port the OS picks, learns that port from the
 * child's standard output, and then sends it HTTP requests through one HttpClient. The constructor
 * spawns the child with stdout redirected to a pipe and waits up to 30 seconds for the listening
 * line, then hands the pipe to a thread that drains it. The destructor terminates and reaps the
 * child, then joins the drain thread, which ends when the pipe reaches end of file, and finally
 * closes the pipe. Verification codes are read from the outbox file the child writes inside
 * data_dir.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "testing/http_client.hpp"
#include "testing/support.hpp"
#include "testing/test_server.hpp"

extern char** environ;

namespace talvo::testing {
namespace {

// The port digits follow this prefix in the child's output.
constexpr std::string_view kListening = "listening on http://127.0.0.1:";

// Reads the child's standard output until it names its port (or gives up).
std::uint16_t await_port(int fd, std::string& seen) {
  // seen accumulates everything read, so the caller can include it in the startup error message.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char chunk[512];
  while (std::chrono::steady_clock::now() < deadline) {
    if (const std::size_t at = seen.find(kListening); at != std::string::npos) {
      const std::size_t end = seen.find('\n', at);
      // The port is parsed only once the full line has arrived, so a port delivered in two reads
      // as "54" then "321\n" is read as 54321, not 54.
      if (end != std::string::npos) return static_cast<std::uint16_t>(std::stoi(seen.substr(at + kListening.size())));
    }
    pollfd waiting{fd, POLLIN, 0};
    // The 100 ms poll keeps the deadline checked even while the child prints nothing.
    if (poll(&waiting, 1, 100) <= 0) continue;
    const ssize_t got = read(fd, chunk, sizeof chunk);
    // End of file or a read error means the child exited or closed stdout, so waiting stops and 0
    // is returned.
    if (got <= 0) break;
    seen.append(chunk, static_cast<std::size_t>(got));
  }
  return 0;
}

}  // namespace

struct ServiceProcess::Impl {
  std::filesystem::path data_dir;
  std::filesystem::path outbox;
  pid_t pid = -1;
  int output = -1;
  std::uint16_t port = 0;
  std::thread drain;
  HttpClient http;

  // Reaping removes the zombie. Setting pid to -1 turns later calls into no-ops, so the destructor
  // does not signal after kill_hard has already reaped the child.
  void wait_exit() {
    if (pid <= 0) return;
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
  }
};

ServiceProcess::ServiceProcess(const std::filesystem::path& data_dir, std::vector<std::string> extra_flags)
    : impl_(std::make_unique<Impl>()) {
  impl_->data_dir = data_dir;
  impl_->outbox = data_dir / "sms-outbox.jsonl";
  // Port 0 makes the child bind a free port, which it then reports on stdout.
  std::vector<std::string> args = {TALVO_SERVICES_BINARY, "--port", "0", "--data-dir", data_dir.string(),
                                   "--sms-outbox", impl_->outbox.string()};
  args.insert(args.end(), extra_flags.begin(), extra_flags.end());
  std::vector<char*> argv;
  // argv points into the strings of args, which stay alive until posix_spawn returns.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  // Both pipe ends are close-on-exec; the child keeps only its dup2 copy as stdout.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  // The child inherits no descriptor above stderr from this process.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  const int rc = posix_spawn(&impl_->pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end; otherwise reads would never see end of file after the
  // child exits, and both await_port and the drain thread would hang.
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  impl_->output = pipe_fds[0];
  std::string seen;
  impl_->port = await_port(impl_->output, seen);
  if (impl_->port == 0) {
    // The child is killed and reaped here because the destructor does not run when the constructor
    // throws.
    kill(impl_->pid, SIGKILL);
    impl_->wait_exit();
    close(impl_->output);
    throw std::runtime_error("talvo-services did not start; it printed: " + seen);
  }
  // Keep reading so that the child never blocks on a full pipe.
  impl_->drain = std::thread([fd = impl_->output] {
    char chunk[512];
    while (read(fd, chunk, sizeof chunk) > 0) {
    }
  });
  // Set only now, because the port is unknown until the child has reported it.
  impl_->http.set_base_url(base_url());
}

ServiceProcess::~ServiceProcess() {
  if (impl_->pid > 0) {
    // waitpid blocks until the child has exited, so the join that follows returns once the drain
    // thread reads end of file.
    kill(impl_->pid, SIGTERM);
    impl_->wait_exit();
  }
  if (impl_->drain.joinable()) impl_->drain.join();
  close(impl_->output);
}

std::uint16_t ServiceProcess::port() const { return impl_->port; }
std::string ServiceProcess::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
const std::filesystem::path& ServiceProcess::sms_outbox() const { return impl_->outbox; }

std::string ServiceProcess::last_code_for(std::string_view mobile_number) const {
  return last_code_in(impl_->outbox, mobile_number);
}

// SIGKILL gives the child no chance to shut down cleanly; the destructor then skips signalling
// because pid is -1.
void ServiceProcess::kill_hard() {
  if (impl_->pid <= 0) return;
  kill(impl_->pid, SIGKILL);
  impl_->wait_exit();
}

HttpResult ServiceProcess::request(std::string_view method, std::string_view path, std::string_view body,
                                   const Headers& headers) {
  return impl_->http.request(method, path, body, headers);
}

}  // namespace talvo::testing
