// The permitted commands that GTK can answer. Commands without a meaning
// here (tray icons, menus, pictures, handles, the developer tools, the
// mobile platforms' names) answer "unsupported".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal.hpp"

namespace orven {
namespace {

// application.readLayerVersion answers this as a JSON text.
constexpr const char* kLayerVersion = "1.0.0";

// Wraps the bytes in quotes and escapes only what JSON requires. Bytes of 0x20 and above,
// non-ASCII UTF-8 included, are copied unchanged.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string json_bool(bool value) { return value ? "true" : "false"; }
// Builds a two-member object from two names and whole numbers, e.g. "x", 3, "y", 4 gives
// {"x":3,"y":4}.
std::string json_pair(const char* a, long x, const char* b, long y) {
  return std::string("{\"") + a + "\":" + std::to_string(x) + ",\"" + b + "\":" + std::to_string(y) + "}";
}
// The items must already be JSON and are joined as they are, without escaping. An empty vector
// gives [].
std::string json_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out + "]";
}

// Every handler answers through these three. A success carries JSON text for the page, and a
// failure carries a plain message.
Answer value(std::string json) { return {true, std::move(json)}; }
Answer error(std::string text) { return {false, std::move(text)}; }
Answer unsupported() { return error("unsupported"); }

// A text argument that cannot be kept whole: the command is refused.
struct RefusedText {
  // Thrown from argument readers deep inside a handler. run_command and send_event catch it and
  // turn it into a refusal that names the command.
  std::string text;
};

// A text argument; nothing when it is missing or not a text.
std::optional<std::string> text_arg(JSCValue* args, const char* name) {
  // The property comes back as a new reference, which is released before returning. This happens
  // even when the value is not a text.
  JSCValue* v = jsc_value_object_get_property(args, name);
  std::optional<std::string> out;
  std::optional<std::string> problem;
  // A missing or non-text argument just gives nothing. Only a text that whole_text cannot keep
  // whole aborts the command.
  if (jsc_value_is_string(v)) problem = whole_text(v, out.emplace());
  g_object_unref(v);
  if (problem) throw RefusedText{std::string(name) + " " + *problem};
  return out;
}

// A missing or non-number argument gives nothing. Numbers are kept as doubles, so callers must
// round or compare them themselves.
std::optional<double> number_arg(JSCValue* args, const char* name) {
  JSCValue* v = jsc_value_object_get_property(args, name);
  std::optional<double> out;
  if (jsc_value_is_number(v)) out = jsc_value_to_double(v);
  g_object_unref(v);
  return out;
}

// Gives nothing when the argument is not an array, or when any element is not a text. Only a text
// that cannot be kept whole throws.
std::optional<std::vector<std::string>> texts_arg(JSCValue* args, const char* name) {
  JSCValue* list = jsc_value_object_get_property(args, name);
  std::optional<std::vector<std::string>> out;
  if (jsc_value_is_array(list)) {
    out.emplace();
    JSCValue* length = jsc_value_object_get_property(list, "length");
    // The element count is taken from the array's length property as a 32-bit integer.
    const int n = jsc_value_to_int32(length);
    g_object_unref(length);
    // The loop stops at the first non-text element. That element reset out, so the answer is
    // nothing rather than a partial list.
    for (int i = 0; i < n && out; ++i) {
      JSCValue* item = jsc_value_object_get_property_at_index(list, i);
      std::optional<std::string> problem;
      if (jsc_value_is_string(item)) {
        problem = whole_text(item, out->emplace_back());
      } else {
        out.reset();
      }
      g_object_unref(item);
      if (problem) {
        // The array is released before throwing; the unwind skips the release at the end.
        g_object_unref(list);
        throw RefusedText{std::string(name) + " " + *problem};
      }
    }
  }
  g_object_unref(list);
  return out;
}

// Positions and sizes are answered in physical pixels.
int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

// A missing monitor answers null. GDK gives the geometry in logical pixels, and it is multiplied
// by the monitor's own scale factor. A monitor at x 1920 with scale 2 is answered at x 3840.
std::string monitor_json(GdkMonitor* monitor) {
  if (!monitor) return "null";
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return "{\"name\":" + (model ? json_string(model) : std::string("null")) +
         ",\"position\":" + json_pair("x", area.x * scale, "y", area.y * scale) +
         ",\"size\":" + json_pair("width", area.width * scale, "height", area.height * scale) +
         ",\"scaleFactor\":" + std::to_string(scale) + "}";
}

// Before the window is realised there is no GdkWindow, so every state flag reads as false.
bool has_state(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk && (gdk_window_get_state(gdk) & flag) != 0;
}

// Answers the window plug-in's commands for the calling page's window. Positions and sizes are
// multiplied by that window's scale factor. Commands not matched here answer "unsupported",
// including ones in the standard set such as readActivityName.
Answer window_command(App::State& state, WindowEntry& w, std::string_view c, JSCValue* args) {
  GtkWindow* win = w.window;
  if (!win) return error("the window is closed");
  const int scale = scale_of(win);
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(win));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(win));

  // Lists the labels of every entry whose window is still open, in the order of state.windows.
  if (c == "list") {
    std::vector<std::string> labels;
    for (const auto& entry : state.windows) {
      if (entry->window) labels.push_back(json_string(entry->label));
    }
    return value(json_list(labels));
  }
  if (c == "readTitle") return value(json_string(gtk_window_get_title(win) ? gtk_window_get_title(win) : ""));
  // The inner size is the web view's allocation, not the window's.
  if (c == "readInnerSize") {
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(w.view), &a);
    return value(json_pair("width", a.width * scale, "height", a.height * scale));
  }
  // The frame extents include the decorations. They read as zero until the window has a GdkWindow.
  if (c == "readOuterSize" || c == "readOuterPosition") {
    GdkRectangle frame{};
    if (gdk) gdk_window_get_frame_extents(gdk, &frame);
    return value(c == "readOuterSize" ? json_pair("width", frame.width * scale, "height", frame.height * scale)
                                      : json_pair("x", frame.x * scale, "y", frame.y * scale));
  }
  if (c == "readInnerPosition") {
    int x = 0, y = 0;
    if (gdk) gdk_window_get_origin(gdk, &x, &y);
    return value(json_pair("x", x * scale, "y", y * scale));
  }
  if (c == "readAlwaysOnTop") return value(json_bool(has_state(win, GDK_WINDOW_STATE_ABOVE)));
  if (c == "readClosable") return value(json_bool(gtk_window_get_deletable(win)));
  if (c == "readDecorated") return value(json_bool(gtk_window_get_decorated(win)));
  if (c == "readEnabled") return value(json_bool(gtk_widget_is_sensitive(GTK_WIDGET(win))));
  if (c == "readFocused") return value(json_bool(gtk_window_is_active(win)));
  if (c == "readFullscreen") return value(json_bool(has_state(win, GDK_WINDOW_STATE_FULLSCREEN)));
  // Maximizing is only offered when the configuration allows it and the window is resizable.
  if (c == "readMaximizable") return value(json_bool(w.config->maximizable && gtk_window_get_resizable(win)));
  if (c == "readMaximized") return value(json_bool(gtk_window_is_maximized(win)));
  if (c == "readMinimizable") return value(json_bool(w.config->minimizable));
  if (c == "readMinimized") return value(json_bool(has_state(win, GDK_WINDOW_STATE_ICONIFIED)));
  if (c == "readResizable") return value(json_bool(gtk_window_get_resizable(win)));
  if (c == "readVisible") return value(json_bool(gtk_widget_is_visible(GTK_WIDGET(win))));
  if (c == "readScaleFactor") return value(std::to_string(scale));
  if (c == "listMonitors") {
    std::vector<std::string> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    }
    return value(json_list(monitors));
  }
  if (c == "readCurrentMonitor")
    return value(monitor_json(gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr));
  if (c == "readPrimaryMonitor") return value(monitor_json(gdk_display_get_primary_monitor(display)));
  // The point arrives in physical pixels and is turned back into logical ones with this window's
  // scale. For example, x 1001 with scale 2 gives 500.5, which lround makes 501.
  if (c == "readMonitorAtPoint") {
    auto x = number_arg(args, "x"), y = number_arg(args, "y");
    if (!x || !y) return error("readMonitorAtPoint needs the numbers x and y");
    return value(monitor_json(gdk_display_get_monitor_at_point(display, static_cast<int>(std::lround(*x / scale)),
                                                               static_cast<int>(std::lround(*y / scale)))));
  }
  // The seat's pointer position is scaled like every other position here. Without a pointer, the
  // answer is 0, 0.
  if (c == "readCursorPosition") {
    int x = 0, y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    return value(json_pair("x", x * scale, "y", y * scale));
  }
  // Reads the screen's prefer-dark setting, not the theme actually drawn, and answers "dark" or
  // "light".
  if (c == "readTheme") {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_for_screen(gtk_widget_get_screen(GTK_WIDGET(win))),
                 "gtk-application-prefer-dark-theme", &dark, nullptr);
    return value(json_string(dark ? "dark" : "light"));
  }
  // The request is only started here. The answer is null whether or not the window manager grants
  // it.
  if (c == "toggleMaximized") {
    if (gtk_window_is_maximized(win)) {
      gtk_window_unmaximize(win);
    } else {
      gtk_window_maximize(win);
    }
    return value("null");
  }
  return unsupported();
}

