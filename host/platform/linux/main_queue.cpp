#include "platform/linux/main_queue.hpp"

#include <glib.h>

namespace talvo::platform {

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
      flush();
      std::get<std::function<void()>>(item)();
    }
  }
  flush();
  return G_SOURCE_REMOVE;
}

}  // namespace talvo::platform
