// The application context: everything an application is built from.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orven/assets.hpp"
#include "orven/semver.hpp"

namespace orven {

// One window, as the configuration defines it. Sizes and positions are in
// logical pixels.
struct WindowConfig {
  std::string label;
  bool create = true;             // created when the event loop starts
  std::string url = "index.html";  // relative: a page of the application's own assets
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height;
  std::optional<double> max_width, max_height;
  std::optional<double> x, y;  // none: the window manager places the window
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;      // takes the focus when it opens
  bool focusable = true;  // can take the focus at all
  bool visible = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool drag_drop = true;  // drops reach the web view
  bool incognito = false;  // a web view that keeps no browsing data
  bool javascript_disabled = false;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain; names the web view's data folders
  std::vector<WindowConfig> windows;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// An RGBA picture (8 bits a channel, rows from the top) in constant data.
struct Icon {
  const unsigned char* rgba;
  std::uint32_t width;
  std::uint32_t height;
};

struct Context {
  Config config;
  PackageInfo package;
  std::optional<Icon> default_window_icon;
  std::unique_ptr<Assets> assets;
  std::vector<std::string_view> page_scripts;  // injected at document start
};

// The framework's page-side global interface script.
std::string_view global_interface_script();

// The name of the thread that builds the generated context, and the line
// written when that work fails fatally.
inline constexpr std::string_view kContextThreadName = "orven:generated-context-assembly";
inline constexpr std::string_view kContextFailedLine = "generated Orven context failed fatally during creation";

}  // namespace orven
