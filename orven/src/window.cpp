// A top-level GTK window with one web view, made from its window record.
#include <cmath>
#include <string>

#include "internal.hpp"
#include "orven/runtime.hpp"

namespace orven {
namespace {

int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

std::string page_address(const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  return std::string(kAppOrigin) + "/" + (url.empty() || url[0] != '/' ? url : url.substr(1));
}

void apply_size_limits(GtkWindow* window, const WindowConfig& config) {
  GdkGeometry geometry{};
  int hints = 0;
  if (config.min_width || config.min_height) {
    geometry.min_width = pixels(config.min_width.value_or(0));
    geometry.min_height = pixels(config.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (config.max_width || config.max_height) {
    geometry.max_width = config.max_width ? pixels(*config.max_width) : G_MAXINT;
    geometry.max_height = config.max_height ? pixels(*config.max_height) : G_MAXINT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

// What the window manager may offer for the window; only narrowed when
// maximising or minimising is turned off, since GTK covers the rest.
void apply_window_functions(GtkWindow* window, const WindowConfig& config) {
  if (config.maximizable && config.minimizable) return;
  int functions = GDK_FUNC_MOVE;
  if (config.resizable) functions |= GDK_FUNC_RESIZE;
  if (config.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (config.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (config.closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(GTK_WIDGET(window)), static_cast<GdkWMFunction>(functions));
}

void make_transparent(GtkWindow* window, WebKitWebView* view) {
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(window)))) {
    gtk_widget_set_visual(GTK_WIDGET(window), visual);
  }
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
}

// The window shows only the application's own pages: every navigation to
// another address, every new window, and every response the view cannot
// show (which would be downloaded) is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (is_app_address(uri ? uri : "")) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A failed load of the top document shows no error page (which would keep
// the failed page's address): the document that was there stays.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) { return TRUE; }

// The page's own printing is refused as the print command is: handling the
// request opens no print dialog, and window.print() returns at once.
gboolean on_print(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

// The page's fullscreen API is turned off in the settings; a request that
// still reaches the view leaves the window as it is.
gboolean on_enter_fullscreen(WebKitWebView*, gpointer) { return TRUE; }

// Network work the engine starts by itself, ahead of any request the
// filter or the navigation policy sees: a link click connects to its target
// (looking its name up first) while the navigation is still being decided.
// Nothing the window shows comes from the network, so none of it may start.
constexpr const char* kSpeculativeFeatures[] = {"LinkPreconnect"};

void turn_off_speculative_network(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (const char* name : kSpeculativeFeatures) {
    bool found = false;
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      if (g_strcmp0(webkit_feature_get_identifier(feature), name)) continue;
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
      found = true;
    }
    if (!found) {
      webkit_feature_list_unref(features);
      fatal(std::string("the web view has no setting for the feature ") + name, ORVEN_HERE);
    }
  }
  webkit_feature_list_unref(features);
}

// Drops onto the view. The engine runs a dropped javascript: link in the
// page without asking for a navigation decision, and takes dropped text and
// markup in, so only files pass: a drag must offer a URI list, and every
// piece of its data must name local regular files (the URI list and a URL
// by their file: addresses, text by those or by absolute paths, as file
// managers offer it). Anything else that has a path, such as a named pipe,
// would block the web process in opening it. A drag with any other piece
// is refused whole: that piece never reaches the engine, whose own
// handlers run after these.
constexpr const char* kRefusedDrop = "orven-refused-drop";

bool refused(GdkDragContext* context) { return g_object_get_data(G_OBJECT(context), kRefusedDrop) != nullptr; }

void refuse(GdkDragContext* context) { g_object_set_data(G_OBJECT(context), kRefusedDrop, GINT_TO_POINTER(1)); }

bool regular_file(const char* path) { return g_file_test(path, G_FILE_TEST_IS_REGULAR); }

bool local_file(const char* uri) {
  gchar* host = nullptr;
  gchar* path = g_filename_from_uri(uri, &host, nullptr);
  const bool local = path && (!host || !g_ascii_strcasecmp(host, "localhost")) && regular_file(path);
  g_free(path);
  g_free(host);
  return local;
}

// Whether the lines of a text name local regular files only, and at least one;
// absolute paths count where they are allowed. A NUL would hide the rest of
// the text from this check but not from the engine.
bool names_files(const std::string& text, bool paths) {
  if (text.find('\0') != std::string::npos) return false;
  gchar** lines = g_strsplit(text.c_str(), "\n", -1);
  int files = 0;
  bool only = true;
  for (gchar** line = lines; *line && only; ++line) {
    g_strstrip(*line);
    if (**line == '\0' || (!paths && **line == '#')) continue;
    only = local_file(*line) || (paths && g_path_is_absolute(*line) && regular_file(*line));
    ++files;
  }
  g_strfreev(lines);
  return only && files > 0;
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!g_list_find(gdk_drag_context_list_targets(context), gdk_atom_intern_static_string("text/uri-list"))) {
    refuse(context);
  }
  if (!refused(context)) return FALSE;
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!refused(context)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer) {
  bool pass = !refused(context);
  if (pass) {
    GdkAtom target = gtk_selection_data_get_target(data);
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    const std::string text = bytes && length > 0 ? std::string(reinterpret_cast<const char*>(bytes), length) : "";
    if (target == gdk_atom_intern_static_string("text/uri-list")) {
      pass = names_files(text, false);
    } else if (target == gdk_atom_intern_static_string("_NETSCAPE_URL")) {
      pass = names_files(text.substr(0, text.find('\n')), false);
    } else if (gtk_targets_include_text(&target, 1)) {
      gchar* utf8 = reinterpret_cast<gchar*>(gtk_selection_data_get_text(data));
      pass = utf8 && names_files(utf8, true);
      g_free(utf8);
    } else {
      pass = false;
    }
  }
  if (pass) return;
  refuse(context);
  g_signal_stop_emission_by_name(view, "drag-data-received");
}

// The engine's own context menu keeps only what edits the text under the
// pointer: copying a selection, and in a field cutting, pasting, deleting,
// selecting all, an emoji, the input methods and Unicode control
// characters, and the spelling checker's replacements. Everything that
// navigates, reloads, opens, saves, downloads, copies an address or
// inspects goes, and so does learning a word, which writes the personal
// dictionary. With nothing left, no menu shows.
bool edits(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR: return true;
    default: return false;
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  // Separators stay only between kept items.
  bool separated = false, kept_any = false;
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    if (webkit_context_menu_item_is_separator(item)) {
      separated = kept_any;
    } else if (edits(webkit_context_menu_item_get_stock_action(item))) {
      if (separated) {
        webkit_context_menu_insert(menu, webkit_context_menu_item_new_separator(), static_cast<gint>(i++));
        separated = false;
      }
      kept_any = true;
      ++i;
      continue;
    }
    webkit_context_menu_remove(menu, item);
  }
  return webkit_context_menu_get_n_items(menu) == 0;
}

// Nothing is saved: a download, from the page or the engine, is cancelled
// as it starts (one the engine starts itself may have sent its request by
// then), and a response the view would not show (which the engine would
// save instead) is refused.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

void cancel_downloads(WebKitWebContext* web_context) {
  if (g_signal_handler_find(web_context, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                            reinterpret_cast<gpointer>(on_download_started), nullptr)) {
    return;
  }
  g_signal_connect(web_context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

WebKitWebView* create_web_view(App::State& state, const WindowConfig& config, WindowEntry& entry) {
  WebKitWebContext* web_context = state.web_context;
  if (config.incognito) {
    if (!state.ephemeral_context) state.ephemeral_context = make_web_context(state, true);
    web_context = state.ephemeral_context;
  }
  cancel_downloads(web_context);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, !config.javascript_disabled);
  // Painting without the accelerated compositor holds about half the memory
  // of the web view's process tree and starts and scrolls as fast.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_fullscreen(settings, FALSE);
  // A document kept in the page cache would come back on going back or
  // forward without its bridge starting again, after another document's
  // bridge has taken the window's events: such moves load the page anew.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  turn_off_speculative_network(settings);
  WebKitUserContentManager* content = webkit_user_content_manager_new();

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  entry.view = view;
  install_bridge(content, state, entry);
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
  g_signal_connect(view, "enter-fullscreen", G_CALLBACK(on_enter_fullscreen), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  if (config.drag_drop) {
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), nullptr);
  } else {
    gtk_drag_dest_unset(GTK_WIDGET(view));
  }
  return view;
}

struct Closing {
  App::State* state;
  WindowEntry* entry;
};

void on_destroy(GtkWidget*, gpointer data) {
  auto& closing = *static_cast<Closing*>(data);
  App::State& state = *closing.state;
  drop_document(state, *closing.entry);
  closing.entry->window = nullptr;
  closing.entry->view = nullptr;
  if (--state.open_windows == 0) gtk_main_quit();
}

}  // namespace

void create_window(App::State& state, const WindowConfig& config) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, pixels(config.width), pixels(config.height));
  apply_size_limits(window, config);
  if (config.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (config.x && config.y) {
    gtk_window_move(window, pixels(*config.x), pixels(*config.y));
  }
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_focus_on_map(window, config.focus);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  if (config.visible_on_all_workspaces) gtk_window_stick(window);
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);

  state.windows.push_back(std::make_unique<WindowEntry>(config.label, &config));
  WindowEntry& entry = *state.windows.back();
  entry.window = window;
  WebKitWebView* view = create_web_view(state, config, entry);
  if (config.transparent) make_transparent(window, view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  ++state.open_windows;
  g_signal_connect_data(
      window, "destroy", G_CALLBACK(on_destroy), new Closing{&state, &entry},
      [](gpointer data, GClosure*) { delete static_cast<Closing*>(data); }, GConnectFlags(0));

  gtk_widget_realize(GTK_WIDGET(window));
  apply_window_functions(window, config);
  webkit_web_view_load_uri(view, page_address(config.url).c_str());
  gtk_widget_show(GTK_WIDGET(view));
  if (config.visible) {
    if (config.focus) {
      gtk_window_present(window);
    } else {
      gtk_widget_show(GTK_WIDGET(window));
    }
  }
}

}  // namespace orven
