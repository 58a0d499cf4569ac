// Permissions: which of the layer's built-in commands a page may call.
//
// Each plug-in of the layer (application, signal, picture, menu, path,
// handle, tray, view, window) has a manifest with two records per command,
// "<plug-in>.permit.<command>" and "<plug-in>.refuse.<command>", and a
// standard set naming the permitting records it grants by default. The layer's
// own manifest, "orven", has no records; its standard set names the nine
// plug-ins' standard sets. Resolving a set against a window pattern gives the
// grant table, and the grant table with the denials and scopes makes the
// authority that the bridge consults.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orven {

struct PermissionRecord {
  std::string name;
  std::vector<std::string> allows;  // command names within the plug-in
  std::vector<std::string> denies;
};

struct Manifest {
  std::string name;
  std::vector<std::string> default_set;  // permission or set names, in order
  std::vector<PermissionRecord> records;
};

// The name of the layer's standard set: every plug-in's standard set.
inline constexpr std::string_view kStandardPermissions = "orven.standard";

// The layer's ten manifests: "orven" first, then the nine plug-ins in the
// order application, signal, picture, menu, path, handle, tray, view, window.
std::vector<Manifest> builtin_manifests();

// A window-label pattern: '*' matches any run of characters, '?' any one
// character, and every other character itself.
class WindowPattern {
 public:
  // Nothing when the pattern is empty or holds a character outside letters,
  // digits, '-', '_', '*' and '?'.
  static std::optional<WindowPattern> compile(std::string_view text);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }
  bool operator==(const WindowPattern& other) const { return text_ == other.text_; }

 private:
  explicit WindowPattern(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Where a call's content comes from. The bridge takes calls from the
// application's own pages only, so every grant and every call is local.
enum class ExecutionContext { Local };

struct Grant {
  ExecutionContext context = ExecutionContext::Local;
  std::vector<WindowPattern> windows;
  std::vector<WindowPattern> views;
  std::optional<std::string> scope;
  bool operator==(const Grant& other) const {
    return context == other.context && windows == other.windows && views == other.views && scope == other.scope;
  }
};

struct CommandKey {
  std::string plugin;
  std::string command;
  bool operator<(const CommandKey& other) const {
    return plugin != other.plugin ? plugin < other.plugin : command < other.command;
  }
  bool operator==(const CommandKey& other) const { return plugin == other.plugin && command == other.command; }
};

using GrantTable = std::map<CommandKey, std::vector<Grant>>;

// Resolves the set named `set` (a standard set of a manifest, or a set of
// sets) to one grant per permitted command, for local content of the windows
// matching `window_pattern`. Nothing when a name does not resolve.
std::optional<GrantTable> resolve_grants(const std::vector<Manifest>& manifests, std::string_view set,
                                         const WindowPattern& window_pattern);

// Where a call comes from, as the bridge sees it.
struct Caller {
  std::string window;  // the calling window's label
  std::string view;    // the calling web view's label
  ExecutionContext context;
};

class Authority {
 public:
  Authority() = default;
  Authority(GrantTable allowed, GrantTable denied) : allowed_(std::move(allowed)), denied_(std::move(denied)) {}

  // A call is allowed when a grant of its command matches the caller and no
  // denial does.
  bool allows(const CommandKey& command, const Caller& caller) const;

  const GrantTable& allowed() const { return allowed_; }
  const GrantTable& denied() const { return denied_; }
  const std::map<CommandKey, std::vector<std::string>>& command_scopes() const { return command_scopes_; }
  const std::vector<std::string>& global_scopes() const { return global_scopes_; }

  bool operator==(const Authority& other) const {
    return allowed_ == other.allowed_ && denied_ == other.denied_ && command_scopes_ == other.command_scopes_ &&
           global_scopes_ == other.global_scopes_;
  }

 private:
  GrantTable allowed_;
  GrantTable denied_;
  std::map<CommandKey, std::vector<std::string>> command_scopes_;
  std::vector<std::string> global_scopes_;
};

}  // namespace orven
