/*
 * Holds the page-side start-up script as a static string. The script builds one frozen global
 * object from a table of groups, and each command becomes a function that sends "plug-in.command"
 * through the bridge's invoke. It reads invoke, watch and unwatch from window.__ORVEN_BRIDGE__, so
 * the bridge has to exist in the realm before this runs.
 */
#include "orven/context.hpp"

namespace orven {

// The page-side interface: one global object, __ORVEN__, whose twelve groups
// (core, application, signal, picture, menu, path, handle, tray, view,
// window, monitor, cursor) send the layer's commands through the bridge.
std::string_view global_interface_script() {
  // The monitor and cursor groups send to the window plug-in, so monitor.listMonitors sends
  // "window.listMonitors", while core.invoke passes any command name through. signal.listen
  // registers the handler with watch only after the host returns the id. unlisten calls unwatch
  // before the host call. defineProperty with only a value leaves __ORVEN__ non-writable and
  // non-configurable, and each group is frozen, so page code cannot swap the senders.
  static constexpr std::string_view script = R"js((function () {
  'use strict';
  // Installed once in a realm: document.open() runs this again.
  if ('__ORVEN__' in window) return;
  var bridge = window.__ORVEN_BRIDGE__;
  var invoke = bridge.invoke, watch = bridge.watch, unwatch = bridge.unwatch;
  var freeze = Object.freeze;
  // [group, plug-in, commands]: each command becomes group.command(args),
  // which sends "plug-in.command" with its one argument object.
  var groups = [
    ['application', 'application', 'readName readVersion readIdentifier readPackageKind readLayerVersion readManyWindows addListener removeListener hide show changeTheme readDefaultIcon changeDockVisibility listDataStores dropDataStore'],
    ['signal', 'signal', 'send sendTo listen unlisten'],
    ['picture', 'picture', 'makeEmpty fromBytes fromFile readPixels readSize'],
    ['menu', 'menu', 'make append prepend insertAt removeItem removeAt listItems findItem popUp makeDefault installForApplication installForWindow installAsWindowList installAsHelp readText changeText readEnabled changeEnabled changeShortcut readChecked changeChecked changeIcon'],
    ['path', 'path', 'standardFolder resolve normalise join folderName baseName extension isAbsolute'],
    ['handle', 'handle', 'close'],
    ['tray', 'tray', 'make find remove changeIcon changeMenu changeTitle changeTooltip changeVisible changeLeftClickMenu changeTempFolder changeIconTemplate readBounds'],
    ['view', 'view', 'list readPosition readSize toggleDevTools make changePosition changeSize changeZoom focus changeBackground hide show print clearBrowsingData close moveToWindow changeAutoResize reload'],
    ['window', 'window', 'list readOuterPosition readInnerPosition readOuterSize readInnerSize readAlwaysOnTop readClosable readDecorated readEnabled readFocused readFullscreen readMaximizable readMaximized readMinimizable readMinimized readResizable readVisible readScaleFactor readTheme readTitle readActivityName readSceneName toggleMaximized make close destroy hide show changeTitle changePosition changeSize changeMinSize changeMaxSize changeSizeConstraints center requestAttention changeFocus changeResizable changeMaximizable changeMinimizable changeClosable maximize unmaximize minimize unminimize changeDecorated changeShadow changeEffects changeAlwaysOnTop changeAlwaysOnBottom changeVisibleOnAllWorkspaces changeContentProtected changeFullscreen changeSimpleFullscreen changeSkipTaskbar startDragging startResizeDragging changeIcon changeProgressBar changeBadgeCount changeBadgeLabel changeOverlayIcon changeTitleBarStyle changeTheme changeBackground changeEnabled changeFocusable changeButtonsPosition'],
    ['monitor', 'window', 'listMonitors readCurrentMonitor readPrimaryMonitor readMonitorAtPoint'],
    ['cursor', 'window', 'readCursorPosition changeCursorGrab changeCursorVisible changeCursorIcon changeCursorPosition changeIgnoreCursorEvents'],
  ];
  function sender(name) { return function (args) { return invoke(name, args); }; }
  var api = { core: freeze({ invoke: function (cmd, args) { return invoke(cmd, args); } }) };
  groups.forEach(function (entry) {
    var group = {};
    entry[2].split(' ').forEach(function (command) { group[command] = sender(entry[1] + '.' + command); });
    api[entry[0]] = group;
  });
  // Listening also keeps the handler, which the host calls with each event.
  api.signal.listen = function (event, handler) {
    return invoke('signal.listen', { event: event }).then(function (id) { watch(id, handler); return id; });
  };
  api.signal.unlisten = function (id) {
    unwatch(id);
    return invoke('signal.unlisten', { id: id });
  };
  for (var name in api) freeze(api[name]);
  Object.defineProperty(window, '__ORVEN__', { value: freeze(api) });
})();
)js";
  // The view refers to static storage and stays valid for the whole program.
  return script;
}

}  // namespace orven