// Answers the view plug-in's commands for the calling page. Everything except list needs both the
// view and its window open.
Answer view_command(App::State& state, WindowEntry& w, std::string_view c) {
  // list comes before the closed check, so it still answers from a page whose view is closed. It
  // gathers every entry that still has a view.
  if (c == "list") {
    std::vector<std::string> labels;
    for (const auto& entry : state.windows) {
      if (entry->view) labels.push_back(json_string(entry->label));
    }
    return value(json_list(labels));
  }
  if (!w.view || !w.window) return error("the view is closed");
  const int scale = scale_of(w.window);
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(w.view), &a);
  // Both position and size come from the view's allocation, multiplied by the window's scale.
  if (c == "readPosition") return value(json_pair("x", a.x * scale, "y", a.y * scale));
  if (c == "readSize") return value(json_pair("width", a.width * scale, "height", a.height * scale));
  return unsupported();
}

// Name, version and identifier come from the loaded context. More than one window is always
// reported as possible here, and the other application commands answer "unsupported".
Answer application_command(App::State& state, std::string_view c) {
  if (c == "readName") return value(json_string(state.context.package.name));
  if (c == "readVersion") return value(json_string(state.context.config.version));
  if (c == "readIdentifier") return value(json_string(state.context.config.identifier));
  if (c == "readLayerVersion") return value(json_string(kLayerVersion));
  if (c == "readManyWindows") return value("true");
  return unsupported();
}

