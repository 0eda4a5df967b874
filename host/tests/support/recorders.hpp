/*
 * Gathers what the page would receive into one mutex-guarded list: events through the EventSink
 * override, and reply envelopes through callbacks from reply_slot. Every append wakes the
 * condition variable; wait_replies sleeps on a separate reply counter. entries, replies and events
 * copy the list under the lock, and replies parses each stored envelope back into JSON.
 */
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/event_sink.hpp"

namespace talvo::testing {

// Records events and replies in one sequence, as the page would see them.
class Recorder final : public EventSink {
 public:
  struct Entry {
    std::string kind;  // "event" or "reply"
    std::string name;  // event name, or the reply envelope
    nlohmann::json payload;
  };

  void emit(std::string event, nlohmann::json payload) override {
    std::lock_guard lock(mutex_);
    entries_.push_back({"event", std::move(event), std::move(payload)});
    changed_.notify_all();
  }
  // Every returned callback appends to this same list and captures this, so the Recorder must
  // outlive any call to it.
  std::function<void(std::string)> reply_slot() {
    return [this](std::string envelope) {
      std::lock_guard lock(mutex_);
      entries_.push_back({"reply", std::move(envelope), nullptr});
      ++replies_;
      changed_.notify_all();
    };
  }
  // Waits (bounded) until `count` replies have arrived.
  bool wait_replies(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Gives up after 30 seconds and returns false, so a missing reply fails the test instead of
    // hanging it.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return replies_ >= count; });
  }
  std::vector<Entry> entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<nlohmann::json> replies() {
    std::vector<nlohmann::json> out;
    for (const auto& e : entries()) {
      // Envelopes are kept as text and parsed only here; nlohmann's parse throws if an envelope is
      // not JSON.
      if (e.kind == "reply") out.push_back(nlohmann::json::parse(e.name));
    }
    return out;
  }
  std::vector<nlohmann::json> events() {
    std::vector<nlohmann::json> out;
    for (const auto& e : entries()) {
      if (e.kind == "event") out.push_back(e.payload);
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Entry> entries_;
  std::size_t replies_ = 0;
};

}  // namespace talvo::testing
