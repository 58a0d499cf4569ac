// A GTK module that drives the laboratory inside the real executable.
//
// Loaded through GTK_MODULES into build/virelka, it waits for the window's
// web view to finish loading the application page, then connects to the
// Unix socket named by VIRELKA_DRIVER_SOCKET and serves a session there:
// each line it reads is a JSON string holding the body of an async function,
// which it runs in the page's main world, and each outcome goes back as one
// line of JSON:
//   {"value": <what the body returned>, "alerts": [...], ...}   or
//   {"error": "<message>", "alerts": [...], ...}
// The process ends when the socket closes. A line holding a JSON object
// instead is answered at once by the host, without the page (which does not
// answer while a menu of the view is open), as a body returning nothing;
// {"sync": true} has the host first wait until the X server has handled
// all it asked of it, and handle every event that came before, so that a
// key the server has taken by then has reached the window if it is to;
// {"download": "<address>"} has the view download that address first
// (webkit_web_view_download_uri), as the engine's own downloads start; each
// such download is listed ("downloads") once it has ended, as "cancelled
// <address>", "failed <address>: <message>" or "finished <address>".
//
// Alert/confirm/prompt dialogs are closed at once and their messages
// collected, and a file chooser opened by the page is answered with the
// files listed, one path per line, in the file named by VIRELKA_DRIVER_FILES
// (or cancelled when there is none); with VIRELKA_DRIVER_REAL_CHOOSER set,
// the request is only counted and GTK's own file chooser dialog opens.
// Each outcome also tells how many file chooser requests the page made
// ("fileChoosers") and the longest the main loop went without running a
// 10 ms timeout ("mainLoopLongestMs"), both since the page loaded, with
// every such wait over 50 ms since the previous outcome as the wall-clock
// time it ended at and its length, both in milliseconds ("mainLoopStalls"),
// and the host's visible GTK
// windows as "<type> <title>" ("toplevels"), how many times the view was
// asked for its context menu ("contextMenus"; a menu the window lets show is
// open by the time the count is written) and the labels of the items of
// each visible popup menu ("menus"), read as the outcome is written. The
// navigations of the page's view since it loaded are listed in order
// ("navigations") as "asked <address>" when a navigation's policy is decided
// (the window's handler has decided it by the time the list is written),
// "committed <address>" when a document commits and "failed <address>" when
// a load fails. "keys" lists the names of the keys pressed in the page's
// window since the previous outcome (as GTK names them, "Tab", "F4",
// "Alt_L"), each as the window gets it, before the view does (one the page
// leaves unhandled comes back to the window and is listed again); a key the
// window manager takes is not among them. So an outcome's size does not grow
// with the keys typed and the time the window has run. "closeRequests" counts the window manager's requests to
// close the page's window that reached the host (GTK's delete-event on it,
// seen before any handler of the host's), and "windowClosed" tells whether
// that window has been destroyed since.
#include <gio/gunixsocketaddress.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string files_path;
std::string socket_path;
bool real_chooser = false;
std::vector<std::string> alerts;
int file_choosers = 0;
gint64 last_tick = 0, longest_gap = 0;
std::string stalls;
std::vector<std::string> navigations;
int context_menus = 0;
std::vector<std::string> downloads;
std::vector<std::string> keys;
int close_requests = 0;
bool window_closed = false;
GtkWidget* main_window = nullptr;
bool started = false;
WebKitWebView* page = nullptr;
GSocketConnection* session = nullptr;
GDataInputStream* session_in = nullptr;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The one context the driver reads and writes JSON with, for its whole
// session.
JSCContext* json_context() {
  static JSCContext* context = jsc_context_new();
  return context;
}

std::string json_string(const std::string& text) {
  JSCValue* value = jsc_value_new_string(json_context(), text.c_str());
  gchar* json = jsc_value_to_json(value, 0);
  std::string out = json ? json : "\"\"";
  g_free(json);
  g_object_unref(value);
  return out;
}

std::string json_list(const std::vector<std::string>& texts) {
  std::string list;
  for (const auto& text : texts) {
    if (!list.empty()) list += ',';
    list += json_string(text);
  }
  return "[" + list + "]";
}

// The host's visible top-level windows: a dialog the host opened shows here
// as soon as it is shown, whatever the window manager has done with it yet.
std::string toplevels() {
  std::vector<std::string> list;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (!gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
    const gchar* title = gtk_window_get_title(GTK_WINDOW(w->data));
    list.push_back(std::string(G_OBJECT_TYPE_NAME(w->data)) + " " + (title ? title : ""));
  }
  g_list_free(windows);
  return json_list(list);
}