// Collapses "." and ".." and repeated separators without looking at the
// file system; a relative path stays relative.
std::string normalise_path(std::string_view path) {
  // Works on the text alone. A leading slash marks the path as absolute, and that slash is written
  // back at the end.
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Using <= makes the loop also take the last part after the final slash, even when it is empty.
  // Empty parts are then dropped.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    // A ".." removes the previous real part. With nothing to remove, it is kept in a relative path
    // and dropped at the root of an absolute one. "a/../.." gives "..", "/.." gives "/", and
    // "../.." stays "../..".
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.emplace_back("..");
      }
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  // A path that collapses to nothing, such as "" or "a/..", is answered as ".".
  return out.empty() ? "." : out;
}

// Takes ownership of a GLib-allocated string, copies it, and frees it. A null pointer gives an
// empty string.
std::string taken(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Maps a folder name to a path, or gives nothing for an unknown name. The app folders are the
// application identifier placed under the user's cache, config or data folder.
std::optional<std::string> standard_folder(const App::State& state, std::string_view name) {
  const std::string& id = state.context.config.identifier;
  struct Special {
    std::string_view name;
    GUserDirectory directory;
  };
  static constexpr Special specials[] = {
      {"desktop", G_USER_DIRECTORY_DESKTOP},     {"documents", G_USER_DIRECTORY_DOCUMENTS},
      {"downloads", G_USER_DIRECTORY_DOWNLOAD},  {"music", G_USER_DIRECTORY_MUSIC},
      {"pictures", G_USER_DIRECTORY_PICTURES},   {"public", G_USER_DIRECTORY_PUBLIC_SHARE},
      {"templates", G_USER_DIRECTORY_TEMPLATES}, {"videos", G_USER_DIRECTORY_VIDEOS},
  };
  if (name == "home") return g_get_home_dir();
  if (name == "temp") return g_get_tmp_dir();
  if (name == "cache") return g_get_user_cache_dir();
  if (name == "config") return g_get_user_config_dir();
  if (name == "data") return g_get_user_data_dir();
  if (name == "appCache") return taken(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
  if (name == "appConfig") return taken(g_build_filename(g_get_user_config_dir(), id.c_str(), nullptr));
  if (name == "appData") return taken(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
  // The special user folders come from GLib. GLib can have none set for a name, and then the
  // answer is nothing, as for an unknown name.
  for (const Special& s : specials) {
    if (s.name == name) {
      const char* dir = g_get_user_special_dir(s.directory);
      return dir ? std::optional<std::string>(dir) : std::nullopt;
    }
  }
  return std::nullopt;
}

Answer path_command(App::State& state, std::string_view c, JSCValue* args) {
  // Empty parts are skipped, and a slash is added only when the joined text does not already end
  // in one. For resolve, an absolute part starts over. So ["a", "/b", "c"] resolves to /b/c but
  // joins to "a//b/c", which normalises to "a/b/c".
  if (c == "join" || c == "resolve") {
    auto parts = texts_arg(args, "paths");
    if (!parts) return error(std::string(c) + " needs a list of texts, paths");
    std::string joined;
    for (const std::string& part : *parts) {
      if (c == "resolve" && g_path_is_absolute(part.c_str())) {
        joined = part;
      } else if (!part.empty()) {
        joined += (joined.empty() || joined.back() == '/' ? "" : "/") + part;
      }
    }
    if (c == "join") return value(json_string(normalise_path(joined)));
    gchar* cwd = g_get_current_dir();
    // Unlike join, resolve makes the result absolute against the current folder through GLib.
    const std::string resolved = taken(g_canonicalize_filename(joined.c_str(), cwd));
    g_free(cwd);
    return value(json_string(resolved));
  }
  if (c == "standardFolder") {
    auto name = text_arg(args, "name");
    auto folder = name ? standard_folder(state, *name) : std::nullopt;
    // A missing name is reported with an empty text as the name.
    if (!folder) return error("no standard folder " + json_string(name.value_or("")));
    return value(json_string(*folder));
  }
  auto path = text_arg(args, "path");
  if (!path) return error(std::string(c) + " needs a text, path");
  if (c == "normalise") return value(json_string(normalise_path(*path)));
  if (c == "isAbsolute") return value(json_bool(g_path_is_absolute(path->c_str())));
  if (c == "folderName") return value(json_string(taken(g_path_get_dirname(path->c_str()))));
  // An empty path gets an empty base directly, without asking GLib.
  const std::string base = path->empty() ? "" : taken(g_path_get_basename(path->c_str()));
  const std::size_t dot = base.rfind('.');
  // A dot in first place does not start an extension. ".profile" has none, "a.tar.gz" has "gz",
  // and "a." has the empty extension.
  const bool has_extension = dot != std::string::npos && dot != 0;
  if (c == "extension") {
    if (!has_extension) return error("no extension in " + json_string(*path));
    return value(json_string(base.substr(dot + 1)));
  }
  if (c == "baseName") {
    auto strip = text_arg(args, "strip");
    // The suffix is removed only when the base is strictly longer and ends with it. So "file.txt"
    // with ".txt" gives "file", but ".txt" with ".txt" stays ".txt".
    if (strip && base.size() > strip->size() && base.compare(base.size() - strip->size(), strip->size(), *strip) == 0) {
      return value(json_string(base.substr(0, base.size() - strip->size())));
    }
    return value(json_string(base));
  }
  return unsupported();
}

// The refusal of an event name over its limit; nothing when it is within.
std::optional<Answer> long_event_name(std::string_view c, const std::optional<std::string>& event) {
  // The limit counts bytes of the decoded UTF-8 text.
  if (!event || event->size() <= kMaxEventName) return std::nullopt;
  return error(std::string(c) + " refused: an event name is at most " + std::to_string(kMaxEventName) + " bytes");
}

// The event argument is read and checked for every command, so an over-long event name refuses
// even unlisten.
Answer signal_command(App::State& state, WindowEntry& w, std::string_view c, JSCValue* args) {
  auto event = text_arg(args, "event");
  if (auto refused = long_event_name(c, event)) return *refused;
  if (c == "listen") {
    if (!event || event->empty()) return error("listen needs a text, event");
    // Counts only this page's listeners and the total bytes of their event names, since both
    // limits apply per page.
    std::size_t held = 0, names = 0;
    for (const Listener& l : state.listeners) {
      if (l.window != &w) continue;
      ++held;
      names += l.event.size();
    }
    if (held >= kMaxListeners) {
      return error("listen refused: a page holds at most " + std::to_string(kMaxListeners) + " listeners");
    }
    if (names + event->size() > kMaxListenedNames) {
      return error("listen refused: the listeners of a page hold at most " + std::to_string(kMaxListenedNames) +
                   " bytes of event names");
    }
    // Ids come from one counter shared by all pages and are never reused within the state. The new
    // id is answered as a number.
    state.listeners.push_back({state.next_listener++, *event, &w});
    return value(std::to_string(state.listeners.back().id));
  }
  if (c == "unlisten") {
    auto id = number_arg(args, "id");
    if (!id) return error("unlisten needs a number, id");
    // Only the caller's own listener with that id is removed. An unknown id still answers null.
    std::erase_if(state.listeners, [&](const Listener& l) { return l.window == &w && double(l.id) == *id; });
    return value("null");
  }
  // send and sendTo reach this point and answer "unsupported".
  return unsupported();  // sending goes through send_event
}

}  // namespace

// Picks the handler by plug-in name. Plug-ins with no handler here, such as menu or tray, answer
// "unsupported".
Answer run_command(App::State& state, WindowEntry& caller, std::string_view plugin, std::string_view command,
                   JSCValue* args) {
  try {
    if (plugin == "window") return window_command(state, caller, command, args);
    if (plugin == "view") return view_command(state, caller, command);
    if (plugin == "application") return application_command(state, command);
    if (plugin == "path") return path_command(state, command, args);
    if (plugin == "signal") return signal_command(state, caller, command, args);
  } catch (const RefusedText& refused) {
    return error(std::string(plugin) + "." + std::string(command) + " refused: the text " + refused.text);
  }
  return unsupported();
}

// Serves send and sendTo from members already split out of a JSON object, each kept as raw JSON
// text. Each page with a view gets at most one queued item per call.
Answer send_event(App::State& state, std::string_view c, const JsonMembers& args) {
  auto member = [&](std::string_view name) -> std::optional<std::string_view> {
    std::optional<std::string_view> found;  // the last one counts, as when the object is parsed
    for (const auto& [key, text] : args) {
      if (key == name) found = text;
    }
    return found;
  };
  auto text = [&](const char* name) -> std::optional<std::string> {
    auto raw = member(name);
    // A member that is not a JSON string counts as missing, just like an absent one.
    if (!raw || raw->empty() || raw->front() != '"') return std::nullopt;
    std::string out;
    if (auto problem = read_json_string(*raw, out)) {
      throw RefusedText{std::string(name) + " " + *problem};
    }
    return out;
  };
  try {
    auto event = text("event");
    if (auto refused = long_event_name(c, event)) return *refused;
    if (!event || event->empty()) return error(std::string(c) + " needs a text, event");
    auto target = text("target");
    if (c == "sendTo" && !target) return error("sendTo needs a text, target");
    // The payload is passed on as the raw JSON text it arrived as, or null when it is absent.
    const std::string_view payload = member("payload").value_or("null");
    // Each page is sent the event once, with the ids of its listeners.
    bool refused = false;
    // For sendTo, every page whose label equals the target gets the event. When no label matches,
    // the answer is still null.
    for (const auto& entry : state.windows) {
      if (!entry->view || (c == "sendTo" && entry->label != *target)) continue;
      std::string ids;
      for (const Listener& l : state.listeners) {
        if (l.window != entry.get() || l.event != *event) continue;
        if (!ids.empty()) ids += ',';
        ids += std::to_string(l.id);
      }
      // Pages with no listener for the event are skipped, so a page never receives an item with an
      // empty id list.
      if (ids.empty()) continue;
      // An item looks like {"event":"e","ids":[3,7],"payload":...}.
      std::string item = "{\"event\":" + json_string(*event) + ",\"ids\":[" + ids + "],\"payload\":";
      item += payload;
      item += '}';
      // A full queue on one page does not stop delivery to the rest. The refusal is reported once,
      // after every page has been tried.
      if (!queue_event(*entry, item)) refused = true;
    }
    if (refused) return error(std::string(c) + " refused: too many events wait for a page already");
    return value("null");
  } catch (const RefusedText& refused) {
    return error("signal." + std::string(c) + " refused: the text " + refused.text);
  }
}

// A text is read through its JSON form, which writes a NUL and every lone
// surrogate as an escape, where reading it as UTF-8 would cut it at the NUL
// or turn each lone surrogate into the same replacement character.
std::optional<std::string> whole_text(JSCValue* value, std::string& out) {
  out.clear();
  if (!jsc_value_is_string(value)) return "is not a text";
  // A JSON form that cannot be produced is read as an empty text and reported as "is not a text".
  gchar* json = jsc_value_to_json(value, 0);
  auto problem = read_json_string(json ? json : "", out);
  g_free(json);
  return problem;
}

// Expects a whole JSON string, quotes included. It gives nothing on success, or a reason on
// failure, in which case out is left empty.
std::optional<std::string> read_json_string(std::string_view text, std::string& out) {
  out.clear();
  std::optional<std::string> problem;
  // Reads exactly four hex digits at the given place. It gives -1 when they run past the end or
  // one is not hex.
  auto hex = [&](std::size_t at) -> long {
    if (at + 4 > text.size()) return -1;
    long code = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
      const int digit = g_ascii_xdigit_value(text[k]);
      if (digit < 0) return -1;
      code = code * 16 + digit;
    }
    return code;
  };
  // Writes a code point as UTF-8 in one to four bytes. For example, 0xe9 becomes 0xc3 0xa9.
  auto put = [&](unsigned long code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  };
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') problem = "is not a text";
  // The loop runs only between the quotes. Bytes other than quotes, control bytes and backslashes
  // are copied as they are.
  for (std::size_t i = 1; !problem && i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) {
      problem = "is not a text";
    } else if (c != '\\') {
      out += c;
    } else if (i + 2 >= text.size()) {
      problem = "is not a text";
    } else {
      switch (const char kind = text[++i]) {
        case '"':
        case '\\':
        case '/': out += kind; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          long code = hex(i + 1);
          i += 4;
          if (code >= 0xd800 && code < 0xdc00 && text.substr(i + 1, 2) == "\\u") {
            const long low = hex(i + 3);
            if (low >= 0xdc00 && low < 0xe000) {
              code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
              i += 6;
            }
          }
          // Bad hex is refused. So are a NUL and any surrogate left unpaired, because these cannot
          // be kept in the text.
          if (code < 0 || i + 1 >= text.size()) {
            problem = "is not a text";
          } else if (code == 0) {
            problem = "holds a NUL character";
          } else if (code >= 0xd800 && code < 0xe000) {
            problem = "holds a lone surrogate";
          } else {
            put(static_cast<unsigned long>(code));
          }
          break;
        }
        default: problem = "is not a text";
      }
    }
  }
  // No partial text is left behind when the string is refused.
  if (problem) out.clear();
  return problem;
}

