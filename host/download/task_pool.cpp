/*
 * Starts the workers, each looping on a condition variable that waits on both the queue and that
 * worker's stop token. Posted tasks are taken in arrival order, one per free worker.
 */
#include "download/task_pool.hpp"

namespace talvo {

TaskPool::TaskPool(unsigned workers) {
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    workers_.emplace_back([this](std::stop_token stop) { work(stop); });
  }
}

TaskPool::~TaskPool() {
  for (auto& worker : workers_) worker.request_stop();
  workers_.clear();  // joins
}

void TaskPool::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskPool::work(std::stop_token stop) {
  while (true) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      // The wait returns false only once stop is requested, even if tasks are still queued, so
      // those are dropped unrun.
      if (!ready_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task(stop);
  }
}

}  // namespace talvo
