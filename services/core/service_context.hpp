#pragma once
// What every service module is given when it registers its routes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/clock.hpp"
#include "core/events.hpp"
#include "core/scheduler.hpp"
#include "core/worker_pool.hpp"
#include "store/store.hpp"

namespace talvo {

struct Config {
  std::uint16_t port = 8600;             // 0 picks a free port
  std::filesystem::path data_dir;        // database and stored contents
  std::filesystem::path sms_outbox;      // one JSON line per texted code
  std::string latest_version = "2.6.5";
  std::string required_version = "2.6.5";
  bool seed_demo = false;
  std::int64_t vault_quota_bytes = std::int64_t{10} << 30;      // per user; --vault-quota-mib
  std::int64_t vault_file_limit_bytes = std::int64_t{2} << 30;  // per file; --vault-file-limit-mib
  std::string public_base_url;           // e.g. "http://127.0.0.1:8600", known once bound
  bool bench_sink = false;               // --bench-sink: the benchmarks' upload reference route
  int share_link_days = 7;               // --share-link-days: how long a secure link opens
  // --password-passphrase: what the example and demo password entries are enciphered with; it must
  // be the clients' PASSWORD_PUBLIC_KEY. The default is the local settings profile's throwaway value.
  std::string password_passphrase = "local-only-key";
  // --ios-invitation-link / --android-invitation-link: the app links texted with an invitation; the
  // defaults are the local settings profile's IOS_INVITATION_LINK and ANDROID_INVITATION_LINK.
  std::string ios_invitation_link = "https://www.example.com/talvo/ios";
  std::string android_invitation_link = "https://www.example.com/talvo/android";
  // Tests only: runs on the worker just before a picture is decoded for its thumbnails.
  std::function<void()> before_thumbnails{};
};

struct ServiceContext {
  const Config& config;
  Store& store;
  EventPublisher& events;
  Clock& clock;
  Scheduler& scheduler;  // the I/O thread, where every handler and the store run
  Workers& workers;      // slow background steps (decoding, scans, removals), off the I/O thread
  Workers& disk;         // short disk steps a caller waits on (chunk writes, flushes), off the I/O thread
};

}  // namespace talvo
