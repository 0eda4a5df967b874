/*
 * Runs the App in-process on a background thread, with its own temporary data folder, outbox file
 * and Clock, and sends requests through one HttpClient aimed at the app's public base URL. restart
 * stops the App and builds a new one on the same port and data folder, so stored data carries
 * over. The publisher returned by hub() stays the same object across restarts and forwards to
 * whichever App is current. The file also holds helpers shared with ServiceProcess: parsing an
 * HttpResult, looking up a header, making temporary folders and reading codes from the outbox.
 */
#include "testing/test_server.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app.hpp"
#include "testing/http_client.hpp"
#include "testing/support.hpp"

namespace talvo::testing {

// A body that is not JSON records a non-fatal gtest failure and returns null instead of throwing,
// so the test keeps running.
nlohmann::json HttpResult::json() const {
  auto parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) {
    ADD_FAILURE() << "the answer (status " << status << ") is not JSON: " << body.substr(0, 200);
    return nullptr;
  }
  return parsed;
}

// Matches names exactly and returns the first match; because stored names are lower-case, callers
// must ask for "content-type", not "Content-Type".
std::string HttpResult::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

std::filesystem::path make_temp_dir(std::string_view prefix) {
  // mkdtemp replaces the trailing XXXXXX with unique characters and creates the folder, and the
  // buffer then holds the final path.
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// The whole file is read on each call and the last matching line wins. A missing file or lines
// that are not JSON objects leave the result empty or unchanged.
std::string last_code_in(const std::filesystem::path& outbox, std::string_view mobile_number) {
  std::ifstream file(outbox);
  std::string line, code;
  while (std::getline(file, line)) {
    const auto entry = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!entry.is_object()) continue;
    // Invitation texts share the outbox; they carry no code.
    if (entry.value("mobile_number", std::string()) == mobile_number && entry.contains("code")) {
      code = entry.value("code", std::string());
    }
  }
  return code;
}

namespace {

// Stays the same object across restarts, while the hub behind it is replaced.
class ForwardingPublisher final : public EventPublisher {
 public:
  void publish(const std::vector<std::string>& user_ids, std::string_view event,
               const nlohmann::json& argument) override {
    // Events published while no App is running, between stop and start, are dropped.
    if (target) target->publish(user_ids, event, argument);
  }
  EventPublisher* target = nullptr;
};

}  // namespace

struct TestServer::Impl {
  TestServerOptions options;
  std::filesystem::path data_dir = make_temp_dir("talvo-test");
  // Members are initialized in declaration order, so data_dir must stay declared before outbox,
  // which is built from it.
  std::filesystem::path outbox = data_dir / "sms-outbox.jsonl";
  Clock clock;
  ForwardingPublisher hub;
  std::unique_ptr<App> app;
  std::thread thread;
  std::uint16_t port = 0;
  HttpClient http;

  // With a wanted port of 0 the App picks a free port, and app->port() reports the one actually
  // bound.
  void start(std::uint16_t wanted_port) {
    Config config;
    config.port = wanted_port;
    config.data_dir = data_dir;
    config.sms_outbox = outbox;
    config.seed_demo = options.seed_demo;
    config.latest_version = options.latest_version;
    config.required_version = options.required_version;
    config.before_thumbnails = options.before_thumbnails;
    HubOptions hub_options;
    hub_options.ping_interval = options.hub_ping_interval;
    hub_options.client_timeout = options.hub_client_timeout;
    app = std::make_unique<App>(std::move(config), &clock, hub_options);
    port = app->port();
    // The target is set before the run thread starts, so no event can be published through a stale
    // pointer.
    hub.target = &app->events();
    // Requests go to the app's configured public base URL rather than to base_url().
    http.set_base_url(app->config().public_base_url);
    thread = std::thread([this] { app->run(); });
  }

  // The order matters: the App stops before the join, and the forwarding target is cleared before
  // the App is destroyed, so publish never reaches a freed hub. A second call returns early.
  void stop() {
    if (!app) return;
    app->stop();
    thread.join();
    hub.target = nullptr;
    app.reset();
  }
};

TestServer::TestServer() : TestServer(TestServerOptions{}) {}

TestServer::TestServer(TestServerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  impl_->start(0);
}

TestServer::~TestServer() {
  impl_->stop();
  std::error_code ignored;
  // Errors are ignored so that cleanup can never throw from the destructor.
  std::filesystem::remove_all(impl_->data_dir, ignored);
}

std::uint16_t TestServer::port() const { return impl_->port; }
std::string TestServer::base_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
const std::filesystem::path& TestServer::data_dir() const { return impl_->data_dir; }
const std::filesystem::path& TestServer::sms_outbox() const { return impl_->outbox; }
Clock& TestServer::clock() { return impl_->clock; }
EventPublisher& TestServer::hub() { return impl_->hub; }

HttpResult TestServer::request(std::string_view method, std::string_view path, std::string_view body,
                               const Headers& headers) {
  return impl_->http.request(method, path, body, headers);
}

HttpResult TestServer::get(std::string_view path, std::string_view token) {
  return request("GET", path, {}, bearer(token));
}

HttpResult TestServer::del(std::string_view path, std::string_view token) {
  return request("DELETE", path, {}, bearer(token));
}

HttpResult TestServer::post(std::string_view path, const nlohmann::json& body, std::string_view token,
                            const Headers& extra) {
  Headers headers = bearer(token);
  headers.emplace_back("Content-Type", "application/json");
  // Extra headers come after Content-Type, so any caller-supplied header is added, never merged.
  headers.insert(headers.end(), extra.begin(), extra.end());
  // `post(path, {}, token)`: a POST without a body.
  return request("POST", path, body.is_null() ? std::string() : body.dump(), headers);
}

HttpResult TestServer::put(std::string_view path, const nlohmann::json& body, std::string_view token) {
  Headers headers = bearer(token);
  headers.emplace_back("Content-Type", "application/json");
  // Unlike post, a null body here goes out as the text "null".
  return request("PUT", path, body.dump(), headers);
}

std::string TestServer::last_code_for(std::string_view mobile_number) const {
  return last_code_in(impl_->outbox, mobile_number);
}

void TestServer::restart() {
  // The port is saved before stop so the new App binds the same port, keeping base_url() and the
  // port used for hub connections valid.
  const std::uint16_t port = impl_->port;
  impl_->stop();
  impl_->start(port);
}

}  // namespace talvo::testing
