// The application context: everything an application is built from.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orven/assets.hpp"
#include "orven/permissions.hpp"
#include "orven/semver.hpp"

namespace orven {

// One window, as the configuration defines it. Sizes and positions are in
// logical pixels.
struct WindowConfig {
  std::string label;
  bool create = true;              // created when the event loop starts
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
  bool drag_drop = true;   // drops reach the web view
  bool incognito = false;  // a web view that keeps no browsing data
  bool javascript_disabled = false;
  bool operator==(const WindowConfig&) const = default;
};

// The layer provides the global interface and none of the others; a context
// that asks otherwise is refused when the application is built.
struct AppSettings {
  std::vector<WindowConfig> windows;
  bool tray_icon = false;
  bool global_interface = false;  // the page-side interface as one global object
  bool macos_private_api = false;
  bool gtk_application_id = false;  // register a GTK application under the identifier
  bool operator==(const AppSettings&) const = default;
};

enum class BridgePattern { Plain };

struct SecuritySettings {
  // The layer serves pages with none of these; a context that asks for one
  // is refused when the application is built.
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  bool freeze_prototype = false;
  bool keep_csp_as_written = false;
  bool local_file_protocol = false;
  std::vector<std::string> local_file_scope;
  BridgePattern pattern = BridgePattern::Plain;
  std::vector<std::string> capabilities;
  std::vector<std::pair<std::string, std::string>> headers;
  bool operator==(const SecuritySettings&) const = default;
};

struct BuildSettings {
  std::string page_folder;
  std::optional<std::string> dev_url;
  std::vector<std::string> before_dev, before_build, before_bundle;
  bool operator==(const BuildSettings&) const = default;
};

// Settings for systems where the web-view runtime is installed separately;
// nothing on this platform reads them.
enum class RuntimeInstall { DownloadBootstrapperSilent, EmbedBootstrapper, OfflineInstaller, FixedRuntime, Skip };

struct PackagingSettings {
  std::vector<std::string> icons;
  RuntimeInstall runtime_install = RuntimeInstall::DownloadBootstrapperSilent;
  std::optional<std::string> fixed_runtime_folder;
  std::optional<std::string> signing_digest, signing_certificate, timestamp_server, signing_command;
  bool timestamp_rfc3161 = false;
  bool allow_downgrades = true;
  std::string rpm_release = "1";
  unsigned rpm_epoch = 0;
  std::string macos_minimum = "10.13";
  std::string ios_minimum = "14.0";
  unsigned android_min_sdk = 24;
  bool operator==(const PackagingSettings&) const = default;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain; names the web view's data folders
  std::optional<std::string> main_binary_name;
  std::optional<std::string> schema;
  AppSettings app;
  SecuritySettings security;
  BuildSettings build;
  PackagingSettings packaging;
  std::map<std::string, std::string> plugins;
  bool operator==(const Config&) const = default;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
  bool operator==(const PackageInfo&) const = default;
};

// An RGBA picture (8 bits a channel, rows from the top) in constant data.
struct Icon {
  const unsigned char* rgba;
  std::uint32_t width;
  std::uint32_t height;
};

// Equal sizes and equal pixel bytes; absent pixels (a null `rgba`) are never
// read.
bool operator==(const Icon& a, const Icon& b);

struct Context {
  Config config;
  PackageInfo package;
  std::optional<std::vector<unsigned char>> extra_bytes;  // an optional owned byte string
  std::optional<Icon> default_window_icon;
  Authority authority;
  std::unique_ptr<Assets> assets;
  std::vector<std::string_view> page_scripts;  // injected at document start
};

// Same contents: every field equal, the assets compared entry by entry.
bool same_contents(const Context& a, const Context& b);

// The framework's page-side global interface script.
std::string_view global_interface_script();

// The name of the thread that builds the generated context, and the line
// written when that work fails fatally.
inline constexpr std::string_view kContextThreadName = "orven:generated-context-assembly";
inline constexpr std::string_view kContextFailedLine = "generated Orven context failed fatally during creation";

}  // namespace orven
