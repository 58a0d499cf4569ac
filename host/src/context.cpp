#include "context.hpp"

#include <memory>
#include <string>

#include "icon.hpp"
#include "orven/runtime.hpp"

namespace virelka {
namespace {

constexpr std::string_view kAuthors = "Quillane <quillane@virelka.rs>";
constexpr std::string_view kDescription = "Virelka";
constexpr std::string_view kPackageName = "virelka_quillane";

orven::WindowConfig main_window() {
  orven::WindowConfig w;
  w.label = "main";
  w.create = true;
  w.url = "index.html";
  w.title = std::string(kProductName);
  w.width = 1440;
  w.height = 900;
  w.min_width = 1050;
  w.min_height = 720;
  w.center = false;  // no position: the window manager places it
  w.resizable = true;
  w.maximizable = true;
  w.minimizable = true;
  w.closable = true;
  w.fullscreen = false;
  w.maximized = false;
  w.focus = true;
  w.focusable = true;
  w.visible = true;
  w.decorations = true;
  w.transparent = false;
  w.always_on_top = false;
  w.always_on_bottom = false;
  w.visible_on_all_workspaces = false;
  w.skip_taskbar = false;
  w.drag_drop = true;
  w.incognito = false;
  w.javascript_disabled = false;
  return w;
}

orven::SemVer parse_version(std::string_view text) {
  auto version = orven::SemVer::parse(text);
  if (!version) orven::fatal("invalid version \"" + std::string(text) + "\"", ORVEN_HERE);
  return *version;
}

}  // namespace

orven::Context build_context(orven::AssetTable assets) {
  orven::Config config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.windows.push_back(main_window());

  auto owned_assets = std::make_unique<orven::EmbeddedAssets>(assets);

  orven::PackageInfo package{config.product_name, parse_version(config.version), kAuthors, kDescription,
                             kPackageName};

  orven::Context context;
  context.config = std::move(config);
  context.package = std::move(package);
  context.default_window_icon = orven::Icon{kWindowIcon.data(), kIconSize, kIconSize};
  context.assets = std::move(owned_assets);
  context.page_scripts = {orven::global_interface_script()};
  return context;
}

}  // namespace virelka
