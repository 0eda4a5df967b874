// GTK 3 + WebKitGTK 4.1 backend of the platform seam.
#include <gtk/gtk.h>
#include <sys/random.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <map>
#include <iostream>
#include <memory>
#include <optional>

#include "app/description.hpp"
#include "assets/asset_handler.hpp"
#include "assets/media_type.hpp"
#include "attention/alert_center.hpp"
#include "bridge/bridge_script.hpp"
#include "bridge/message.hpp"
#include "platform/desktop.hpp"
#include "platform/linux/file_range_stream.hpp"
#include "platform/linux/gio_session_bus.hpp"
#include "platform/linux/gobject_ptr.hpp"
#include "platform/linux/main_queue.hpp"
#include "platform/linux/shell_facilities.hpp"
#include "platform/linux/window_icon.hpp"
#include "platform/navigation_policy.hpp"
#include "scope/local_file.hpp"
#include "scope/local_file_response.hpp"
#include "util/private_directory.hpp"

namespace talvo::platform {
namespace {

// The two script-message channels the bridge script posts to: one for host commands, one for shell
// requests; on_script_message tells them apart by its template flag.
constexpr const char* kInvokeHandler = "talvoInvoke";
constexpr const char* kShellHandler = "talvoShell";
// Event names delivered to the page through queue_.
constexpr const char* kFileDropEvent = "window://file-drop";
constexpr const char* kFocusEvent = "window://focus-changed";
constexpr const char* kCloseEvent = "window://close-requested";
constexpr const char* kAlertActionEvent = "notification://action";
// Alert ids the page gave, apart from those of alerts it gave none (whose clicks only raise the window).
constexpr std::string_view kPageAlert = "page:";
// How long the page's close listeners may hold a close request before the window closes regardless.
constexpr guint kCloseGraceSeconds = 5;
// The failure envelope the page receives when a command drops its reply without settling it.
constexpr const char* kUnansweredCall = "the host ended this call without an answer";
// Local-file answers up to this length (the upload's slices) are read whole before answering; longer
// ones, such as a whole large file, are streamed so that memory stays bounded.
constexpr std::uint64_t kWholeReadLimit = std::uint64_t{4} << 20;

// The desktop's special folder is used unless it is unset or equals the home folder; otherwise
// home/fallback, or an empty path when home is empty.
std::filesystem::path special_dir(GUserDirectory directory, const std::filesystem::path& home, const char* fallback) {
  if (const char* dir = g_get_user_special_dir(directory); dir != nullptr && home != dir) return dir;
  return home.empty() ? std::filesystem::path() : home / fallback;
}

// 24 random bytes from getrandom, hex-encoded into 48 characters; short or failed reads loop until
// every byte is filled.
std::string random_token() {
  unsigned char bytes[24];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n > 0) filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    // High nibble first: the byte 0xA7 becomes "a7".
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// The vector moves to the heap so that its buffer lives exactly as long as the GBytes, whose free
// function deletes it; the size is reported separately because body has been moved from.
GInputStream* stream_of(std::vector<std::uint8_t> body, gsize& size) {
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  size = owned->size();
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
                                             owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The memory stream keeps its own reference to the bytes.
  g_bytes_unref(bytes);
  return stream;
}

// Takes over the caller's reference to the stream and releases it, after the response has taken
// its own.
void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size, int status, const char* reason,
            const std::string& media_type, const Headers& headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

class GtkDesktop;

// A reply to the page that may be settled from any thread; it hops to the main loop.
struct PendingReply {
  // Takes its own references to the reply and the JavaScript context, so that both outlive the
  // signal handler that received them.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(GObjectPtr<JSCContext>::ref(c)) {}
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  WebKitScriptMessageReply* reply;  // a boxed type, not a GObject
  GObjectPtr<JSCContext> context;
};

class GtkDesktop final : public Desktop {
 public:
  // Fills the user's folders from GLib's view of the desktop; resource is set only when the
  // running executable can be found.
  KnownFolders known_folders(const std::filesystem::path& app_data) const override {
    KnownFolders folders;
    folders.home = g_get_home_dir();
    folders.app = app_data;
    folders.download = special_dir(G_USER_DIRECTORY_DOWNLOAD, folders.home, "Downloads");
    folders.desktop = special_dir(G_USER_DIRECTORY_DESKTOP, folders.home, "Desktop");
    folders.document = special_dir(G_USER_DIRECTORY_DOCUMENTS, folders.home, "Documents");
    folders.picture = special_dir(G_USER_DIRECTORY_PICTURES, folders.home, "Pictures");
    folders.video = special_dir(G_USER_DIRECTORY_VIDEOS, folders.home, "Videos");
    std::error_code ec;
    // /proc/self/exe resolves to the running binary; on failure, resource stays
    // default-constructed.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) folders.resource = resource_folder(executable);
    return folders;
  }

