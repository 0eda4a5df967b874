// Hub fan-out: 100 connected clients, 1,000 events per second for 10 s, each event published to
// the users of every client. Prints delivered/sent and the delivery latency (publish call to
// record read by the client), all in one process on loopback.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench_hub_client.hpp"
#include "testing/accounts.hpp"
#include "testing/test_server.hpp"

using namespace talvo::bench;

int main() {
  constexpr int kClients = 100;
  constexpr int kRate = 1000;
  constexpr int kSeconds = 10;

  talvo::testing::TestServerOptions options;
  options.seed_demo = true;
  talvo::testing::TestServer server(options);
  std::vector<std::string> users, sessions;
  // Three accounts; clients take their tokens round-robin (34, 33 and 33 clients), so publishing
  // to all three users reaches each client once per event.
  for (const char* number : {"+12015550100", "+12015550101", "+12015550102"}) {
    const talvo::testing::Session session = talvo::testing::sign_in(server, number);
    sessions.push_back(session.access_token);
    users.push_back(session.user_id);
  }

  asio::io_context io;
  // The work guard keeps io.run() from returning while no operation is pending, such as before the
  // first connect completes.
  auto work = asio::make_work_guard(io);
  Tally tally;
  // Room for every expected latency, 100 × 1000 × 10 = 1,000,000, so the client thread does not
  // reallocate during the run.
  tally.latencies_ns.reserve(std::size_t{kClients} * kRate * kSeconds);
  for (int i = 0; i < kClients; ++i) {
    const std::string token = talvo::testing::hub_token(server, sessions[static_cast<std::size_t>(i) % sessions.size()]);
    std::make_shared<BenchClient>(io, tally, "\"sent_ns\":")->start(server.port(), token);
  }
  std::thread client_thread([&] { io.run(); });
  if (!wait_connected(tally, kClients, std::chrono::seconds(20))) {
    io.stop();
    client_thread.join();
    return 1;
  }

  // Paced on absolute deadlines, so a late tick is caught up rather than lost.
  const int events = kRate * kSeconds;
  const auto start = steady::now();
  for (int i = 0; i < events; ++i) {
    // Event i is due at 1,000,000 × i / kRate µs after start; event 250 is due at 250 ms.
    std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / kRate));
    // The send time is taken just before publish, so the latency includes the publish call itself.
    server.hub().publish(users, "bench-event", {{"seq", i}, {"sent_ns", now_ns()}});
  }
  const double publish_seconds = std::chrono::duration<double>(steady::now() - start).count();
  // 10,000 events, each delivered to 100 clients: 1,000,000 records expected.
  const std::int64_t expected = std::int64_t{events} * kClients;
  const auto drain_deadline = steady::now() + std::chrono::seconds(10);
  while (tally.delivered < expected && steady::now() < drain_deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The client thread is stopped and joined before latencies_ns is read, since that thread alone
  // writes it.
  io.stop();
  client_thread.join();

  const std::int64_t delivered = tally.delivered;
  std::printf("hub fan-out: %d clients of %zu users, %d events/s for %d s (published in %.2f s)\n", kClients,
              users.size(), kRate, kSeconds, publish_seconds);
  std::printf("delivered/sent %lld/%lld = %.4f (goal 1.0)\n", static_cast<long long>(delivered),
              static_cast<long long>(expected), static_cast<double>(delivered) / static_cast<double>(expected));
  std::printf("delivery latency p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", percentile_ms(tally.latencies_ns, 0.5),
              percentile_ms(tally.latencies_ns, 0.99), percentile_ms(tally.latencies_ns, 1.0));
  // The exit status is 0 only when every record arrived.
  return delivered == expected ? 0 : 1;
}
