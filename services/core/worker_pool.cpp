/*
 * Runs queued jobs on a fixed set of threads that share one mutex-guarded deque and one condition
 * variable. submit appends a job and wakes one thread, and each thread takes jobs in FIFO order.
 * The destructor sets stopping_, clears the queue and joins every thread.
 */
#include "core/worker_pool.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <iostream>

namespace talvo {
namespace {

}  // namespace

WorkerPool::WorkerPool(std::size_t threads, int nice) : nice_(nice) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  // On Linux, gettid with PRIO_PROCESS names only the calling thread, so the niceness applies to
  // pool threads alone; a failure is ignored.
  if (nice_ != 0) (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice_);
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& error) {
      std::cerr << "background job failed: " << error.what() << '\n';
    }
  }
}

}  // namespace talvo