  // Wires the notification server's signals: clicks are routed to alert_clicked, a closed alert
  // also drops its activation token, and tokens are kept by server id until used.
  GtkDesktop() {
    bus_.set_listener({[this](std::uint32_t id, std::string key) { alert_clicked(id, key); },
                       [this](std::uint32_t id) {
                         alerts_.closed(id);
                         activation_tokens_.erase(id);
                       },
                       [this](std::uint32_t id, std::string token) { activation_tokens_[id] = std::move(token); }});
  }

  EventSink& events() override { return queue_; }
  attention::SessionBus& session_bus() override { return bus_; }

  bool create_window(const WindowSettings& settings, const WindowServices& services, std::string& diagnostic) override;

  void run() override { gtk_main(); }

 private:
  CommandReply make_reply(WebKitScriptMessageReply* reply, JSCValue* value);
  void on_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply, bool shell_channel);
  void answer_asset(WebKitURISchemeRequest* request);
  void answer_local_file(WebKitURISchemeRequest* request);
  void deliver(const nlohmann::json& batch);
  bool showing_app() const;
  void open_in_browser(const std::string& uri);
  // True when the address may load; otherwise it is refused, or handed to the system browser.
  bool apply_verdict(NavigationVerdict verdict, const char* uri);
  void close_window();
  void forget_drag();
  void show_alert(const shell::SendNotification& notification, CommandReply reply);
  void alert_clicked(std::uint32_t server_id, const std::string& action_key);

  // Clears the widget pointers and any close timer still pending, then ends gtk_main, so run()
  // returns.
  static void on_destroy(GtkWidget*, gpointer self) {
    // Work already queued in this main-loop turn must not reach the widgets any more.
    auto& desktop = *static_cast<GtkDesktop*>(self);
    desktop.window_ = nullptr;
    desktop.view_ = nullptr;
    if (desktop.close_deadline_ != 0) g_source_remove(std::exchange(desktop.close_deadline_, 0));
    gtk_main_quit();
  }
  // The template flag picks the channel at compile time; returning TRUE claims the message, whose
  // reply is sent later through make_reply.
  template <bool kShellChannel>
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
    static_cast<GtkDesktop*>(self)->on_bridge_message(value, reply, kShellChannel);
    return TRUE;
  }
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, int, int, guint, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext* context, int, int, GtkSelectionData* data, guint, guint,
                           gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self);

  // The drag over the view whose file list has arrived, or which was dropped before its list came.
  struct Drag {
    GObjectPtr<GdkDragContext> context;  // held, so that its address names no later drag
    nlohmann::json paths = nlohmann::json::array();
    bool has_list = false;
    bool dropped = false;
  };

  MainQueue queue_;
  GioSessionBus bus_;
  attention::AlertCenter alerts_{bus_, app::kProductName, app::kIdentifier};
  std::map<std::uint32_t, std::string> activation_tokens_;  // server id -> token to raise the window with
  // Numbers the alerts the page gave no id to, starting at 1.
  unsigned anonymous_alerts_ = 0;
  WindowSettings settings_;
  std::optional<WindowServices> services_;  // a copy: the caller's object need not stay addressable
  // One token per window, built into the bridge script; a message that does not carry it is
  // refused.
  std::string token_ = random_token();
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<ShellWindow> shell_;
  // Set and cleared by the shell window when the page adds or removes close listeners; cleared
  // again by a new page load or a web process that ended.
  bool close_intercept_ = false;
  guint close_deadline_ = 0;  // set while a close request waits for the page's listeners
  // Keeps the window from being shown and presented a second time by later loads.
  bool shown_ = false;
  Drag drag_;
  // Bumped by forget_drag, so that a leave callback posted earlier sees a newer drag and leaves it
  // alone.
  unsigned drag_generation_ = 0;
};

