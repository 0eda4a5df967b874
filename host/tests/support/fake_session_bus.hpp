#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "attention/session_bus.hpp"

namespace talvo::testing {

// Keeps what was said on the bus; Notify calls wait in `pending` until the test answers them.
class FakeSessionBus final : public attention::SessionBus {
 public:
  struct PendingNotify {
    attention::NotifyCall call;
    std::function<void(attention::NotifyResult)> done;
  };

  void emit(const attention::LauncherUpdate& update) override { updates.push_back(update); }
  void notify(const attention::NotifyCall& call, std::function<void(attention::NotifyResult)> done) override {
    calls.push_back(call);
    pending.push_back({call, std::move(done)});
  }
  // The server answers the oldest call.
  void answer(attention::NotifyResult result) {
    auto next = std::move(pending.front());
    pending.pop_front();
    next.done(std::move(result));
  }

  std::vector<attention::LauncherUpdate> updates;
  std::vector<attention::NotifyCall> calls;
  std::deque<PendingNotify> pending;
};

}  // namespace talvo::testing
