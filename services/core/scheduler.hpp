#pragma once
// Deferred work on the server's I/O thread (file processing steps, lock expiry sweeps), so
// modules stay single-threaded without knowing about Asio.
#include <chrono>
#include <functional>

namespace talvo {

class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Runs `task` on the I/O thread after `delay`; tasks still pending at shutdown are dropped.
  virtual void after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

}  // namespace talvo