CommandReply GtkDesktop::make_reply(WebKitScriptMessageReply* reply, JSCValue* value) {
  // Commands settle on worker threads, and may drop their reply unsettled; WebKit's objects are
  // answered and released on the main loop only.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  // The second argument is the answer the page gets if the reply is dropped before it is settled.
  return queue_.reply_on_main(
      [pending](const std::string& envelope) {
        JSCValue* text = jsc_value_new_string(pending->context.get(), envelope.c_str());
        webkit_script_message_reply_return_value(pending->reply, text);
        g_object_unref(text);
      },
      failure_envelope(kUnansweredCall));
}

void GtkDesktop::on_bridge_message(JSCValue* value, WebKitScriptMessageReply* reply, bool shell_channel) {
  CommandReply respond = make_reply(reply, value);
  // respond exists before any check, so every refusal below still answers the page.
  if (!jsc_value_is_string(value)) return respond(failure_envelope("invalid invoke message: not a string"));
  char* raw = jsc_value_to_string(value);
  const std::string text = raw != nullptr ? raw : "";
  g_free(raw);
  auto parsed = parse_bridge_message(text);
  if (auto* error = std::get_if<std::string>(&parsed)) return respond(failure_envelope(*error));
  auto& message = std::get<BridgeMessage>(parsed);
  // A message must carry token_, the one baked into the bridge script this window injected.
  if (message.token != token_) return respond(failure_envelope("invalid invoke message: refused"));
  // The invoke channel goes straight to the command table; the shell channel is first parsed into
  // a typed shell request.
  if (!shell_channel) return services_->commands.invoke(message.name, message.args, std::move(respond));
  auto request = shell::parse_request(message.name, message.args);
  if (auto* error = std::get_if<shell::RequestError>(&request)) return respond(failure_envelope(error->text));
  perform_shell_request(std::get<shell::Request>(request), *shell_, std::move(respond));
}

