#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "internal.hpp"
#include "orven/runtime.hpp"

namespace orven {
namespace {

BridgeKey random_key() {
  BridgeKey key{};
  std::size_t filled = 0;
  while (filled < key.size()) {
    const ssize_t n = getrandom(key.data() + filled, key.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      fatal("unable to read the system's random generator: " + OsError{errno}.debug_text(), ORVEN_HERE);
    }
    filled += static_cast<std::size_t>(n);
  }
  return key;
}

// The application's own cache folder, named after its identifier.
std::string app_cache_folder(const std::string& identifier) {
  gchar* folder = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  std::string out = folder;
  g_free(folder);
  return out;
}

}  // namespace

WebKitWebContext* make_web_context(const App::State& state, bool ephemeral) {
  WebKitWebsiteDataManager* data;
  if (ephemeral) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    // The web view's profile lives in folders named after the application.
    const std::string& id = state.context.config.identifier;
    gchar* data_dir = g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr);
    data = webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory",
                                           app_cache_folder(id).c_str(), nullptr);
    g_free(data_dir);
  }
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_app_scheme(web_context, state);
  return web_context;
}

namespace {

void set_default_icon(const Icon& icon) {
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(icon.rgba, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                               static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_default_icon(pixbuf);
  g_object_unref(pixbuf);
}

}  // namespace

std::string Error::debug_text() const { return "Error { kind: " + kind + ", message: \"" + message + "\" }"; }

std::string to_hex(const BridgeKey& key) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : key) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

Builder Builder::make_default() { return Builder(random_key()); }

// What this layer provides: pages served under no content-security policy,
// no extra headers, no prototype freezing, no local-file protocol and the
// plain bridge, with the page-side interface as one global object, and no
// tray icon, GTK application identifier or private macOS interfaces.
// Anything else is refused rather than silently ignored.
namespace {
std::optional<std::string> unsupported_setting(const Config& config) {
  const SecuritySettings& s = config.security;
  if (s.csp || s.dev_csp) return "a content-security policy";
  if (!s.headers.empty()) return "extra response headers";
  if (s.freeze_prototype) return "freezing the object prototype";
  if (s.local_file_protocol || !s.local_file_scope.empty()) return "the local-file protocol";
  if (!s.capabilities.empty()) return "inline capabilities";
  const AppSettings& app = config.app;
  if (!app.global_interface) return "pages without the global interface";
  if (app.tray_icon) return "a tray icon";
  if (app.gtk_application_id) return "a GTK application identifier";
  if (app.macos_private_api) return "the private macOS interfaces";
  return std::nullopt;
}
}  // namespace

// The program keeps its own name: no GTK application is registered, so no
// identifier replaces it and every start opens its own window.
std::variant<App, Error> Builder::build(Context context) && {
  if (auto setting = unsupported_setting(context.config)) {
    return Error{"UnsupportedSetting", "this layer does not provide " + *setting};
  }
  g_set_application_name(context.package.name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Error{"NoDisplay", "GTK could not open a display"};

  auto state = std::make_unique<App::State>();
  state->context = std::move(context);
  state->key = key_;
  state->context.assets->setup();
  state->web_context = make_web_context(*state, false);
  // No window opens without the request filter.
  std::string filter_error;
  state->request_filter = compile_request_filter(&filter_error);
  if (!state->request_filter) return Error{"RequestFilter", filter_error};
  if (state->context.default_window_icon) set_default_icon(*state->context.default_window_icon);
  return App(std::move(state));
}

App::App(std::unique_ptr<State> state) : state_(std::move(state)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

void App::run() {
  for (const WindowConfig& window : state_->context.config.app.windows) {
    if (window.create) create_window(*state_, window);
  }
  gtk_main();
  exit_now(EXIT_SUCCESS);
}

}  // namespace orven
