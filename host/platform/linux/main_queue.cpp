/*
 * Moves events and tasks from any thread onto the GLib main loop, keeping the order they were
 * pushed in. push appends to a deque guarded by a mutex and keeps at most one idle source pending.
 * drain takes the whole deque at once, gathers consecutive events into one JSON array for the
 * delivery callback, and runs each task after flushing the events queued before it. reply_on_main
 * wraps an answer in a shared Settlement, so either the first settle or the destruction of the
 * last copy of the reply posts the answer as a task. The MainQueue must outlive every such reply.
 */
#include "platform/linux/main_queue.hpp"

#include <glib.h>

#include <atomic>
#include <memory>

namespace talvo::platform {
namespace {

class Settlement {
 public:
  Settlement(MainQueue& queue, MainQueue::Answer answer, std::string unanswered)
      : queue_(queue), answer_(std::move(answer)), unanswered_(std::move(unanswered)) {}
  Settlement(const Settlement&) = delete;
  Settlement& operator=(const Settlement&) = delete;
  // This runs when the last copy of the reply is gone; if settle was never called, the answer
  // receives the unanswered envelope.
  ~Settlement() { settle(std::move(unanswered_)); }

  void settle(std::string envelope) {
    // The exchange lets only the first settle win, whether it comes from a call or from the
    // destructor; every later one, including the destructor after a call, does nothing.
    if (settled_.exchange(true)) return;
    // The task holds the only copy of the answer, so it is released where the task is: on the main loop.
    queue_.post([answer = std::move(answer_), envelope = std::move(envelope)] { answer(envelope); });
  }

 private:
  MainQueue& queue_;
  MainQueue::Answer answer_;
  std::string unanswered_;
  std::atomic<bool> settled_{false};
};

}  // namespace

CommandReply MainQueue::reply_on_main(Answer answer, std::string unanswered) {
  auto settlement = std::make_shared<Settlement>(*this, std::move(answer), std::move(unanswered));
  return [settlement](std::string envelope) { settlement->settle(std::move(envelope)); };
}

void MainQueue::set_delivery(Deliver deliver) { deliver_ = std::move(deliver); }

void MainQueue::emit(std::string event, nlohmann::json payload) {
  push(Event{std::move(event), std::move(payload)});
}

void MainQueue::post(std::function<void()> task) { push(std::move(task)); }

void MainQueue::push(Item item) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(item));
  if (!scheduled_) {
    scheduled_ = true;
    // drain clears scheduled_ under the same lock, so an item pushed while a drain is running
    // schedules a fresh idle source and is not lost.
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
  }
}

int MainQueue::drain(void* self) {
  auto& queue = *static_cast<MainQueue*>(self);
  std::deque<Item> items;
  {
    std::lock_guard lock(queue.mutex_);
    items.swap(queue.items_);
    queue.scheduled_ = false;
  }
  nlohmann::json batch = nlohmann::json::array();
  const auto flush = [&] {
    if (batch.empty()) return;
    if (queue.deliver_) queue.deliver_(batch);
    batch = nlohmann::json::array();
  };
  for (auto& item : items) {
    if (auto* event = std::get_if<Event>(&item)) {
      batch.push_back({std::move(event->name), std::move(event->payload)});
    } else {
      // Flushing first keeps push order: the events queued before a task reach the page before the
      // task runs.
      flush();
      std::get<std::function<void()>>(item)();
    }
  }
  flush();
  // Each scheduled source drains once; the next push schedules another.
  return G_SOURCE_REMOVE;
}

}  // namespace talvo::platform