void GtkDesktop::answer_asset(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is treated as one for the empty path.
  auto answer = answer_asset_request(services_->assets, path != nullptr ? path : "", settings_.app_origin, std::cerr);
  if (auto* failure = std::get_if<AssetFailure>(&answer)) {
    // The failure is reported as a GError with code 404 in a private error domain rather than as
    // an HTTP answer.
    GError* error = g_error_new_literal(g_quark_from_static_string("talvo-asset"), 404, failure->message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto& response = std::get<AssetResponse>(answer);
  gsize size = 0;
  GInputStream* stream = stream_of(std::move(response.body), size);
  finish(request, stream, static_cast<gint64>(size), 200, "OK", response.media_type, response.headers);
}

void GtkDesktop::answer_local_file(WebKitURISchemeRequest* request) {
  // Every refusal is answered as a plain-text HTTP response with the common local-file headers;
  // the reason phrase is "Not Found" for 404 and "Forbidden" for any other status.
  const auto refuse = [&](int status, const std::string& message) {
    std::vector<std::uint8_t> body(message.begin(), message.end());
    gsize size = 0;
    GInputStream* stream = stream_of(std::move(body), size);
    auto headers = local_file_common_headers(settings_.app_origin);
    headers.emplace_back("Content-Type", "text/plain");
    finish(request, stream, static_cast<gint64>(size), status, status == 404 ? "Not Found" : "Forbidden",
           "text/plain", headers);
  };
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const bool head = g_strcmp0(method, "HEAD") == 0;
  // A request without a method is treated as GET.
  if (method != nullptr && g_strcmp0(method, "GET") != 0 && !head) return refuse(403, "only GET and HEAD read a local file");
  SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
  const auto header = [&](const char* name) -> std::optional<std::string_view> {
    const char* value = request_headers != nullptr ? soup_message_headers_get_one(request_headers, name) : nullptr;
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
  };
  // Local files are the app's alone: a page of another origin (a framed web page) gets nothing, not
  // even an image it could show without reading it.
  const auto origin = header("Origin");
  const auto referrer = header("Referer");
  // An Origin header must equal the app origin; without one, a Referer must have the app origin; a
  // request with neither header is let through.
  if ((origin && *origin != settings_.app_origin) ||
      (!origin && referrer && !has_origin(*referrer, settings_.app_origin))) {
    return refuse(403, "local files are read by the application only");
  }
  // The URL must name the host localhost; its still-encoded path is handed to open_local_file,
  // which checks it against the scope.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  const bool local_host = uri != nullptr && g_strcmp0(g_uri_get_host(uri), "localhost") == 0;
  const std::string path = uri != nullptr ? g_uri_get_path(uri) : "";
  if (uri != nullptr) g_uri_unref(uri);
  if (!local_host) return refuse(403, "the local-file URL names host localhost");

  auto opened = open_local_file(path, services_->scope);
  if (auto* refusal = std::get_if<LocalFileRefusal>(&opened)) return refuse(refusal->status, refusal->message);
  auto& file = std::get<OpenedLocalFile>(opened);
  std::uint8_t signature[kSniffBytes] = {};
  // Up to kSniffBytes from the start of the file, for choosing the media type; an empty file or a
  // failed read sniffs an empty span.
  const ssize_t read = ::pread(file.fd.get(), signature, sizeof signature, 0);
  const std::string media_type(choose_media_type(
      file.path.string(), std::span<const std::uint8_t>(signature, read > 0 ? static_cast<std::size_t>(read) : 0)));
  const LocalFilePlan plan =
      plan_local_file_answer(parse_range(header("Range"), file.size), file.size, head, media_type, settings_.app_origin);
  // A 416 answer's body is the plain-text message, not the file's content.
  const std::string answer_type = plan.status == 416 ? "text/plain" : media_type;
  const auto length = static_cast<gint64>(plan.body.length);
  // A zero-length body (a HEAD request, an empty file, an empty range) needs no read: an empty
  // stream answers at once.
  if (plan.body.length == 0) {
    return finish(request, g_memory_input_stream_new(), 0, plan.status, plan.reason, answer_type, plan.headers);
  }
  // Past the limit, the range stream reads lazily and owns the descriptor from here on.
  if (plan.body.length > kWholeReadLimit) {
    GInputStream* stream = file_range_stream_new(std::move(file.fd), plan.body.offset, plan.body.length);
    return finish(request, stream, length, plan.status, plan.reason, answer_type, plan.headers);
  }
  // WebKit reads an answer's stream asynchronously in small pieces, each a trip to a GIO worker
  // thread for a file stream; bytes in memory it reads with none. One read per slice instead.
  std::shared_ptr<WebKitURISchemeRequest> held(static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
                                               g_object_unref);
  read_file_range(std::move(file.fd), plan.body.offset, plan.body.length,
                  [held, plan, answer_type, length](GBytes* bytes, GError* error) {
                    // A failed read, including a file that became shorter than the range, fails
                    // the whole request.
                    if (error != nullptr) return webkit_uri_scheme_request_finish_error(held.get(), error);
                    finish(held.get(), g_memory_input_stream_new_from_bytes(bytes), length, plan.status, plan.reason,
                           answer_type, plan.headers);
                  });
}

void GtkDesktop::show_alert(const shell::SendNotification& notification, CommandReply reply) {
  // Page-given ids are prefixed "page:" (page id 42 becomes "page:42"); the others become
  // "anonymous:1", "anonymous:2", and so on, so the two kinds never clash.
  std::string id = notification.id ? std::string(kPageAlert) + *notification.id
                                   : "anonymous:" + std::to_string(++anonymous_alerts_);
  alerts_.show({std::move(id), notification.title, notification.body},
               [reply = std::move(reply)](std::optional<std::string> error) {
                 // The page's reply settles once the alert center reports success or the error
                 // text.
                 reply(error ? failure_envelope("notification failed: " + *error) : success_envelope(nullptr));
               });
}

// A click on an alert: the window comes to the front, and the page hears which alert it was.
void GtkDesktop::alert_clicked(std::uint32_t server_id, const std::string& action_key) {
  // No alert id, or no window any more, means the click is ignored.
  const auto id = alerts_.action_invoked(server_id, action_key);
  if (!id || window_ == nullptr) return;
  if (const auto token = activation_tokens_.find(server_id); token != activation_tokens_.end()) {
    // The server's activation token lets the desktop give the window the focus it asked for.
    gtk_window_set_startup_id(GTK_WINDOW(window_), token->second.c_str());
    activation_tokens_.erase(token);
  }
  gtk_window_present(GTK_WINDOW(window_));
  // Only page-given ids reach the page, with the prefix stripped: "page:42" is reported as "42".
  if (id->rfind(kPageAlert, 0) == 0) queue_.emit(kAlertActionEvent, {{"id", id->substr(kPageAlert.size())}});
}

bool GtkDesktop::showing_app() const {
  const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
  // Compares the origin of the address the view currently shows with the app origin; no view or no
  // address counts as not showing the app.
  return uri != nullptr && has_origin(uri, settings_.app_origin);
}

void GtkDesktop::open_in_browser(const std::string& uri) {
  // The system opener answers with an envelope; it is parsed without exceptions, and only an
  // explicit failure is logged.
  open_with_system(uri, [uri](const std::string& envelope) {
    const auto answer = nlohmann::json::parse(envelope, nullptr, false);
    if (!answer.is_object() || answer.value("ok", false)) return;
    std::cerr << "talvo: cannot open " << uri << ": " << answer.value("error", std::string()) << std::endl;
  });
}

bool GtkDesktop::apply_verdict(NavigationVerdict verdict, const char* uri) {
  if (verdict == NavigationVerdict::allow) return true;
  // Both refusing and opening in the browser keep the current page.
  if (verdict == NavigationVerdict::open_in_browser) open_in_browser(uri);
  return false;
}

void GtkDesktop::deliver(const nlohmann::json& batch) {
  // Host events are for the app's own document in the top frame, never for another origin.
  if (!showing_app()) return;
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // Invalid UTF-8 in event data is replaced rather than throwing during serialisation.
  const std::string text = batch.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  g_variant_dict_insert(&arguments, "events", "s", text.c_str());
  // The batch is passed as a named argument, not spliced into the script text, so its content
  // never becomes code; the dispatch runs only if the bridge object exists.
  webkit_web_view_call_async_javascript_function(
      view_, "window.__TALVO_HOST__ && window.__TALVO_HOST__.__dispatch(JSON.parse(events));", -1,
      g_variant_dict_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkDesktop::close_window() {
  if (window_ == nullptr) return;
  // After the pending replies have gone out.
  queue_.post([this] {
    if (window_ != nullptr) gtk_widget_destroy(window_);
  });
}

gboolean GtkDesktop::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto& desktop = *static_cast<GtkDesktop*>(self);
  // Asked twice, the user means it, whatever the listeners are still waiting for.
  if (!desktop.close_intercept_ || desktop.close_deadline_ != 0) return FALSE;
  desktop.queue_.emit(kCloseEvent, nullptr);
  // The page hears the request and has kCloseGraceSeconds (5) to answer before the timer destroys
  // the window itself.
  desktop.close_deadline_ = g_timeout_add_seconds(
      kCloseGraceSeconds,
      [](gpointer data) -> gboolean {
        auto& waiting = *static_cast<GtkDesktop*>(data);
        // Cleared before destroying, so on_destroy does not remove the source that is already
        // finishing.
        waiting.close_deadline_ = 0;
        if (waiting.window_ != nullptr) gtk_widget_destroy(waiting.window_);
        return G_SOURCE_REMOVE;
      },
      &desktop);
  return TRUE;
}

gboolean GtkDesktop::on_focus(GtkWidget*, GdkEventFocus* event, gpointer self) {
  // Focus in and focus out share this handler; the event's in flag tells the page which one
  // happened.
  static_cast<GtkDesktop*>(self)->queue_.emit(kFocusEvent, event->in != 0);
  return FALSE;
}

void GtkDesktop::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto& desktop = *static_cast<GtkDesktop*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) desktop.close_intercept_ = false;  // the new page has no listeners yet
  if (event != WEBKIT_LOAD_FINISHED || desktop.shown_) return;
  desktop.shown_ = true;
  // The window stays hidden until the first finished load, so it never shows a blank view.
  gtk_widget_show_all(desktop.window_);
  gtk_window_present(GTK_WINDOW(desktop.window_));
  // With exit_after_load, the main loop ends right after the first page is shown.
  if (desktop.settings_.exit_after_load) gtk_main_quit();
}

gboolean GtkDesktop::on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer self) {
  auto& desktop = *static_cast<GtkDesktop*>(self);
  // Refused by the window itself: already dealt with.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return TRUE;
  }
  // Judges the failed address as a main-frame navigation, to choose between WebKit's error page
  // and handing it to the browser.
  const auto verdict = decide_navigation(Frame::main, uri, desktop.settings_.app_origin, NavigationStage::navigation);
  if (verdict == NavigationVerdict::allow) {
    std::cerr << "talvo: loading " << uri << " failed: " << error->message << std::endl;
    return FALSE;  // WebKit's error page, in place of the app that could not load
  }
  // Another address that never answered: the app stays, and the browser may say what went wrong.
  desktop.apply_verdict(verdict, uri);
  return TRUE;
}

