// Pieces of the GTK/WebKitGTK application shared between its source files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "orven/app.hpp"

namespace orven {

struct App::State {
  Context context;
  BridgeKey key;
  WebKitWebContext* web_context = nullptr;        // keeps its profile on disk
  WebKitWebContext* ephemeral_context = nullptr;  // made for the first window that keeps nothing
  int open_windows = 0;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (web_context) g_object_unref(web_context);
    if (ephemeral_context) g_object_unref(ephemeral_context);
  }
};

// A web context whose views can load the application's assets.
WebKitWebContext* make_web_context(const App::State& state, bool ephemeral);

// Serves the application's assets to web views of this context.
void register_app_scheme(WebKitWebContext* web_context, const Assets& assets);

// The bridge start-up script, holding the key.
std::string bridge_script(const BridgeKey& key);

// Adds the bridge and the page scripts to a new web view's content.
void install_bridge(WebKitUserContentManager* content, WebKitWebView* view, const App::State& state);

void create_window(App::State& state, const WindowConfig& config);

}  // namespace orven
