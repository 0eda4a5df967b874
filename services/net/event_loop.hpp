#pragma once
// The server's one I/O thread: every handler, hub connection and scheduled task runs on it,
// which is what lets the store and the modules stay single-threaded.
#include <chrono>
#include <functional>
#include <memory>

#include "core/scheduler.hpp"

namespace talvo::net {

class EventLoop final : public Scheduler {
 public:
  EventLoop();
  ~EventLoop() override;
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Runs on the calling thread until `finish` has let the open work end (or its grace ran out).
  void run();

  // Any thread: queue `task` for the I/O thread.
  void post(std::function<void()> task) override;
  // Any thread: run `task` now when already on the I/O thread, else queue it.
  void dispatch(std::function<void()> task);
  // Any thread. Tasks still pending when the loop finishes are dropped.
  void after(std::chrono::milliseconds delay, std::function<void()> task) override;

  // SIGINT and SIGTERM call `handler` on the I/O thread (once per signal).
  void on_stop_signals(std::function<void()> handler);

  // Any thread: drops pending tasks and signal handling, then lets `run` return once the open
  // connections have closed, or after `grace` at the latest.
  void finish(std::chrono::milliseconds grace);

  // Defined in event_loop.cpp; the network files reach its io_context via net/asio_detail.hpp.
  struct Impl;
  [[nodiscard]] Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvo::net