void GtkDesktop::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  auto& desktop = *static_cast<GtkDesktop*>(self);
  std::cerr << "talvo: the web process ended ("
            << (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "terminated")
            << ")" << std::endl;
  // Its listeners died with it: closing must work again, and the app comes back.
  desktop.close_intercept_ = false;
  // An end requested through the API is left alone, as is a window already destroyed.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || desktop.window_ == nullptr) return;
  // A crashed app page is reloaded in place; any other page gives way to the start URL.
  if (desktop.showing_app()) {
    webkit_web_view_reload(view);
  } else {
    webkit_web_view_load_uri(view, desktop.settings_.start_url.c_str());
  }
}

void GtkDesktop::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app::kProductName);
  unsigned major = 0, minor = 0, micro = 0;
  // Missing parts stay 0: a version of "1.4" gives 1, 4, 0.
  std::sscanf(app::kVersion, "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // WebDriver is handed the one existing view instead of a new one.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer desktop) -> WebKitWebView* {
                     return static_cast<GtkDesktop*>(desktop)->view_;
                   }),
                   self);
}

// True when the drag offers a URI list, the only form in which files are taken from a drag.
bool offers_uri_list(GdkDragContext* context) {
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  return g_list_find(gdk_drag_context_list_targets(context), uri_list) != nullptr;
}

