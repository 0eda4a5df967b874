// The start-up reference: the plainest WebKitGTK window that loads the same bundle from the same
// scheme (no bridge, commands, scope or window settings), quitting at the first load-finished.
// usage: talvo_bench_bare_window DATA_DIR
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "app/description.hpp"
#include "assets/embedded_table.hpp"
#include "assets/media_type.hpp"

namespace {

// Looks the path up in the embedded table, mapping an empty path or "/" to /index.html and
// retrying with /index.html when the path is not found; the second lookup's result is dereferenced
// without a check.
void answer(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  auto bytes = talvo::lookup_asset(talvo::bundle_assets(), path);
  if (!bytes) {
    path = "/index.html";
    bytes = talvo::lookup_asset(talvo::bundle_assets(), path);
  }
  // The bytes move to the heap so the GBytes can own them; its free function deletes the vector
  // when the last reference is dropped, which can be after this function returns.
  auto* owned = new std::vector<std::uint8_t>(std::move(*bytes));
  GBytes* data = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(owned->size()));
  // The media type is chosen from both the path and the content bytes.
  webkit_uri_scheme_response_set_content_type(response, std::string(talvo::choose_media_type(path, *owned)).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The local references are dropped once the request has the response; the stream and bytes stay
  // alive through the response's own references.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // With no argument, data and cache go under /tmp/talvo-bare-window.
  const std::string base = argc > 1 ? argv[1] : "/tmp/talvo-bare-window";
  // A data manager of its own keeps this window's storage and cache under the given directory
  // rather than the default ones.
  WebKitWebsiteDataManager* manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", (base + "/data").c_str(), "base-cache-directory",
      (base + "/cache").c_str(), nullptr));
  WebKitWebContext* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, nullptr));
  // The scheme is marked secure before it is registered, so pages loaded from it are treated as a
  // secure context.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        talvo::app::kAssetScheme);
  webkit_web_context_register_uri_scheme(context, talvo::app::kAssetScheme, answer, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), talvo::app::kInnerWidth, talvo::app::kInnerHeight);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Quits at the first finished load, so the process runs from start-up to the first page loaded;
  // the unary plus turns the capture-less lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) gtk_main_quit();
                   }),
                   nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), talvo::app::kStartUrl);
  gtk_main();
  return 0;
}