namespace {

// Where the JSON string that starts at `i` (at its quote) ends, just past
// its closing quote; npos when it is not a JSON string.
std::size_t json_string_end(std::string_view t, std::size_t i) {
  // Only checks the form, without decoding. A control byte, a bad escape or a missing closing
  // quote gives npos.
  for (++i; i < t.size(); ++i) {
    const unsigned char c = t[i];
    if (c == '"') return i + 1;
    if (c < 0x20) return std::string_view::npos;
    if (c == '\\') {
      if (++i >= t.size()) return std::string_view::npos;
      if (t[i] == 'u') {
        for (int k = 0; k < 4; ++k) {
          if (++i >= t.size() || g_ascii_xdigit_value(t[i]) < 0) return std::string_view::npos;
        }
      } else if (t[i] == 0 || !std::strchr("\"\\/bfnrt", t[i])) {
        return std::string_view::npos;
      }
    }
  }
  return std::string_view::npos;
}

// Checks one JSON value from `at` and returns where it ends; npos when the
// text there is not a JSON value. Containers are followed with a stack, so
// that deep nesting needs no deep recursion.
std::size_t skip_json_value(std::string_view t, std::size_t at) {
  auto space = [&](std::size_t i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
    return i;
  };
  auto string_end = [&](std::size_t i) { return json_string_end(t, i); };
  // Literals are matched by prefix alone. Anything glued after them, as in "truex", is refused
  // later by the caller or the container loop.
  auto scalar_end = [&](std::size_t i) -> std::size_t {
    for (std::string_view word : {"true", "false", "null"}) {
      if (t.substr(i, word.size()) == word) return i + word.size();
    }
    const std::size_t start = i;
    auto digits = [&] {
      const std::size_t from = i;
      while (i < t.size() && g_ascii_isdigit(t[i])) ++i;
      return i > from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    // A leading 0 ends the integer part. "01" stops after the 0, and the stray 1 is then refused
    // where a comma or end is due.
    if (i < t.size() && t[i] == '0') {
      ++i;
    } else if (!digits()) {
      return std::string_view::npos;
    }
    // A fraction or exponent must be followed by at least one digit, so "1." and "1e" are refused.
    if (i < t.size() && t[i] == '.' && (++i, !digits())) return std::string_view::npos;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      if (!digits()) return std::string_view::npos;
    }
    return i > start ? i : std::string_view::npos;
  };
  // A member's name and its colon, up to where its value starts.
  auto member_name_end = [&](std::size_t i) -> std::size_t {
    if (i >= t.size() || t[i] != '"' || (i = string_end(i)) == std::string_view::npos) return std::string_view::npos;
    i = space(i);
    if (i >= t.size() || t[i] != ':') return std::string_view::npos;
    return space(i + 1);
  };
  // Holds one '{' or '[' per open container. The next closing byte must match its last character.
  std::string open;  // the containers around the value being read
  std::size_t i = space(at);
  for (;;) {
    // A value.
    if (i >= t.size()) return std::string_view::npos;
    // An empty container is closed at once. Otherwise an object's first member name and colon are
    // read, and the loop goes back to read a value.
    if (t[i] == '{' || t[i] == '[') {
      open += t[i];
      i = space(i + 1);
      if (i < t.size() && t[i] == (open.back() == '{' ? '}' : ']')) {
        open.pop_back();
        ++i;
      } else {
        if (open.back() == '{' && (i = member_name_end(i)) == std::string_view::npos) return i;
        continue;
      }
    } else {
      i = t[i] == '"' ? string_end(i) : scalar_end(i);
      if (i == std::string_view::npos) return i;
    }
    // After a value: the next member or element, or the ends of containers.
    for (;;) {
      if (open.empty()) return i;
      i = space(i);
      if (i >= t.size()) return std::string_view::npos;
      if (t[i] == (open.back() == '{' ? '}' : ']')) {
        open.pop_back();
        ++i;
        continue;
      }
      if (t[i] != ',') return std::string_view::npos;
      i = space(i + 1);
      // After a comma inside an object, a member name must come before the next value.
      if (open.back() == '{' && (i = member_name_end(i)) == std::string_view::npos) return i;
      break;
    }
  }
}

}  // namespace

