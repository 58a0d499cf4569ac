// The catalogue of the layer's built-in commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orven/permissions.hpp"

namespace orven {

inline constexpr std::string_view kCoreManifest = "orven";

struct PluginCommands {
  std::string name;
  std::vector<std::string> standard;  // granted by the plug-in's standard set
  std::vector<std::string> others;
};

// The nine plug-ins in the order application, signal, picture, menu, path,
// handle, tray, view, window.
const std::vector<PluginCommands>& builtin_commands();

std::string standard_set_name(std::string_view plugin);
std::string permit_name(std::string_view plugin, std::string_view command);
std::string refuse_name(std::string_view plugin, std::string_view command);

}  // namespace orven
