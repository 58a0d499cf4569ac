// The request filter: the application's pages reach nothing outside the
// application's own scheme. Page script runs unhindered (no content-security
// policy is involved); only the requests are blocked.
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

WebKitUserContentFilter* compile_request_filter(const std::string& folder, std::string* error) {
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
  GBytes* rules = g_bytes_new_static(kRules, std::char_traits<char>::length(kRules));
  // The store answers on the main context; no window exists yet, so waiting
  // for it there runs nothing else.
  Compiling compiling{g_main_loop_new(nullptr, FALSE)};
  webkit_user_content_filter_store_save(store, "requests", rules, nullptr, on_saved, &compiling);
  g_main_loop_run(compiling.loop);
  g_main_loop_unref(compiling.loop);
  g_bytes_unref(rules);
  g_object_unref(store);
  if (compiling.error) {
    if (error) *error = compiling.error->message;
    g_error_free(compiling.error);
  }
  return compiling.filter;
}

}  // namespace orven