// Accepts only a text that is one JSON object with nothing but whitespace after it. Each member's
// decoded name is kept with its raw value text, in order, duplicates included. An empty object
// gives an empty list.
std::optional<JsonMembers> json_members(std::string_view t) {
  const std::size_t end = skip_json_value(t, 0);
  if (end == std::string_view::npos) return std::nullopt;
  for (std::size_t i = end; i < t.size(); ++i) {
    // The NUL test is needed because std::strchr would find the terminator.
    if (t[i] == 0 || !std::strchr(" \t\n\r", t[i])) return std::nullopt;
  }
  // A value was found, so there is a byte that is not whitespace, and it must open the object.
  std::size_t i = t.find_first_not_of(" \t\n\r");
  if (t[i] != '{') return std::nullopt;
  JsonMembers members;
  auto space = [&](std::size_t at) { return t.find_first_not_of(" \t\n\r", at); };
  i = space(i + 1);
  // The whole text is checked above: here each member is only found.
  while (t[i] != '}') {
    const std::size_t close = json_string_end(t, i);
    std::string name;
    // The form was already checked, so only a name's content can still fail to decode.
    if (read_json_string(t.substr(i, close - i), name)) return std::nullopt;  // a NUL or a lone surrogate
    // The colon is the first one after the name, and the value runs from after it to the end that
    // skip_json_value finds.
    const std::size_t from = space(t.find(':', close) + 1);
    const std::size_t to = skip_json_value(t, from);
    members.emplace_back(std::move(name), t.substr(from, to - from));
    i = space(to);
    // The comma is stepped over, and the loop ends at the closing brace.
    if (t[i] == ',') i = space(i + 1);
  }
  return members;
}

}  // namespace orven