void GtkDesktop::forget_drag() {
  // Resets the file list, the dropped flag and the held context together.
  drag_ = {};
  ++drag_generation_;
}

// WebKit fetches a drag's data while it moves over the view, so the file list normally arrives
// before the drop; a drop whose list is still on its way is kept until that list comes.
gboolean GtkDesktop::on_drag_drop(GtkWidget*, GdkDragContext* context, int, int, guint, gpointer self) {
  auto& desktop = *static_cast<GtkDesktop*>(self);
  Drag& drag = desktop.drag_;
  // The list for this very drag has already arrived: its paths go out now, unless none of its URIs
  // was a local file.
  if (drag.context.get() == context && drag.has_list) {
    nlohmann::json paths = std::move(drag.paths);
    desktop.forget_drag();
    if (!paths.empty()) desktop.queue_.emit(kFileDropEvent, std::move(paths));
  } else if (offers_uri_list(context)) {
    desktop.forget_drag();
    desktop.drag_.context = GObjectPtr<GdkDragContext>::ref(context);
    desktop.drag_.dropped = true;
  } else {
    desktop.forget_drag();  // text, a link, ...: not files
  }
  return FALSE;  // the web view handles the drop as well
}

void GtkDesktop::on_drag_data(GtkWidget*, GdkDragContext* context, int, int, GtkSelectionData* data, guint, guint,
                              gpointer self) {
  // Other targets carry text or links, not files.
  if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) return;
  auto& desktop = *static_cast<GtkDesktop*>(self);
  nlohmann::json paths = nlohmann::json::array();
  if (char** uris = gtk_selection_data_get_uris(data)) {
    for (char** uri = uris; *uri != nullptr; ++uri) {
      // g_filename_from_uri yields a path only for file URIs; anything else is skipped.
      if (char* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.push_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  Drag& drag = desktop.drag_;
  // This drag was dropped before its list came: the list goes out now.
  if (drag.context.get() == context && drag.dropped) {
    desktop.forget_drag();
    if (!paths.empty()) desktop.queue_.emit(kFileDropEvent, std::move(paths));
    return;
  }
  // Still dragging: the list is kept for the drop, and forget_drag first bumps the generation so
  // an earlier leave callback leaves it alone.
  desktop.forget_drag();
  desktop.drag_.context = GObjectPtr<GdkDragContext>::ref(context);
  desktop.drag_.paths = std::move(paths);
  desktop.drag_.has_list = true;
}

// GTK also says "leave" just before a drop, so the drag is forgotten only once this turn of the main
// loop is over and no drop came.
void GtkDesktop::on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self) {
  auto& desktop = *static_cast<GtkDesktop*>(self);
  // A drop or new data in the meantime bumps the generation; only when neither came and no drop is
  // waiting is the drag cleared.
  desktop.queue_.post([&desktop, generation = desktop.drag_generation_] {
    if (desktop.drag_generation_ == generation && !desktop.drag_.dropped) desktop.forget_drag();
  });
}

gboolean GtkDesktop::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) {
  auto& desktop = *static_cast<GtkDesktop*>(self);
  const std::string& app_origin = desktop.settings_.app_origin;
  const char* uri = nullptr;
  NavigationVerdict verdict = NavigationVerdict::allow;
  // Response decisions come after the server has answered and tell the main frame apart;
  // navigation and new-window decisions judge the request with the frame unknown.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const Frame frame = webkit_response_policy_decision_is_main_frame_main_resource(response) ? Frame::main : Frame::sub;
    verdict = decide_navigation(frame, uri != nullptr ? uri : "", app_origin, NavigationStage::response);
    // What the view cannot show it would save on its own: saving is the host commands' job.
    if (verdict == NavigationVerdict::allow && !webkit_response_policy_decision_is_mime_type_supported(response)) {
      verdict = NavigationVerdict::refuse;
    }
  } else {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const NavigationStage stage = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationStage::new_window
                                                                                        : NavigationStage::navigation;
    verdict = decide_navigation(Frame::unknown, uri != nullptr ? uri : "", app_origin, stage);
  }
  // Allowed addresses go to WebKit's default handling; everything else is ignored here, after
  // apply_verdict has handed it to the browser or not.
  if (desktop.apply_verdict(verdict, uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

bool GtkDesktop::create_window(const WindowSettings& settings, const WindowServices& services, std::string& diagnostic) {
  settings_ = settings;
  // Copied, so the references stay reachable after the caller's WindowServices object is gone.
  services_.emplace(services);

  // Local storage holds the user's tokens: these folders are the user's alone, also when they exist.
  const std::filesystem::path data_path = settings.web_data_dir / "data";
  const std::filesystem::path cache_path = settings.web_data_dir / "cache";
  // Each folder is created, or tightened if it already exists, through make_private_directory; the
  // first error stops window creation.
  for (const auto& folder : {settings.web_data_dir, data_path, cache_path}) {
    if (const std::error_code ec = make_private_directory(folder)) {
      diagnostic = "cannot create the web view's data folder " + folder.string() + ": " + ec.message();
      return false;
    }
  }
  const std::string data_dir = data_path.string();
  const std::string cache_dir = cache_path.string();
  // GObjectPtr adopts the new references; the view keeps its own reference to the context.
  GObjectPtr<WebKitWebsiteDataManager> data_manager(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                                               "base-cache-directory", cache_dir.c_str(), nullptr)));
  GObjectPtr<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager.get(), nullptr)));
  if (!context) {
    diagnostic = "cannot create the web context";
    return false;
  }

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  // Both schemes are marked secure and CORS-enabled, so the app's pages count as a secure context
  // and may fetch across them.
  for (const char* scheme : {app::kAssetScheme, app::kLocalFileScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  // `this` travels as user data without a destroy notify; each request is answered on the main
  // loop by the matching member.
  webkit_web_context_register_uri_scheme(
      context.get(), app::kAssetScheme,
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkDesktop*>(self)->answer_asset(request); }, this,
      nullptr);
  webkit_web_context_register_uri_scheme(
      context.get(), app::kLocalFileScheme,
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkDesktop*>(self)->answer_local_file(request); },
      this, nullptr);
  if (settings.automation) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The bridge script carries the app origin and this window's token, and talks through the two
  // channel names.
  const std::string script = bridge_script(settings.app_origin, token_, kInvokeHandler, kShellHandler);
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  const std::pair<const char*, GCallback> channels[] = {{kInvokeHandler, G_CALLBACK(on_script_message<false>)},
                                                        {kShellHandler, G_CALLBACK(on_script_message<true>)}};
  for (const auto& [handler, callback] : channels) {
    // The handler name becomes the signal's detail, so each channel reaches only its own callback.
    const std::string signal = std::string("script-message-with-reply-received::") + handler;
    g_signal_connect(content, signal.c_str(), callback, this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler, nullptr);
  }

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                                            content, "is-controlled-by-automation", settings.automation ? TRUE : FALSE,
                                            nullptr));
  // The view holds its own reference to the content manager by now.
  g_object_unref(content);
  if (view == nullptr) {
    diagnostic = "cannot create the web view";
    return false;
  }
  view_ = WEBKIT_WEB_VIEW(view);
  WebKitSettings* view_settings = webkit_web_view_get_settings(view_);
  // Any start URL outside the asset origin counts as development and gets the inspector.
  const bool development = settings.start_url.rfind(app::kAssetOrigin, 0) != 0;
  webkit_settings_set_enable_developer_extras(view_settings, development);
  // writeClipboardText is the page's only way to the clipboard.
  webkit_settings_set_javascript_can_access_clipboard(view_settings, FALSE);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window_ == nullptr) {
    diagnostic = "cannot create the window";
    return false;
  }
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, app::kWindowTitle);
  gtk_window_set_role(window, app::kWindowLabel);
  gtk_window_set_default_size(window, app::kInnerWidth, app::kInnerHeight);
  GdkGeometry hints{};
  hints.min_width = app::kMinInnerWidth;
  hints.min_height = app::kMinInnerHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_widget_set_size_request(view, app::kMinInnerWidth, app::kMinInnerHeight);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_focus_on_map(window, TRUE);
  // Wraps the static pixel table without copying it (RGBA, 8 bits per channel, rowstride size ×
  // 4), so no destroy function is given.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(kWindowIconPixels, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                             kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  gtk_container_add(GTK_CONTAINER(window_), view);

  // The shell window reaches back into this object to switch close interception, to close the
  // window and to show alerts.
  shell_ = std::make_unique<ShellWindow>(ShellWindow{window, services.folders, services.save_targets,
                                                     [this](bool enabled) { close_intercept_ = enabled; },
                                                     [this] { close_window(); },
                                                     [this](const shell::SendNotification& notification, CommandReply reply) {
                                                       show_alert(notification, std::move(reply));
                                                     }});
  // Page events from any thread are gathered by the main queue and handed to deliver in batches.
  queue_.set_delivery([this](const nlohmann::json& batch) { deliver(batch); });

  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), this);
  // window.close() from the page, or WebDriver closing its window.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<GtkDesktop*>(self)->close_window(); }),
                   this);
  // The main frame shows the app alone; a dropped file or a link elsewhere never replaces it.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // There is no second window.
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);

  // Realised but not shown: it appears once the interface has loaded.
  gtk_widget_realize(window_);
  // Loading starts at once; on_load_changed shows the window when the first page has finished.
  webkit_web_view_load_uri(view_, settings.start_url.c_str());
  return true;
}

}  // namespace

std::unique_ptr<Desktop> Desktop::open(int& argc, char**& argv, std::string& diagnostic) {
  // The window's application id (Wayland) and WM_CLASS (X11) name the desktop entry, so that docks
  // group the window with its launcher.
  g_set_prgname(app::kIdentifier);
  g_set_application_name(app::kProductName);
  // gtk_init_check may consume toolkit options from argc and argv; failing, the diagnostic names
  // the X11 display setting.
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    diagnostic = std::string("cannot open display: ") + (display != nullptr ? display : "(DISPLAY is not set)");
    return nullptr;
  }
  // Set after initialisation, so the window's class matches the identifier already given as the
  // program name.
  gdk_set_program_class(app::kIdentifier);
  return std::make_unique<GtkDesktop>();
}

}  // namespace talvo::platform
