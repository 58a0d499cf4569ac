/*
 * Assembles the application context from compiled-in values: one main window, settings the layer
 * accepts, the package record with its parsed version, the permissions resolved for the main
 * window, the default icon, and the embedded asset table behind an owning reader. build_context
 * calls the helpers in turn. A bad version, a bad window label or standard permissions that do not
 * resolve go to orven::fatal, which reports the error and unwinds the calling thread.
 */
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

// Only the global interface is enabled; when the application is built, the layer refuses a context
// that asks for the tray icon or any of the other options.
orven::AppSettings app_settings() {
  orven::AppSettings app;
  app.windows.push_back(main_window());
  app.tray_icon = false;
  app.global_interface = true;
  app.macos_private_api = false;
  app.gtk_application_id = false;
  return app;
}

// Every option the layer does not serve stays unset or empty, so the build does not refuse the
// context on its account.
orven::SecuritySettings security_settings() {
  orven::SecuritySettings security;
  security.csp = std::nullopt;
  security.dev_csp = std::nullopt;
  security.freeze_prototype = false;
  security.keep_csp_as_written = false;
  security.local_file_protocol = false;
  security.local_file_scope = {};
  security.pattern = orven::BridgePattern::Plain;
  security.capabilities = {};
  security.headers = {};
  return security;
}

orven::BuildSettings build_settings() {
  orven::BuildSettings build;
  build.page_folder = "../src";
  return build;
}

orven::PackagingSettings packaging_settings() {
  orven::PackagingSettings packaging;
  packaging.icons = {"icons/icon.ico", "icons/icon.png"};
  packaging.runtime_install = orven::RuntimeInstall::DownloadBootstrapperSilent;
  packaging.allow_downgrades = true;
  return packaging;
}

orven::SemVer parse_version(std::string_view text) {
  auto version = orven::SemVer::parse(text);
  if (!version) orven::fatal("invalid version \"" + std::string(text) + "\"", ORVEN_HERE);
  return *version;
}

// The label becomes the window pattern. "main" has no wildcard, so the standard set's grants cover
// that one window only, for local content, and the authority carries no denials.
orven::Authority permissions(std::string_view window_label) {
  const auto manifests = orven::builtin_manifests();
  auto pattern = orven::WindowPattern::compile(window_label);
  if (!pattern) orven::fatal("invalid window pattern \"" + std::string(window_label) + "\"", ORVEN_HERE);
  auto grants = orven::resolve_grants(manifests, orven::kStandardPermissions, *pattern);
  if (!grants) orven::fatal("the standard permissions do not resolve", ORVEN_HERE);
  return orven::Authority(std::move(*grants), {});
}

}  // namespace

orven::Context build_context(orven::AssetTable assets) {
  orven::Config config;
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  config.app = app_settings();
  config.security = security_settings();
  config.build = build_settings();
  config.packaging = packaging_settings();
  config.plugins = {};

  auto owned_assets = std::make_unique<orven::EmbeddedAssets>(assets);

  // The package and the authority read fields of config, so both must be made before config is
  // moved into the context below.
  orven::PackageInfo package{config.product_name, parse_version(config.version), kAuthors, kDescription, kPackageName};

  orven::Authority authority = permissions(config.app.windows.at(0).label);

  orven::Context context;
  context.config = std::move(config);
  context.package = std::move(package);
  context.extra_bytes = std::nullopt;
  context.authority = std::move(authority);
  // The icon only points at the constant pixels of kWindowIcon, which last for the whole run.
  context.default_window_icon = orven::Icon{kWindowIcon.data(), kIconSize, kIconSize};
  context.assets = std::move(owned_assets);
  context.page_scripts = {orven::global_interface_script()};
  return context;
}

}  // namespace virelka
