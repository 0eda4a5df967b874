// talvo_test_session_peer: the desktop side of a private session bus for window tests. It owns
// org.freedesktop.Notifications (a small notification server: every Notify is printed and answered),
// prints every launcher-entry Update it sees, and on "invoke ID" from standard input emits
// ActionInvoked(ID, "default") as a click would. One JSON object per line on standard output; the
// first is {"ready":true} once the name is owned.
#include <gio/gio.h>

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;

// Introspection XML for the notification interface; main registers only its first interface, and
// on_call dispatches on the method name.
constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>)";

// Shared by main and on_stdin, which emits ActionInvoked on it. next_id numbers new notifications
// starting from 1.
GDBusConnection* bus = nullptr;
guint32 next_id = 0;

void print(const json& line) {
  std::cout << line.dump() << std::endl;
}

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
  const std::string name(method);
  if (name == "GetCapabilities") {
    // The array must end with nullptr, as the "^as" format reads a null-terminated string array.
    const char* capabilities[] = {"actions", "body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "Notify") {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    GVariantIter* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The & formats borrow strings from parameters without copying; actions comes back as an
    // iterator and hints as a new reference, both released below.
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints, &timeout);
    json action_list = json::array();
    for (const char* action = nullptr; g_variant_iter_next(actions, "&s", &action);) action_list.push_back(action);
    g_variant_iter_free(actions);
    const char* entry = nullptr;
    // The desktop-entry hint may be absent; entry then stays null and is printed as an empty
    // string.
    g_variant_lookup(hints, "desktop-entry", "&s", &entry);
    // A nonzero replaces_id is answered with that same id; otherwise the counter advances, so the
    // first fresh Notify gets 1 and the next 2, whatever replacements came between.
    const guint32 id = replaces != 0 ? replaces : ++next_id;
    print({{"notify", {{"id", id}, {"replaces_id", replaces}, {"app_name", app}, {"app_icon", icon}, {"summary", summary},
                       {"body", body}, {"actions", action_list}, {"desktop_entry", entry != nullptr ? entry : ""}}}});
    g_variant_unref(hints);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "CloseNotification") {
    // A null value returns an empty reply: the call is acknowledged, but nothing is closed and no
    // NotificationClosed is emitted.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    // The remaining declared method, GetServerInformation, gets four fixed strings.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "talvo-test", "talvo", "1", "1.2"));
  }
}

void on_update(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters, gpointer) {
  // Update signals of any other shape are dropped rather than handed to g_variant_get, which needs
  // the exact type.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv})"))) return;
  const char* uri = nullptr;
  GVariant* properties = nullptr;
  g_variant_get(parameters, "(&s@a{sv})", &uri, &properties);
  // -1 and false are what is printed when the properties lack count or count-visible.
  gint64 count = -1;
  gboolean visible = FALSE;
  g_variant_lookup(properties, "count", "x", &count);
  g_variant_lookup(properties, "count-visible", "b", &visible);
  print({{"launcher", {{"app_uri", uri}, {"count", count}, {"count_visible", visible == TRUE}}}});
  g_variant_unref(properties);
}

gboolean on_stdin(GIOChannel* channel, GIOCondition, gpointer) {
  char* line = nullptr;
  // End of file or an error on standard input means the test closed the pipe, so the peer exits.
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_free(line);
    std::exit(0);  // the test went away
  }
  guint32 id = 0;
  // Only lines of the form "invoke N" act; anything else is read and ignored.
  if (std::sscanf(line, "invoke %u", &id) == 1) {
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  "ActionInvoked", g_variant_new("(us)", id, "default"), nullptr);
    // Flushing sends the signal before the next line is read, so the click is on the bus by the
    // time the test checks for its effect.
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  g_free(line);
  return TRUE;
}

}  // namespace

int main() {
  GError* error = nullptr;
  // GLib finds the session bus through the process environment, which is how the test points this
  // peer at its private bus.
  bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    std::cerr << "talvo_test_session_peer: " << error->message << std::endl;
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, nullptr,
                                    nullptr, nullptr);
  g_dbus_connection_signal_subscribe(bus, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_update, nullptr, nullptr);
  // "ready" is printed only once the name is owned, so every later Notify reaches this process.
  // DO_NOT_QUEUE makes a name held elsewhere fail at once through the lost callback instead of
  // waiting in line.
  g_bus_own_name_on_connection(
      bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const char*, gpointer) { print({{"ready", true}}); },
      [](GDBusConnection*, const char*, gpointer) {
        std::cerr << "talvo_test_session_peer: org.freedesktop.Notifications is taken" << std::endl;
        std::exit(1);
      },
      nullptr, nullptr);
  // Standard input is watched for both input and hangup; a hangup also reaches on_stdin, where the
  // failed read exits.
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_stdin, nullptr);
  // The loop never returns; the process ends only through the exits in the callbacks.
  g_main_loop_run(g_main_loop_new(nullptr, FALSE));
}
