// The page-to-host bridge. A page reaches the host through one script
// message channel; the host only listens to pages of the application's own
// origin that present the bridge key. No command is registered, so every
// accepted call is answered with an error.
#include <string>

#include "internal.hpp"

namespace orven {
namespace {

constexpr const char* kChannel = "orven";

struct Binding {
  WebKitWebView* view;
  BridgeKey key;
};

std::string string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return {};
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  g_object_unref(value);
  return text;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  const auto& binding = *static_cast<const Binding*>(data);
  const char* uri = webkit_web_view_get_uri(binding.view);
  if (!bridge_accepts(uri ? uri : "", string_property(message, "key"), binding.key)) {
    webkit_script_message_reply_return_error_message(reply, "refused");
    return TRUE;
  }
  const std::string answer = "unknown command: " + string_property(message, "cmd");
  webkit_script_message_reply_return_error_message(reply, answer.c_str());
  return TRUE;
}

// Scripts run in the top frame of the application's own pages only.
void add_script(WebKitUserContentManager* content, const char* source) {
  const std::string pattern = std::string(kAppOrigin) + "/*";
  const char* const allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

bool bridge_accepts(std::string_view view_uri, std::string_view message_key, const BridgeKey& key) {
  const std::string prefix = std::string(kAppOrigin) + "/";
  if (view_uri.substr(0, prefix.size()) != prefix) return false;
  const std::string expected = to_hex(key);
  if (message_key.size() != expected.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) difference |= static_cast<unsigned char>(message_key[i] ^ expected[i]);
  return difference == 0;
}

std::string bridge_script(const BridgeKey& key) {
  return R"js((function () {
  'use strict';
  var key = ')js" + to_hex(key) + R"js(';
  var channel = window.webkit.messageHandlers.)js" + kChannel + R"js(;
  Object.defineProperty(window, '__ORVEN_BRIDGE__', {
    value: Object.freeze({
      invoke: function (cmd, args) {
        return channel.postMessage({ key: key, cmd: String(cmd), args: args === undefined ? {} : args });
      }
    })
  });
})();
)js";
}

void install_bridge(WebKitUserContentManager* content, WebKitWebView* view, const App::State& state) {
  add_script(content, bridge_script(state.key).c_str());
  for (std::string_view page_script : state.context.page_scripts) add_script(content, std::string(page_script).c_str());

  const std::string signal = std::string("script-message-with-reply-received::") + kChannel;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_message), new Binding{view, state.key},
                        [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);
}

}  // namespace orven
