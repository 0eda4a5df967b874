#pragma once
// The vault, vault storage and content services on one router, without a network: requests go
// straight to Router::dispatch. Tokens are user ids, hub events are recorded, and deferred work
// runs only when a test moves the scheduler's time forward (background jobs run inline).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/events.hpp"
#include "core/http.hpp"
#include "core/router.hpp"
#include "core/scheduler.hpp"
#include "core/service_context.hpp"
#include "core/worker_pool.hpp"
#include "store/store.hpp"

namespace talvo::testing {

class RecordingHub final : public EventPublisher {
 public:
  struct Event {
    std::vector<std::string> user_ids;
    std::string name;
    nlohmann::json argument;
  };
  void publish(const std::vector<std::string>& user_ids, std::string_view event,
               const nlohmann::json& argument) override;

  std::vector<Event> events;
  [[nodiscard]] std::vector<std::string> names() const;
  // The events of this name, in order.
  [[nodiscard]] std::vector<Event> named(std::string_view name) const;
};

class ManualScheduler final : public Scheduler {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> task) override;
  // Due at once: runs at the next advance (advance(0ms) included).
  void post(std::function<void()> task) override { after(std::chrono::milliseconds(0), std::move(task)); }
  // Moves time forward by `span`, running every task that falls due (tasks they schedule too).
  void advance(std::chrono::milliseconds span);
  [[nodiscard]] std::size_t pending() const { return tasks_.size(); }

 private:
  struct Task {
    std::chrono::milliseconds due;
    std::uint64_t order;
    std::function<void()> run;
  };
  std::vector<Task> tasks_;
  std::chrono::milliseconds now_{0};
  std::uint64_t next_order_ = 0;
};

// Background jobs run at once on the calling thread; their results still come back through the
// scheduler, as they would from a worker.
class InlineWorkers final : public Workers {
 public:
  void submit(std::function<void()> job) override { job(); }
};

class UserIdTokens final : public TokenVerifier {
 public:
  [[nodiscard]] std::optional<Principal> verify(std::string_view bearer_token) const override;
  std::set<std::string, std::less<>> users;
};

struct Call {
  int status = 0;
  std::string body;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  bool from_file = false;  // the network layer would send `body` from a file as it reads it
  [[nodiscard]] nlohmann::json json() const;
  [[nodiscard]] std::string header(std::string_view name) const;
};

class VaultHarness {
 public:
  explicit VaultHarness(std::function<void(Config&)> configure = {});
  ~VaultHarness();
  VaultHarness(const VaultHarness&) = delete;
  VaultHarness& operator=(const VaultHarness&) = delete;

  // A new account; its id is also its bearer token.
  std::string add_user();

  // `target` is a path with an optional query (percent-encoded as on the wire).
  Call request(std::string_view method, std::string_view target, std::string_view token, std::string body = {},
               std::vector<std::pair<std::string, std::string>> headers = {});
  Call get(std::string_view target, std::string_view token) { return request("GET", target, token); }
  Call send(std::string_view method, std::string_view target, std::string_view token, const nlohmann::json& body);

  // Shortcuts over the endpoints.
  std::string create_folder(std::string_view token, std::string_view name);
  // Creates one file record and uploads `bytes` in 1 MiB chunks, then completes it.
  nlohmann::json upload(std::string_view token, std::string_view category_id, std::string_view name,
                        std::string_view content_type, std::string_view bytes);
  nlohmann::json create_file(std::string_view token, std::string_view category_id, std::string_view name,
                             std::string_view content_type, std::int64_t size);
  Call send_chunk(std::string_view token, std::string_view file_id, std::int64_t number, std::int64_t total_size,
                  std::string_view bytes, std::int64_t chunk_size = 1 << 20);
  Call complete(std::string_view token, std::string_view file_id);
  // The same for any storage path of a file ("/vault-files/files/{id}", a conversation's).
  Call send_chunk_at(std::string_view token, std::string_view file_path, std::int64_t number, std::int64_t total_size,
                     std::string_view bytes, std::int64_t chunk_size = 1 << 20);
  Call complete_at(std::string_view token, std::string_view file_path);
  // Sends `bytes` in 1 MiB chunks and completes them.
  void upload_contents(std::string_view token, std::string_view file_path, std::string_view bytes);
  // The file record as the full vault list shows it (null when absent).
  nlohmann::json find_in_list(std::string_view token, std::string_view file_id);

  [[nodiscard]] const std::filesystem::path& data_dir() const { return data_dir_; }

  Config config;
  RecordingHub hub;
  ManualScheduler scheduler;
  InlineWorkers workers;
  Clock clock;
  UserIdTokens tokens;
  std::unique_ptr<Store> store;
  std::unique_ptr<ServiceContext> context;
  Router router;

 private:
  std::filesystem::path data_dir_;
};

// A JPEG of one colour.
std::string solid_jpeg(int width, int height);

// A multipart/form-data chunk body as the client's network stack builds it.
std::string chunk_form(std::string_view boundary, const std::vector<std::pair<std::string, std::string>>& fields,
                       std::string_view file_name, std::string_view bytes);

}  // namespace talvo::testing
