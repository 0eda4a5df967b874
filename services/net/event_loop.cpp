/*
 * Runs every task and handler on one Asio io_context, driven by whichever thread calls run. A work
 * guard keeps the idle context running until finish, itself queued onto the loop, marks the loop
 * as finishing, cancels timers and signal waits and drops the guard. run then returns once the
 * remaining handlers are done, or at the first 50 ms slice past the grace deadline.
 */
#include "net/event_loop.hpp"

#include <atomic>
#include <csignal>
#include <iostream>
#include <map>
#include <optional>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "net/asio_detail.hpp"

namespace talvo::net {
namespace asio = boost::asio;

struct EventLoop::Impl {
  asio::io_context io{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{asio::make_work_guard(io)};
  std::map<std::uint64_t, std::shared_ptr<asio::steady_timer>> timers;
  std::uint64_t next_timer = 0;
  std::optional<asio::signal_set> signals;
  std::function<void()> stop_handler;
  std::atomic<bool> finishing{false};
  std::atomic<std::int64_t> deadline_ns{0};  // steady clock
};

asio::io_context& io_context(EventLoop& loop) { return loop.impl().io; }

namespace {

// Only std::exception is caught and logged, so one failing task does not unwind out of run; other
// exception types still propagate.
void run_guarded(const std::function<void()>& task) {
  try {
    task();
  } catch (const std::exception& error) {
    std::cerr << "scheduled task failed: " << error.what() << '\n';
  }
}

std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void arm_signals(EventLoop::Impl& impl) {
  // Re-armed after each delivered signal, so every SIGINT or SIGTERM reaches the handler; the
  // cancel in finish completes the wait with an error, which ends the chain.
  impl.signals->async_wait([&impl](const boost::system::error_code& error, int) {
    if (error) return;
    run_guarded(impl.stop_handler);
    arm_signals(impl);
  });
}

}  // namespace

EventLoop::EventLoop() : impl_(std::make_unique<Impl>()) {}
EventLoop::~EventLoop() = default;

void EventLoop::run() {
  // Slices, so that a grace period can end the loop even while connections linger.
  while (true) {
    impl_->io.run_for(std::chrono::milliseconds(50));
    if (impl_->io.stopped()) break;
    // Checked only between slices: with a 2000 ms grace, run returns at the first slice end past
    // 2000 ms, up to about 50 ms later plus any task still running.
    if (impl_->finishing && steady_ns() > impl_->deadline_ns) {
      impl_->io.stop();
      break;
    }
  }
}

void EventLoop::post(std::function<void()> task) {
  asio::post(impl_->io, [task = std::move(task)] { run_guarded(task); });
}

void EventLoop::dispatch(std::function<void()> task) {
  asio::dispatch(impl_->io, [task = std::move(task)] { run_guarded(task); });
}

void EventLoop::after(std::chrono::milliseconds delay, std::function<void()> task) {
  post([this, delay, task = std::move(task)]() mutable {
    // Delays asked for once finish ran are dropped; a timer that finish cancels completes with an
    // error, so its task is skipped but its map entry is still erased.
    if (impl_->finishing) return;
    const std::uint64_t id = impl_->next_timer++;
    auto timer = std::make_shared<asio::steady_timer>(impl_->io, delay);
    impl_->timers.emplace(id, timer);
    timer->async_wait([this, id, task = std::move(task)](const boost::system::error_code& error) {
      impl_->timers.erase(id);
      if (!error) run_guarded(task);
    });
  });
}

void EventLoop::on_stop_signals(std::function<void()> handler) {
  impl_->stop_handler = std::move(handler);
  impl_->signals.emplace(impl_->io, SIGINT, SIGTERM);
  arm_signals(*impl_);
}

void EventLoop::finish(std::chrono::milliseconds grace) {
  post([this, grace] {
    // Only the first finish counts; a later call keeps the first deadline.
    if (impl_->finishing.exchange(true)) return;
    impl_->deadline_ns = steady_ns() + std::chrono::duration_cast<std::chrono::nanoseconds>(grace).count();
    for (auto& [id, timer] : impl_->timers) timer->cancel();
    if (impl_->signals) impl_->signals->cancel();
    impl_->work.reset();
  });
}

}  // namespace talvo::net
