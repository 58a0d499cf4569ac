// The layer's built-in commands, plug-in by plug-in, and the manifests made
// from them. Commands marked standard are in the plug-in's standard set.
#include "commands.hpp"

namespace orven {

// The table is built on the first call as a function-local static, and every caller gets a
// reference to that one copy. Each entry gives a plug-in's name, then its standard commands, then
// its other commands. Only application, view and window have other commands. Every remaining
// plug-in puts all its commands in the standard list.
const std::vector<PluginCommands>& builtin_commands() {
  // The lists are kept as plain runs of names.
  // clang-format off
  static const std::vector<PluginCommands> plugins = {
      {"application",
       {"readName", "readVersion", "readIdentifier", "readPackageKind", "readLayerVersion", "readManyWindows",
        "addListener", "removeListener"},
       {"hide", "show", "changeTheme", "readDefaultIcon", "changeDockVisibility", "listDataStores",
        "dropDataStore"}},
      {"signal", {"send", "sendTo", "listen", "unlisten"}, {}},
      {"picture", {"makeEmpty", "fromBytes", "fromFile", "readPixels", "readSize"}, {}},
      {"menu",
       {"make", "append", "prepend", "insertAt", "removeItem", "removeAt", "listItems", "findItem", "popUp",
        "makeDefault", "installForApplication", "installForWindow", "installAsWindowList", "installAsHelp",
        "readText", "changeText", "readEnabled", "changeEnabled", "changeShortcut", "readChecked",
        "changeChecked", "changeIcon"},
       {}},
      {"path",
       {"standardFolder", "resolve", "normalise", "join", "folderName", "baseName", "extension", "isAbsolute"},
       {}},
      {"handle", {"close"}, {}},
      {"tray",
       {"make", "find", "remove", "changeIcon", "changeMenu", "changeTitle", "changeTooltip", "changeVisible",
        "changeLeftClickMenu", "changeTempFolder", "changeIconTemplate", "readBounds"},
       {}},
      {"view",
       {"list", "readPosition", "readSize", "toggleDevTools"},
       {"make", "changePosition", "changeSize", "changeZoom", "focus", "changeBackground", "hide", "show",
        "print", "clearBrowsingData", "close", "moveToWindow", "changeAutoResize", "reload"}},
      {"window",
       {"list", "readOuterPosition", "readInnerPosition", "readOuterSize", "readInnerSize", "readAlwaysOnTop",
        "readClosable", "readDecorated", "readEnabled", "readFocused", "readFullscreen", "readMaximizable",
        "readMaximized", "readMinimizable", "readMinimized", "readResizable", "readVisible", "listMonitors",
        "readCurrentMonitor", "readPrimaryMonitor", "readMonitorAtPoint", "readCursorPosition",
        "readScaleFactor", "readTheme", "readTitle", "readActivityName", "readSceneName", "toggleMaximized"},
       {"make", "close", "destroy", "hide", "show", "changeTitle", "changePosition", "changeSize",
        "changeMinSize", "changeMaxSize", "changeSizeConstraints", "center", "requestAttention", "changeFocus",
        "changeResizable", "changeMaximizable", "changeMinimizable", "changeClosable", "maximize", "unmaximize",
        "minimize", "unminimize", "changeDecorated", "changeShadow", "changeEffects", "changeAlwaysOnTop",
        "changeAlwaysOnBottom", "changeVisibleOnAllWorkspaces", "changeContentProtected", "changeFullscreen",
        "changeSimpleFullscreen", "changeSkipTaskbar", "changeCursorGrab", "changeCursorVisible",
        "changeCursorIcon", "changeCursorPosition", "changeIgnoreCursorEvents", "startDragging",
        "startResizeDragging", "changeIcon", "changeProgressBar", "changeBadgeCount", "changeBadgeLabel",
        "changeOverlayIcon", "changeTitleBarStyle", "changeTheme", "changeBackground", "changeEnabled",
        "changeFocusable", "changeButtonsPosition"}},
  };
  // clang-format on
  return plugins;
}

// Names are joined with dots. For plug-in "window", the set is "window.standard". For command
// "close", the records are "window.permit.close" and "window.refuse.close".
std::string standard_set_name(std::string_view plugin) { return std::string(plugin) + ".standard"; }
std::string permit_name(std::string_view plugin, std::string_view command) {
  return std::string(plugin) + ".permit." + std::string(command);
}
std::string refuse_name(std::string_view plugin, std::string_view command) {
  return std::string(plugin) + ".refuse." + std::string(command);
}

// The first manifest is named kCoreManifest and has no records. Its default set only names each
// plug-in's standard set. After it comes one manifest per plug-in, in the order of
// builtin_commands.
std::vector<Manifest> builtin_manifests() {
  std::vector<Manifest> manifests;
  Manifest core{std::string(kCoreManifest), {}, {}};
  // This is the same nine plug-ins as builtin_commands, in a different order. This order is the
  // one the core default set keeps.
  for (std::string_view plugin :
       {"path", "signal", "window", "view", "application", "picture", "handle", "menu", "tray"}) {
    core.default_set.push_back(standard_set_name(plugin));
  }
  manifests.push_back(std::move(core));

  for (const PluginCommands& plugin : builtin_commands()) {
    Manifest manifest{plugin.name, {}, {}};
    // Each command gets two records. The permit record lists the command in the record's first
    // list, and the refuse record lists it in the second.
    auto add = [&](const std::string& command) {
      manifest.records.push_back({permit_name(plugin.name, command), {command}, {}});
      manifest.records.push_back({refuse_name(plugin.name, command), {}, {command}});
    };
    // Standard commands are handled first, so their record pairs come before those of the other
    // commands. Only their permit names join the plug-in's default set, and refuse records never
    // do. For "view", the default set is view.permit.list, view.permit.readPosition,
    // view.permit.readSize and view.permit.toggleDevTools.
    for (const std::string& command : plugin.standard) {
      add(command);
      manifest.default_set.push_back(permit_name(plugin.name, command));
    }
    for (const std::string& command : plugin.others) add(command);
    manifests.push_back(std::move(manifest));
  }
  return manifests;
}

}  // namespace orven
