#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace talvo {

// A fixed set of worker threads running queued tasks. Destroying the pool asks running tasks to stop
// (through their stop token), drops the queued ones and joins the workers.
class TaskPool {
 public:
  using Task = std::function<void(std::stop_token)>;

  explicit TaskPool(unsigned workers);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(Task task);

 private:
  void work(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<Task> queue_;
  std::vector<std::jthread> workers_;
};

}  // namespace talvo
