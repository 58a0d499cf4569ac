// The request filter: the application's pages reach nothing outside the
// application's own scheme. Page script runs unhindered (no content-security
// policy is involved); only the requests are blocked.
#include <filesystem>
#include <system_error>

#include "internal.hpp"

namespace orven {
namespace {

// Block everything, then let through the application's own origin and the
// addresses a page makes for itself.
constexpr const char* kRules = R"json([
  {"trigger": {"url-filter": ".*"}, "action": {"type": "block"}},
  {"trigger": {"url-filter": "^orven://localhost/"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^data:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^blob:"}, "action": {"type": "ignore-previous-rules"}},
  {"trigger": {"url-filter": "^about:"}, "action": {"type": "ignore-previous-rules"}}
])json";

struct Compiling {
  GMainLoop* loop;
  WebKitUserContentFilter* filter = nullptr;
  GError* error = nullptr;
};

void on_saved(GObject* store, GAsyncResult* result, gpointer data) {
  auto& compiling = *static_cast<Compiling*>(data);
  compiling.filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &compiling.error);
  g_main_loop_quit(compiling.loop);
}

}  // namespace

WebKitUserContentFilter* compile_request_filter(std::string* error) {
  // A fresh folder that only this user can enter, so the start needs no
  // usable cache folder and nothing else can swap the compiled rules.
  GError* folder_error = nullptr;
  gchar* folder = g_dir_make_tmp("orven-filter-XXXXXX", &folder_error);
  if (!folder) {
    if (error) *error = std::string("no private temporary folder to compile it in: ") + folder_error->message;
    g_error_free(folder_error);
    return nullptr;
  }

  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder);
  GBytes* rules = g_bytes_new_static(kRules, std::char_traits<char>::length(kRules));
  // The store answers on the main context; no window exists yet, so waiting
  // for it there runs nothing else.
  Compiling compiling{g_main_loop_new(nullptr, FALSE)};
  webkit_user_content_filter_store_save(store, "requests", rules, nullptr, on_saved, &compiling);
  g_main_loop_run(compiling.loop);
  g_main_loop_unref(compiling.loop);
  g_bytes_unref(rules);
  g_object_unref(store);

  // The compiled filter is held in memory from here on; its files are not
  // needed again.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  g_free(folder);

  if (compiling.error) {
    if (error) *error = std::string("the rules did not compile: ") + compiling.error->message;
    g_error_free(compiling.error);
  }
  return compiling.filter;
}

}  // namespace orven
