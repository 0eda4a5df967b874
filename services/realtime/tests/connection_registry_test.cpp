/*
 * Tests ConnectionRegistry through a peer that records frames instead of writing them. recipients
 * must return only connections marked ready, each once, for the users named. Connections that were
 * removed, or whose last shared_ptr was released, must drop out of recipients. all() and size()
 * show what the registry still holds.
 */
#include "realtime/connection_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace talvo::hub {
namespace {

class FakePeer final : public Peer {
 public:
  // Copies each frame so tests can inspect what a peer received.
  void send(std::shared_ptr<const std::string> frame) override { sent.push_back(*frame); }
  void close(std::shared_ptr<const std::string> frame) override { closed_with = *frame; }
  std::vector<std::string> sent;
  std::string closed_with;
};

bool contains(const std::vector<std::shared_ptr<Peer>>& peers, const std::shared_ptr<FakePeer>& peer) {
  return std::find(peers.begin(), peers.end(), peer) != peers.end();
}

TEST(ConnectionRegistry, RecipientsAreTheReadyConnectionsOfTheUsers) {
  ConnectionRegistry registry;
  auto a1 = std::make_shared<FakePeer>(), a2 = std::make_shared<FakePeer>(), b = std::make_shared<FakePeer>();
  auto pending = std::make_shared<FakePeer>();
  registry.mark_ready(registry.add("a", a1));
  registry.mark_ready(registry.add("a", a2));
  registry.mark_ready(registry.add("b", b));
  // Added but never marked ready, like a socket still in its handshake.
  registry.add("a", pending);  // handshake not done yet

  const auto to_a = registry.recipients({"a"});
  EXPECT_EQ(to_a.size(), 2u);
  EXPECT_TRUE(contains(to_a, a1) && contains(to_a, a2));
  EXPECT_FALSE(contains(to_a, pending));
  EXPECT_FALSE(contains(to_a, b));

  // A user named twice still gets each connection once; unknown users get nothing.
  EXPECT_EQ(registry.recipients({"a", "b", "a", "nobody"}).size(), 3u);
  EXPECT_TRUE(registry.recipients({}).empty());
  // all() counts the unready connection too: three ready plus one pending make four.
  EXPECT_EQ(registry.all().size(), 4u);
}

TEST(ConnectionRegistry, RemovedAndExpiredConnectionsAreSkipped) {
  ConnectionRegistry registry;
  auto kept = std::make_shared<FakePeer>();
  auto removed = std::make_shared<FakePeer>();
  auto gone = std::make_shared<FakePeer>();
  registry.mark_ready(registry.add("a", kept));
  const auto removed_id = registry.add("a", removed);
  registry.mark_ready(removed_id);
  registry.mark_ready(registry.add("a", gone));
  registry.remove(removed_id);
  registry.remove(removed_id);  // twice is harmless
  // Releasing the only strong reference expires the registry's weak reference to this peer.
  gone.reset();

  const auto to_a = registry.recipients({"a"});
  ASSERT_EQ(to_a.size(), 1u);
  EXPECT_EQ(to_a[0], kept);
  // Two entries remain: kept and the expired one, which recipients skips but size still counts.
  // The removed id is gone.
  EXPECT_EQ(registry.size(), 2u);
}

}  // namespace
}  // namespace talvo::hub
