#pragma once
// Deferred work on the server's I/O thread (file processing steps, lock expiry sweeps, the
// results of background jobs), so modules stay single-threaded without knowing about Asio.
#include <chrono>
#include <functional>

namespace talvo {

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Any thread: runs `task` on the I/O thread after `delay`; tasks still pending at shutdown are dropped.
  virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  // Any thread: runs `task` on the I/O thread soon, after what is queued already.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace talvo
