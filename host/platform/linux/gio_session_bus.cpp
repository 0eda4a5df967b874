/*
 * Implements the attention session bus over GIO's D-Bus. The constructor starts an asynchronous
 * connection to the session bus; until it completes, every emit or notify is parked in waiting_ as
 * a closure, and then each one runs once with the connection or with the reason there is none.
 * Once connected, it subscribes to the notification server's signals and routes them to the
 * listener. Notifications first ask the server for its capabilities, cache whether bodies are read
 * as markup, and only then call Notify. One cancellable cuts off callbacks that are still in
 * flight when the object is destroyed.
 */
#include "platform/linux/gio_session_bus.hpp"

#include <memory>

#include "shell/shell_request.hpp"

namespace talvo::platform {
namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
// Five seconds for each method call to the notification server.
constexpr int kCallTimeoutMs = 5000;

// Picks the GVariant constructor by the alternative held: int64, boolean, or otherwise a string;
// the floating result is consumed by whatever builder or g_variant_new takes it.
GVariant* to_variant(const attention::BusValue& value) {
  return std::visit(
      [](const auto& v) -> GVariant* {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int64_t>) {
          return g_variant_new_int64(v);
        } else if constexpr (std::is_same_v<T, bool>) {
          return g_variant_new_boolean(v ? TRUE : FALSE);
        } else {
          return g_variant_new_string(v.c_str());
        }
      },
      value);
}

GVariant* to_variant(const attention::BusProperties& properties) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  // The {sv} format boxes each converted value as a variant under its name.
  for (const auto& [name, value] : properties) g_variant_builder_add(&builder, "{sv}", name.c_str(), to_variant(value));
  return g_variant_builder_end(&builder);
}

// Takes ownership of the error and frees it, keeping its message; a null error gives a fixed text.
std::string take_error(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

// `this` travels as user data; cancelling cancellable_ in the destructor is what keeps the
// callback from reaching a destroyed object.
GioSessionBus::GioSessionBus() {
  g_bus_get(
      G_BUS_TYPE_SESSION, cancellable_,
      [](GObject*, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        // Cancellation is only requested by the destructor.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
          g_error_free(error);
          return;  // `self` is gone
        }
        // On failure take_error frees the error and passes its message as the reason there is no
        // bus.
        static_cast<GioSessionBus*>(self)->connected(bus, bus == nullptr ? take_error(error) : std::string());
      },
      this);
}

GioSessionBus::~GioSessionBus() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  // subscriptions_ is filled only once bus_ is set; unsubscribing keeps signals from reaching this
  // object after it is gone.
  for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_.get(), id);
}

void GioSessionBus::connected(GDBusConnection* bus, std::string missing) {
  if (bus == nullptr) {
    state_ = State::none;
    missing_ = std::move(missing);
  } else {
    state_ = State::ready;
    // Adopts the reference that g_bus_get_finish returned.
    bus_ = GObjectPtr<GDBusConnection>(bus);
    // The sender is the server's well-known name, so another client cannot fake a click.
    for (const char* member : {"ActionInvoked", "NotificationClosed", "ActivationToken"}) {
      subscriptions_.push_back(g_dbus_connection_signal_subscribe(
          bus, kNotifications, kNotifications, member, kNotificationsPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
          [](GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant* parameters,
             gpointer self) { static_cast<GioSessionBus*>(self)->on_signal(signal, parameters); },
          this, nullptr));
    }
  }
  // Moved out and cleared before any closure runs; state_ is already final, so a closure that
  // calls with_bus runs at once instead of being queued.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& use : waiting) use(bus_.get(), missing_);
}

void GioSessionBus::on_signal(const char* member, GVariant* parameters) {
  const std::string_view name(member);
  // Each signal's parameters are type-checked first, because g_variant_get requires the format to
  // match the value's type.
  if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    std::uint32_t id = 0;
    const char* key = nullptr;
    // &s borrows the string from parameters; the listener's std::string parameter takes its own
    // copy.
    g_variant_get(parameters, "(u&s)", &id, &key);
    if (listener_.action_invoked) listener_.action_invoked(id, key);
  } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    std::uint32_t id = 0, reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    if (listener_.closed) listener_.closed(id);
  } else if (name == "ActivationToken" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    std::uint32_t id = 0;
    const char* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    if (listener_.activation_token) listener_.activation_token(id, token);
  }
}

