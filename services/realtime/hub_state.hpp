#pragma once
// What the hub and its connections share (the connections keep it alive while they close).
#include "core/clock.hpp"
#include "net/event_loop.hpp"
#include "realtime/connection_registry.hpp"
#include "realtime/hub.hpp"
#include "store/store.hpp"

namespace talvo {

struct Hub::State {
  net::EventLoop& loop;
  Store& store;
  const Clock& clock;
  HubOptions options;
  hub::ConnectionRegistry registry;
  bool shut_down = false;
};

}  // namespace talvo
