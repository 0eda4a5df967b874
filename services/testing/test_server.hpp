#pragma once
// In-process services on an ephemeral loopback port, for GoogleTest suites.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.hpp"
#include "core/events.hpp"

namespace talvo::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpResult {
  int status = 0;
  Headers headers;  // names lower case
  std::string body;

  [[nodiscard]] nlohmann::json json() const;            // parsed body (fails the test if not JSON)
  [[nodiscard]] std::string header(std::string_view name) const;
};

struct TestServerOptions {
  bool seed_demo = false;
  std::string latest_version = "2.6.5";
  std::string required_version = "2.6.5";
  // Hub keep-alive: short values let tests see pings and time-outs quickly.
  std::chrono::milliseconds hub_ping_interval{15000};
  std::chrono::milliseconds hub_client_timeout{30000};
  // Runs on the worker just before each picture is decoded (a test can hold the step there).
  std::function<void()> before_thumbnails{};
};

class TestServer {
 public:
  TestServer();
  explicit TestServer(TestServerOptions options);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  [[nodiscard]] std::string base_url() const;  // "http://127.0.0.1:PORT"
  [[nodiscard]] const std::filesystem::path& data_dir() const;
  [[nodiscard]] const std::filesystem::path& sms_outbox() const;
  Clock& clock();
  EventPublisher& hub();

  // One HTTP/1.1 request; `path` may carry a query.
  HttpResult request(std::string_view method, std::string_view path, std::string_view body = {},
                     const Headers& headers = {});
  HttpResult get(std::string_view path, std::string_view token = {});
  HttpResult del(std::string_view path, std::string_view token = {});
  HttpResult post(std::string_view path, const nlohmann::json& body, std::string_view token = {},
                  const Headers& extra = {});
  HttpResult put(std::string_view path, const nlohmann::json& body, std::string_view token = {});

  // The newest code texted to `mobile_number`, read from the outbox; empty when none.
  [[nodiscard]] std::string last_code_for(std::string_view mobile_number) const;

  // Stops and starts again on the same data directory and port (hub clients can reconnect).
  void restart();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The real `talvo-services` executable as a child process (for crash and restart tests).
class ServiceProcess {
 public:
  explicit ServiceProcess(const std::filesystem::path& data_dir, std::vector<std::string> extra_flags = {});
  ~ServiceProcess();  // SIGTERM, then waits
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  [[nodiscard]] std::string base_url() const;
  [[nodiscard]] const std::filesystem::path& sms_outbox() const;
  [[nodiscard]] std::string last_code_for(std::string_view mobile_number) const;
  void kill_hard();  // SIGKILL, then waits
  HttpResult request(std::string_view method, std::string_view path, std::string_view body = {},
                     const Headers& headers = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvo::testing