void GioSessionBus::with_bus(Use use) {
  // After connecting, a use runs at once, with a null bus and the saved reason when there is no
  // session bus.
  if (state_ == State::connecting) {
    waiting_.push_back(std::move(use));
  } else {
    use(bus_.get(), missing_);
  }
}

void GioSessionBus::emit(const attention::LauncherUpdate& update) {
  with_bus([update](GDBusConnection* bus, const std::string&) {
    // Without a bus the launcher update is dropped without a word.
    if (bus == nullptr) return;
    g_dbus_connection_emit_signal(bus, nullptr, update.object_path.c_str(), "com.canonical.Unity.LauncherEntry",
                                  "Update", g_variant_new("(s@a{sv})", update.app_uri.c_str(), to_variant(update.properties)),
                                  nullptr);
  });
}

namespace {

struct NotifyState {
  attention::NotifyCall call;
  std::function<void(attention::NotifyResult)> done;
};

// Owns the state until the Notify reply: release hands it to the callback, which takes it back, so
// done is called once per call.
void send_notify(GDBusConnection* bus, std::unique_ptr<NotifyState> state, bool body_markup) {
  const attention::NotifyCall& call = state->call;
  // The summary is plain text to every server; the body is markup only where the server says so
  // ("body-markup"), and elsewhere escaping would show the entities.
  const std::string body = body_markup ? shell::escape_markup(call.body) : call.body;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  for (const auto& action : call.actions) g_variant_builder_add(&actions, "s", action.c_str());
  // No cancellable is passed, so this reply callback runs even after the object is gone; it uses
  // only the state it owns.
  g_dbus_connection_call(
      bus, kNotifications, kNotificationsPath, kNotifications, "Notify",
      g_variant_new("(susss@as@a{sv}i)", call.app_name.c_str(), call.replaces_id, call.app_icon.c_str(),
                    call.summary.c_str(), body.c_str(), g_variant_builder_end(&actions), to_variant(call.hints),
                    call.expire_timeout),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<NotifyState> answered(static_cast<NotifyState*>(data));
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        // done receives either the error text or the id the server assigned to the notification.
        if (answer == nullptr) return answered->done(take_error(error));
        std::uint32_t id = 0;
        g_variant_get(answer, "(u)", &id);
        g_variant_unref(answer);
        answered->done(id);
      },
      state.release());
}

}  // namespace

void GioSessionBus::notify(const attention::NotifyCall& call, std::function<void(attention::NotifyResult)> done) {
  auto state = std::make_unique<NotifyState>(NotifyState{call, std::move(done)});
  // A shared_ptr because std::function needs a copyable closure; the mutable lambda then moves the
  // state into a single owner.
  with_bus([this, state = std::shared_ptr<NotifyState>(state.release())](GDBusConnection* bus,
                                                                          const std::string& missing) mutable {
    if (bus == nullptr) return state->done(missing);
    auto owned = std::make_unique<NotifyState>(std::move(*state));
    // Once the capabilities are known, they are never asked for again.
    if (body_markup_) return send_notify(bus, std::move(owned), *body_markup_);
    struct Asking {
      GioSessionBus* self;
      std::unique_ptr<NotifyState> state;
    };
    // Until the first answer arrives, each notify asks on its own, and each answer overwrites the
    // cached flag.
    g_dbus_connection_call(
        bus, kNotifications, kNotificationsPath, kNotifications, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable_,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Asking> asking(static_cast<Asking*>(data));
          GError* error = nullptr;
          GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
          // Cancelled means the object was destroyed: the state is freed without calling done.
          if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);
            return;
          }
          if (answer == nullptr) return asking->state->done(take_error(error));
          bool markup = false;
          GVariantIter* capabilities = nullptr;
          g_variant_get(answer, "(as)", &capabilities);
          // Any "body-markup" entry among the capabilities turns markup on.
          for (const char* capability = nullptr; g_variant_iter_next(capabilities, "&s", &capability);) {
            if (g_strcmp0(capability, "body-markup") == 0) markup = true;
          }
          g_variant_iter_free(capabilities);
          g_variant_unref(answer);
          asking->self->body_markup_ = markup;
          // The connection is taken from the reply's source object, since the closure's bus
          // argument is out of reach here.
          send_notify(G_DBUS_CONNECTION(source), std::move(asking->state), markup);
        },
        new Asking{this, std::move(owned)});
  });
}

}  // namespace talvo::platform
