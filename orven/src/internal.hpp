// Pieces of the GTK/WebKitGTK application shared between its source files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orven/app.hpp"

namespace orven {

// One open window with its web view.
struct WindowEntry {
  std::string label;
  const WindowConfig* config;
  GtkWindow* window = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
};

struct Listener {
  std::uint64_t id;
  std::string event;
  WindowEntry* window;
};

struct App::State {
  Context context;
  BridgeKey key;
  WebKitWebContext* web_context = nullptr;        // keeps its profile on disk
  WebKitWebContext* ephemeral_context = nullptr;  // made for the first window that keeps nothing
  WebKitUserContentFilter* request_filter = nullptr;
  int open_windows = 0;
  std::vector<std::unique_ptr<WindowEntry>> windows;
  std::vector<Listener> listeners;
  std::uint64_t next_listener = 1;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (web_context) g_object_unref(web_context);
    if (ephemeral_context) g_object_unref(ephemeral_context);
    if (request_filter) webkit_user_content_filter_unref(request_filter);
  }
};

// A web context whose views can load the application's assets.
WebKitWebContext* make_web_context(const App::State& state, bool ephemeral);

// Serves the application's assets to web views of this context.
void register_app_scheme(WebKitWebContext* web_context, const App::State& state);

// The bridge start-up script, holding the key.
std::string bridge_script(const BridgeKey& key);

// Adds the bridge, the page scripts and the request filter to a new web
// view's content, and answers the messages of the window's page.
void install_bridge(WebKitUserContentManager* content, App::State& state, WindowEntry& window);

inline constexpr std::size_t kMaxCommand = 128;

struct BridgeMessage {
  std::string key, cmd, args;
};

// Reads a message's three texts (key, cmd, args) with their full lengths;
// the reason for refusing it when it is not an object of three texts, a text
// holds a NUL, or a text is longer than its limit.
std::optional<std::string> read_message(JSCValue* message, BridgeMessage& out);

// What a command answers: a JSON value, or an error text.
struct Answer {
  bool ok;
  std::string text;
};

// Runs one permitted command for a page of the window.
Answer run_command(App::State& state, WindowEntry& caller, std::string_view plugin, std::string_view command,
                   JSCValue* args);

// Compiles the filter that blocks every request outside the application's
// own scheme (and the page's data: and blob: addresses) in a private
// temporary folder, which is removed again; nothing, with the reason, when
// no such folder can be made or the rules do not compile.
WebKitUserContentFilter* compile_request_filter(std::string* error);

void create_window(App::State& state, const WindowConfig& config);

}  // namespace orven
