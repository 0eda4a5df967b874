// Group conversation fan-out: one group of 200 members, each connected to the hub and each
// sending one message a second for 10 s through POST /workspace/workspaces/{id}/messages.
// Prints delivered/sent (every message goes to all 200 members, the sender included) and the
// latency from just before the POST to the member's client reading "new-workspace-message",
// against the same fan-out published straight into the hub earlier in the same run.
// usage: talvo_bench_workspaces [BUSY_LOOPS]: that many threads spin for the whole run, to show a
// machine whose cores are taken (run it under taskset to pin both).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "bench_hub_client.hpp"
#include "core/random.hpp"
#include "store/store.hpp"
#include "testing/accounts.hpp"
#include "testing/http_client.hpp"
#include "testing/test_server.hpp"
#include "workspaces/workspace_records.hpp"

using namespace talvo::bench;
namespace t = talvo::testing;

namespace {

constexpr int kMembers = 200;
constexpr int kSeconds = 10;
constexpr int kRate = kMembers;  // one message a second from each member
constexpr int kSenderThreads = 2;
constexpr std::string_view kStamp = "bench-sent-ns=";

struct Phase {
  std::int64_t expected = 0;
  std::int64_t delivered = 0;
  std::vector<std::int64_t> latencies_ns;
  double seconds = 0;
};

// The latencies gathered so far, taken on the client thread (which alone writes them).
std::vector<std::int64_t> take_latencies(asio::io_context& io, Tally& tally) {
  std::promise<std::vector<std::int64_t>> taken;
  asio::post(io, [&] {
    taken.set_value(std::move(tally.latencies_ns));
    tally.latencies_ns.clear();
  });
  return taken.get_future().get();
}

void wait_for(Tally& tally, std::int64_t count) {
  const auto deadline = steady::now() + std::chrono::seconds(15);
  while (tally.delivered < count && steady::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void print(const char* label, const Phase& phase) {
  std::printf("%s\n  delivered/sent %lld/%lld = %.4f (goal 1.0), sent in %.2f s\n", label,
              static_cast<long long>(phase.delivered), static_cast<long long>(phase.expected),
              static_cast<double>(phase.delivered) / static_cast<double>(phase.expected), phase.seconds);
  std::printf("  latency p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", percentile_ms(phase.latencies_ns, 0.5),
              percentile_ms(phase.latencies_ns, 0.99), percentile_ms(phase.latencies_ns, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  const int busy_loops = argc > 1 ? std::atoi(argv[1]) : 0;
  std::atomic<bool> spinning{true};
  std::vector<std::thread> spinners;
  for (int i = 0; i < busy_loops; ++i) {
    spinners.emplace_back([&] {
      while (spinning.load(std::memory_order_relaxed)) {
      }
    });
  }
  struct StopSpinning {
    std::atomic<bool>& flag;
    std::vector<std::thread>& threads;
    ~StopSpinning() {
      flag = false;
      for (std::thread& thread : threads) thread.join();
    }
  } stop_spinning{spinning, spinners};

  t::TestServer server;
  std::vector<t::Session> members;
  std::vector<std::string> user_ids;
  for (int i = 0; i < kMembers; ++i) {
    members.push_back(t::sign_up(server, t::fresh_number(), "Member", std::to_string(i)));
    user_ids.push_back(members.back().user_id);
  }
  const t::HttpResult created = server.post("/workspace/workspaces", {{"name", "Bench group"}}, members[0].access_token);
  const std::string group = created.json().value("workspace_id", "");
  {
    // Membership is managed by endpoints of its own; the test server's database is shared.
    talvo::Store store(server.data_dir() / "talvo.db");
    talvo::Clock clock;
    store.transaction([&] {
      for (const std::string& id : user_ids) talvo::workspaces::add_member(store, clock, group, id);
    });
  }

  asio::io_context io;
  auto work = asio::make_work_guard(io);
  Tally tally;
  tally.latencies_ns.reserve(std::size_t{kMembers} * kRate * kSeconds);
  for (const t::Session& member : members) {
    std::make_shared<BenchClient>(io, tally, std::string(kStamp))->start(server.port(), t::hub_token(server, member.access_token));
  }
  std::thread client_thread([&] { io.run(); });
  if (!wait_connected(tally, kMembers, std::chrono::seconds(30))) {
    io.stop();
    client_thread.join();
    return 1;
  }
  const int messages = kRate * kSeconds;

  // Reference: the same fan-out, published into the hub directly. Paced on absolute deadlines,
  // so a late tick is caught up rather than lost.
  Phase reference;
  reference.expected = std::int64_t{messages} * kMembers;
  {
    const auto start = steady::now();
    for (int i = 0; i < messages; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / kRate));
      server.hub().publish(user_ids, "new-workspace-message",
                           {{"workspace_id", group}, {"content", std::string(kStamp) + std::to_string(now_ns())}});
    }
    reference.seconds = std::chrono::duration<double>(steady::now() - start).count();
    wait_for(tally, reference.expected);
    reference.delivered = tally.delivered.exchange(0);
    reference.latencies_ns = take_latencies(io, tally);
  }

  // The messages, from two sending threads each with its own kept-alive connection.
  Phase sent;
  sent.expected = std::int64_t{messages} * kMembers;
  std::atomic<int> refused{0};
  std::vector<std::vector<std::int64_t>> post_ns(kSenderThreads);
  {
    const auto start = steady::now();
    std::vector<std::thread> senders;
    for (int thread = 0; thread < kSenderThreads; ++thread) {
      senders.emplace_back([&, thread] {
        t::HttpClient http(server.base_url());
        const std::string path = "/workspace/workspaces/" + group + "/messages";
        for (int i = thread; i < messages; i += kSenderThreads) {
          std::this_thread::sleep_until(start + std::chrono::microseconds(1'000'000LL * i / kRate));
          const t::Session& sender = members[static_cast<std::size_t>(i % kMembers)];
          const std::int64_t before = now_ns();
          const nlohmann::json body = {{"content", std::string(kStamp) + std::to_string(before)},
                                       {"date_sent", talvo::iso8601(std::chrono::system_clock::now())},
                                       {"optimistic_message_id", talvo::random_uuid()}};
          const t::HttpResult answer =
              http.request("POST", path, body.dump(), t::bearer_header(sender.access_token, t::with_json()));
          post_ns[static_cast<std::size_t>(thread)].push_back(now_ns() - before);
          if (answer.status != 200) ++refused;
        }
      });
    }
    for (std::thread& sender : senders) sender.join();
    sent.seconds = std::chrono::duration<double>(steady::now() - start).count();
    wait_for(tally, sent.expected);
    sent.delivered = tally.delivered;
    sent.latencies_ns = take_latencies(io, tally);
  }
  io.stop();
  client_thread.join();

  std::vector<std::int64_t> posts;
  for (const auto& part : post_ns) posts.insert(posts.end(), part.begin(), part.end());
  std::printf("group of %d members, each connected and sending one message a second for %d s (%d messages); %d busy loops\n",
              kMembers, kSeconds, messages, busy_loops);
  print("reference: the same fan-out published into the hub", reference);
  print("messages: POST .../messages to new-workspace-message at every member", sent);
  std::printf("  POST answered p50 %.2f ms  p99 %.2f ms; refused %d\n", percentile_ms(posts, 0.5),
              percentile_ms(posts, 0.99), refused.load());
  const double ref_p99 = percentile_ms(reference.latencies_ns, 0.99);
  std::printf("ratio p99 messages / p99 bare publish %.2f (goal: p99 < 20 ms)\n",
              ref_p99 > 0 ? percentile_ms(sent.latencies_ns, 0.99) / ref_p99 : 0.0);
  return sent.delivered == sent.expected && refused == 0 ? 0 : 1;
}
