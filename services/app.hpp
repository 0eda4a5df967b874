#pragma once
// The whole of talvo-services in one object: store, modules, hub and HTTP server on one I/O
// thread. main.cpp runs it as the executable; the test server runs it on a thread.
#include <cstdint>
#include <memory>

#include "core/clock.hpp"
#include "core/events.hpp"
#include "core/service_context.hpp"
#include "realtime/hub.hpp"

namespace talvo {

class App {
 public:
  // Opens data_dir/talvo.db (creating the folder), migrates, registers every module, seeds when
  // asked and binds 127.0.0.1:port. Throws std::exception with a readable message on failure.
  // `clock` (optional) outlives the App; tests keep one across restarts.
  explicit App(Config config, Clock* clock = nullptr, HubOptions hub_options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  // With public_base_url filled in.
  [[nodiscard]] const Config& config() const;
  [[nodiscard]] EventPublisher& events();
  [[nodiscard]] Clock& clock();

  // Serves on the calling thread until stopped.
  void run();
  // Any thread: graceful stop (hub clients are told to reconnect, answers in flight finish).
  void stop();
  // SIGINT and SIGTERM stop the App.
  void stop_on_signals();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvo
