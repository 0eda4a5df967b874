#pragma once
// Slow steps (decoding pictures, flushing uploads to disk, scans, removals) run on a few threads
// beside the I/O thread, so that no request waits behind another's disk or CPU work. Their
// results come back to the I/O thread through the Scheduler: only there may the store and the
// modules' state be used.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/scheduler.hpp"

namespace talvo {

class Workers {
 public:
  virtual ~Workers() = default;
  // Runs `job` off the I/O thread; it must not touch the store or the modules' state.
  virtual void submit(std::function<void()> job) = 0;
};

class WorkerPool final : public Workers {
 public:
  // `nice` above 0 lets the pool's threads yield the CPU to the I/O thread (and to everything else).
  WorkerPool(std::size_t threads, int nice);
  // Lets the running jobs end; queued ones are dropped.
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job) override;

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  int nice_;
  std::vector<std::thread> threads_;
};

// What a job produced, or what it threw: `get` hands back the one or rethrows the other.
template <class T>
class Outcome {
 public:
  explicit Outcome(std::exception_ptr error) : error_(std::move(error)) {}
  explicit Outcome(T value) : value_(std::move(value)) {}
  T get() {
    if (error_) std::rethrow_exception(error_);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  std::exception_ptr error_;
};

template <>
class Outcome<void> {
 public:
  explicit Outcome(std::exception_ptr error = nullptr) : error_(std::move(error)) {}
  void get() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::exception_ptr error_;
};

// Runs `work()` on a worker, then `done(Outcome<R>)` on the I/O thread of `home`.
template <class Work, class Done>
void offload(Workers& workers, Scheduler& home, Work work, Done done) {
  using Result = std::invoke_result_t<Work&>;
  workers.submit([&home, work = std::move(work), done = std::move(done)]() mutable {
    std::optional<Outcome<Result>> outcome;
    try {
      if constexpr (std::is_void_v<Result>) {
        work();
        outcome.emplace();
      } else {
        outcome.emplace(work());
      }
    } catch (...) {
      outcome.emplace(std::current_exception());
    }
    home.post([done = std::move(done), outcome = std::move(*outcome)]() mutable { done(std::move(outcome)); });
  });
}

}  // namespace talvo