// The items of each visible popup menu, as lists of labels without their
// mnemonic marks; separators are left out.
std::string menus() {
  std::string list;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
    if (!gtk_widget_get_visible(GTK_WIDGET(w->data)) || !GTK_IS_MENU(child)) continue;
    std::string items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* c = children; c; c = c->next) {
      if (!GTK_IS_MENU_ITEM(c->data) || GTK_IS_SEPARATOR_MENU_ITEM(c->data)) continue;
      if (!gtk_widget_get_visible(GTK_WIDGET(c->data))) continue;
      const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
      std::string text;
      for (const gchar* p = label ? label : ""; *p; ++p) {
        if (*p == '_' && p[1]) ++p;
        text += *p;
      }
      if (!items.empty()) items += ',';
      items += json_string(text);
    }
    g_list_free(children);
    if (!list.empty()) list += ',';
    list += "[" + items + "]";
  }
  g_list_free(windows);
  return "[" + list + "]";
}

std::string outcome(const std::string& field, const std::string& json) {
  std::string doc = "{\"" + field + "\":" + json + ",\"alerts\":" + json_list(alerts);
  doc += ",\"fileChoosers\":" + std::to_string(file_choosers);
  doc += ",\"mainLoopLongestMs\":" + std::to_string(longest_gap / 1000);
  doc += ",\"mainLoopStalls\":[" + stalls + "]";
  stalls.clear();
  doc += ",\"navigations\":" + json_list(navigations);
  doc += ",\"contextMenus\":" + std::to_string(context_menus);
  doc += ",\"downloads\":" + json_list(downloads);
  doc += ",\"keys\":" + json_list(keys);
  keys.clear();
  doc += ",\"closeRequests\":" + std::to_string(close_requests);
  doc += std::string(",\"windowClosed\":") + (window_closed ? "true" : "false");
  return doc + ",\"toplevels\":" + toplevels() + ",\"menus\":" + menus() + "}\n";
}

// The body's outcome as {field, json}: "value" with its JSON, or "error".
std::pair<std::string, std::string> finished_body(GObject* view, GAsyncResult* result) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::string message = json_string(error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return {"error", message};
  }
  std::string json = "null";
  if (!jsc_value_is_undefined(value)) {
    gchar* text = jsc_value_to_json(value, 0);
    if (text) json = text;
    g_free(text);
  }
  g_object_unref(value);
  return {"value", json};
}

void read_request();

std::string download_address(WebKitDownload* download) {
  return webkit_uri_request_get_uri(webkit_download_get_request(download));
}

void on_download_failed(WebKitDownload* download, GError* error, gpointer) {
  g_object_set_data(G_OBJECT(download), "virelka-failed", GINT_TO_POINTER(1));
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    downloads.push_back("cancelled " + download_address(download));
  } else {
    downloads.push_back("failed " + download_address(download) + ": " + error->message);
  }
}

// Comes last, after a failure too.
void on_download_finished(WebKitDownload* download, gpointer) {
  if (!g_object_get_data(G_OBJECT(download), "virelka-failed"))
    downloads.push_back("finished " + download_address(download));
  g_object_unref(download);
}

void answer(const std::string& doc) {
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(session));
  if (!g_output_stream_write_all(out, doc.data(), doc.size(), nullptr, nullptr, nullptr)) _exit(1);
  read_request();
}

void on_session_done(GObject* view, GAsyncResult* result, gpointer) {
  const auto [field, json] = finished_body(view, result);
  answer(outcome(field, json));
}

void on_request(GObject*, GAsyncResult* result, gpointer) {
  gsize size = 0;
  gchar* line = g_data_input_stream_read_line_finish_utf8(session_in, result, &size, nullptr);
  if (!line) _exit(0);  // the session closed
  JSCValue* body = jsc_value_new_from_json(json_context(), line);
  g_free(line);
  if (body && jsc_value_is_object(body)) {
    if (jsc_value_object_has_property(body, "download")) {
      JSCValue* address = jsc_value_object_get_property(body, "download");
      gchar* uri = jsc_value_to_string(address);
      WebKitDownload* download = webkit_web_view_download_uri(page, uri);
      g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
      g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
      g_free(uri);
      g_object_unref(address);
    }
    const bool sync = jsc_value_object_has_property(body, "sync");
    g_object_unref(body);
    if (!sync) {
      answer(outcome("value", "null"));
      return;
    }
    // The events the server sent before its answer are queued by now, and
    // handled before anything of a lower priority runs.
    gdk_display_sync(gdk_display_get_default());
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer) {
          answer(outcome("value", "null"));
          return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
    return;
  }
  if (!body || !jsc_value_is_string(body)) _exit(1);
  gchar* text = jsc_value_to_string(body);
  g_object_unref(body);
  webkit_web_view_call_async_javascript_function(page, text, -1, nullptr, nullptr, nullptr, nullptr, on_session_done,
                                                 nullptr);
  g_free(text);
}

