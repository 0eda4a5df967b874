/*
 * Builds the whole service process and drives it on one event loop. database_file prepares the
 * data folder and SMS outbox; the Impl constructor then opens the store exclusively, migrates
 * every module's tables, wires the hub, two worker pools and the shared ServiceContext, registers
 * every module's routes, seeds demo data when asked and starts the server. Impl's members are
 * initialised in declaration order, so each one may use only those declared above it. run serves
 * on the calling thread; stop posts the shutdown onto that same loop so it runs on the I/O thread.
 */
#include "app.hpp"

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "attachments/attachment_service.hpp"
#include "auth/auth_service.hpp"
#include "content/bench_sink.hpp"
#include "content/content_service.hpp"
#include "core/private_files.hpp"
#include "core/router.hpp"
#include "external_files/external_files_service.hpp"
#include "net/event_loop.hpp"
#include "net/http_server.hpp"
#include "notes/note_service.hpp"
#include "passwords/password_service.hpp"
#include "people/connections.hpp"
#include "people/people_service.hpp"
#include "portal/portal_service.hpp"
#include "push/push_service.hpp"
#include "realtime/hub.hpp"
#include "realtime/realtime_service.hpp"
#include "seed/demo_seed.hpp"
#include "vault/vault_service.hpp"
#include "vault_storage/vault_storage_service.hpp"
#include "workspaces/workspace_service.hpp"

namespace talvo {
namespace {

// Handed to loop.finish on stop: how long answers already in flight get to complete.
constexpr std::chrono::milliseconds kStopGrace{2000};
// Slow steps are few at a time (a picture being decoded, an upload being flushed); two threads
// keep one free while the other decodes.
constexpr std::size_t kWorkerThreads = 2;
// Decoding and scanning yield the CPU to answers; the disk steps an upload waits on do not.
constexpr int kBackgroundNice = 10;

// The data folder (0700 when made here) and the outbox (0600) exist before anything is written.
std::filesystem::path database_file(const Config& config) {
  // Checked first, so an empty path never reaches the directory calls.
  if (config.data_dir.empty()) throw std::runtime_error("no data directory given");
  try {
    create_private_dir(config.data_dir);
  } catch (const std::filesystem::filesystem_error& error) {
    // Rethrown as runtime_error carrying the path and the system's reason, so the App constructor
    // fails with a readable message.
    throw std::runtime_error("cannot create " + config.data_dir.string() + ": " + error.code().message());
  }
  // An outbox that cannot be made private is only reported: startup goes on and sending a code
  // fails later instead.
  if (!config.sms_outbox.empty() && !keep_file_private(config.sms_outbox)) {
    std::cerr << "cannot create the SMS outbox " << config.sms_outbox.string() << '\n';
  }
  return config.data_dir / "talvo.db";
}

// Every module's tables, in dependency order (people owns `users`, which the others reference).
bool migrate_all(Store& store) {
  // migrate_people comes first because the other modules' tables reference users; the order of the
  // rest follows the same dependencies.
  migrate_people(store);
  migrate_auth(store);
  migrate_push(store);
  migrate_vault(store);
  migrate_vault_storage(store);
  migrate_passwords(store);
  migrate_notes(store);
  migrate_workspaces(store);
  migrate_realtime(store);
  migrate_attachments(store);
  migrate_external_files(store);
  migrate_portal(store);
  // Returns a value only so it can run as a member initialiser, between opening the store and
  // building the hub and services that read the tables.
  return true;
}

}  // namespace

struct App::Impl {
  // The initialiser list runs in member order, not in the order written, so a reordering of the
  // members below changes what is ready when each one is built.
  Impl(Config config_, Clock* external_clock, HubOptions hub_options)
      : config(std::move(config_)),
        own_clock(external_clock ? nullptr : std::make_unique<Clock>()),
        clock(external_clock ? *external_clock : *own_clock),
        store(database_file(config), Store::Locking::Exclusive),
        migrated(migrate_all(store)),
        hub(loop, store, clock, hub_options),
        workers(kWorkerThreads, kBackgroundNice),
        disk(kWorkerThreads, 0),
        context{config, store, hub, clock, loop, workers, disk},
        auth(context),
        server(loop, router, net::ServerOptions{.port = config.port}) {
    router.set_verifier(&auth);
    router.set_body_parser(workers, loop);
    router.add("GET", "/", Access::Public,
               [](RequestContext&) { return Response::bytes("text/plain; charset=utf-8", "talvo-services is up\n"); });
    auth.register_routes(router);
    register_people_routes(router, context);
    register_push_routes(router, context);
    register_vault_routes(router, context);
    register_vault_storage_routes(router, context);
    register_password_routes(router, context);
    register_note_routes(router, context);
    register_workspace_routes(router, context);
    register_content_routes(router, context);
    register_attachment_routes(router, context);
    register_external_file_routes(router, context);
    register_portal_routes(router, context);
    if (config.bench_sink) register_bench_sink_route(router, context);
    register_realtime_routes(router, context);
    server.add_upgrade("/realtime/hub", hub);
    // Read back from the bound server so config() and public_base_url report the port actually in
    // use.
    config.port = server.port();
    config.public_base_url = "http://127.0.0.1:" + std::to_string(config.port);
    if (config.seed_demo) {
      seed_demo(context);
      seed_workspaces_demo(context);
      // Each demo user gets their own vault, password and note entries.
      for (const DemoUser& user : kDemoUsers) {
        seed_vault_demo(context, std::string(user.user_id));
        seed_passwords_demo(context, std::string(user.user_id));
        seed_notes_demo(context, std::string(user.user_id));
      }
    }
    // After the seed, so that the demo accounts are connected too.
    people::ensure_support_connections(store, clock);
    // Last, after every route and the seed, so no request is accepted against a half-built App.
    server.start();
  }

  Config config;
  std::unique_ptr<Clock> own_clock;
  Clock& clock;
  Store store;
  bool migrated;
  net::EventLoop loop;
  Hub hub;
  // Before the context that names it; its jobs post back to `loop`, which outlives it.
  WorkerPool workers;
  WorkerPool disk;
  ServiceContext context;
  Router router;
  AuthService auth;
  net::HttpServer server;
};

App::App(Config config, Clock* clock, HubOptions hub_options)
    : impl_(std::make_unique<Impl>(std::move(config), clock, hub_options)) {}

App::~App() = default;

std::uint16_t App::port() const { return impl_->server.port(); }
const Config& App::config() const { return impl_->config; }
EventPublisher& App::events() { return impl_->hub; }
Clock& App::clock() { return impl_->clock; }

void App::run() { impl_->loop.run(); }

void App::stop() {
  // Runs on the loop thread: the server stops accepting first, then hub clients are told to
  // reconnect, then the loop is given the grace period to finish.
  impl_->loop.post([impl = impl_.get()] {
    impl->server.stop();
    impl->hub.shutdown();
    impl->loop.finish(kStopGrace);
  });
}

void App::stop_on_signals() {
  // The signal handler only calls stop, so the shutdown itself still runs as a posted job on the
  // loop.
  impl_->loop.on_stop_signals([this] { stop(); });
}

}  // namespace talvo
