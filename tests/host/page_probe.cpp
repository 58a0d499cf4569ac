// Test and benchmark helper: the host's own start-up routine, unchanged, with
// an observer on the window's web view. When the page has finished loading
// it prints the wall-clock time, what the page shows and how the bridge
// answers, one line each. With --exit it then ends the process.
#include <gtk/gtk.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "startup.hpp"

namespace {

// Set once in main from a leading --exit argument. on_bridge_checked reads it after the last
// report line to decide whether to end the process.
bool exit_after_report = false;

// Evaluated in the page once loading finishes. It returns a JSON string with the progress text,
// the origin, whether the context is secure, and the type of the global interface's invoke
// function.
const char* const kPageState =
    "JSON.stringify({progress: document.getElementById('progressText').textContent,"
    " origin: location.origin, secure: isSecureContext,"
    " globalInterface: typeof (window.__ORVEN__ && window.__ORVEN__.core.invoke)})";

// Run as a function body through call_async_javascript_function, which is why it can use await and
// return. The first call goes through the global interface. The second posts straight to the
// message handler with a key the page builds itself. answer() turns a rejection into its message,
// so either outcome is printed as text.
const char* const kBridgeCheck = R"js(
  const answer = async (call) => { try { return await call(); } catch (e) { return String(e && e.message || e); } };
  return JSON.stringify({
    title: await answer(() => window.__ORVEN__.window.readTitle()),
    unkeyed: await answer(() => window.webkit.messageHandlers.orven.postMessage(
      { cmd: 'window.readTitle', key: '0'.repeat(32), args: '{}' })),
  });
)js";

// Copies the string that jsc_value_to_string allocates and then frees it with g_free.
std::string text_of(JSCValue* value) {
  gchar* s = jsc_value_to_string(value);
  std::string text = s;
  g_free(s);
  return text;
}

// The last step of the report chain: it prints the "bridge" line, then with --exit ends the
// process with 0 if the call returned a value and 1 if it failed.
void on_bridge_checked(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::printf("bridge %s\n", value ? text_of(value).c_str() : error->message);
  if (value) g_object_unref(value);
  if (exit_after_report) orven::exit_now(value ? 0 : 1);
}

// The second step: it prints the "page" line and then starts the bridge check, whether or not the
// evaluation succeeded.
void on_page_state(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::printf("page %s\n", value ? text_of(value).c_str() : error->message);
  if (value) g_object_unref(value);
  webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), kBridgeCheck, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_bridge_checked, nullptr);
}

// The hook for the "load-changed" signal. params[0] is the emitting web view and params[1] is the
// load event. Events other than finished are ignored. Returning TRUE keeps the hook installed, so
// every later finished load also reports.
gboolean on_load_changed(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  if (g_value_get_enum(&params[1]) != WEBKIT_LOAD_FINISHED) return TRUE;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // Wall-clock milliseconds since the epoch: seconds × 1000 plus nanoseconds / 1000000.
  std::printf("load-finished %lld\n", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&params[0]));
  std::printf("uri %s\n", webkit_web_view_get_uri(view));
  webkit_web_view_evaluate_javascript(view, kPageState, -1, nullptr, nullptr, nullptr, on_page_state, nullptr);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  // Line buffering sends each report line out as soon as it is printed, even when stdout is a
  // pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  exit_after_report = argc > 1 && std::strcmp(argv[1], "--exit") == 0;

  virelka::StartupSteps steps;
  auto build = steps.build_app;
  // Wraps the original build step: the app is built unchanged first, and only then is the hook
  // added.
  steps.build_app = [build](orven::Builder builder, orven::Context context) {
    auto app = build(std::move(builder), std::move(context));
    // Referencing the class creates the web view type and its signals, so the g_signal_lookup
    // below can find "load-changed". The reference is dropped right away.
    g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));  // registers its signals
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, on_load_changed, nullptr,
                               nullptr);
    return app;
  };
  return orven::run_main([&] { virelka::start(steps); });
}