void read_request() {
  g_data_input_stream_read_line_async(session_in, G_PRIORITY_DEFAULT, nullptr, on_request, nullptr);
}

void start_session() {
  GSocketClient* client = g_socket_client_new();
  GSocketAddress* address = g_unix_socket_address_new(socket_path.c_str());
  session = g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
  g_object_unref(address);
  g_object_unref(client);
  if (!session) _exit(1);
  session_in = g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(session)));
  read_request();
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  alerts.emplace_back(webkit_script_dialog_get_message(dialog));
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  }
  return TRUE;  // handled: no dialog is shown
}

gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
  ++file_choosers;
  if (real_chooser) return FALSE;  // the view's own handler opens the dialog
  std::vector<std::string> paths;
  if (!files_path.empty()) {
    std::istringstream lines(read_file(files_path));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) paths.push_back(line);
  }
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
  }
  std::vector<const gchar*> names;
  for (const auto& p : paths) names.push_back(p.c_str());
  names.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, names.data());
  return TRUE;
}

gboolean on_tick(gpointer) {
  const gint64 now = g_get_monotonic_time();
  if (now - last_tick > longest_gap) longest_gap = now - last_tick;
  if (now - last_tick > 50000) {
    if (!stalls.empty()) stalls += ',';
    stalls += '[' + std::to_string(g_get_real_time() / 1000) + ',' + std::to_string((now - last_tick) / 1000) + ']';
  }
  last_tick = now;
  return G_SOURCE_CONTINUE;
}

// Emission hooks run before the window's own handlers: a navigation's
// policy is decided by the time the main loop runs again.
gboolean on_decide_policy(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  if (g_value_get_object(&params[0]) != page) return TRUE;
  if (g_value_get_enum(&params[2]) != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return TRUE;
  auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&params[1]));
  WebKitURIRequest* request =
      webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(decision));
  navigations.push_back(std::string("asked ") + webkit_uri_request_get_uri(request));
  return TRUE;
}

gboolean on_context_menu(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  if (g_value_get_object(&params[0]) == page) ++context_menus;
  return TRUE;
}

gboolean on_delete_event(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  if (main_window && g_value_get_object(&params[0]) == main_window) ++close_requests;
  return TRUE;
}

gboolean on_key_press(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  if (!main_window || g_value_get_object(&params[0]) != main_window) return TRUE;
  const auto* event = static_cast<const GdkEventKey*>(g_value_get_boxed(&params[1]));
  const gchar* name = gdk_keyval_name(event->keyval);
  keys.emplace_back(name ? name : "");
  return TRUE;
}

void on_main_window_destroyed(GtkWidget*, gpointer) {
  window_closed = true;
  main_window = nullptr;
}

gboolean on_load_failed(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  if (g_value_get_object(&params[0]) == page)
    navigations.push_back(std::string("failed ") + g_value_get_string(&params[2]));
  return TRUE;
}

gboolean on_load_changed(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&params[0]));
  if (view == page && g_value_get_enum(&params[1]) == WEBKIT_LOAD_COMMITTED) {
    const gchar* uri = webkit_web_view_get_uri(view);
    navigations.push_back(std::string("committed ") + (uri ? uri : ""));
  }
  if (started || g_value_get_enum(&params[1]) != WEBKIT_LOAD_FINISHED) return TRUE;
  const gchar* uri = webkit_web_view_get_uri(view);
  if (!uri || !g_str_has_prefix(uri, "orven://")) return TRUE;
  started = true;
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), nullptr);
  page = view;
  main_window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  g_signal_connect(main_window, "destroy", G_CALLBACK(on_main_window_destroyed), nullptr);
  g_signal_add_emission_hook(g_signal_lookup("delete-event", GTK_TYPE_WIDGET), 0, on_delete_event, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("key-press-event", GTK_TYPE_WIDGET), 0, on_key_press, nullptr, nullptr);
  last_tick = g_get_monotonic_time();
  g_timeout_add(10, on_tick, nullptr);
  start_session();
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  const char* socket = std::getenv("VIRELKA_DRIVER_SOCKET");
  if (!socket) return;
  socket_path = socket;
  if (const char* files = std::getenv("VIRELKA_DRIVER_FILES")) files_path = files;
  real_chooser = std::getenv("VIRELKA_DRIVER_REAL_CHOOSER") != nullptr;
  g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));  // registers its signals
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, on_load_changed, nullptr,
                             nullptr);
  g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, on_decide_policy, nullptr,
                             nullptr);
  g_signal_add_emission_hook(g_signal_lookup("load-failed", WEBKIT_TYPE_WEB_VIEW), 0, on_load_failed, nullptr, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), 0, on_context_menu, nullptr,
                             nullptr);
}
