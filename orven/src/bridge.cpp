// The page-to-host bridge. A page reaches the host through one script
// message channel that every frame of the view can see, so what marks a
// call as the application's own is the bridge key, which only the top
// document of the application's own pages is given. Each message is
// checked in turn: its shape and size, the key, the address the view
// shows, the document it names, then the command against the authority.
// Every call names its document by a token that document's bridge draws at
// its start, since a document the window has navigated away from can still
// run and post with the same key from the same address: only the current
// document's calls are answered, and the document is no longer current as
// soon as another commits. The one message that is not a command, an empty
// cmd with the arguments "" or "start" (which no arguments object is
// written as), is the bridge script's open call for events: the host
// answers it with the events that wait for the page, so that listeners run
// as the page's own script and never as script the host evaluates (which
// would count as a user's action).
#include <cstring>
#include <functional>
#include <string>

#include "internal.hpp"

namespace orven {
namespace {

constexpr const char* kChannel = "orven";

struct Binding {
  App::State* state;
  WindowEntry* window;
};

// Each call names the document it comes from by a token of this many
// lower-case hex digits, which the document's bridge draws at its start; the
// first look refuses a longer document field.
constexpr std::size_t kDocumentTokenSize = 32;
static_assert(kDocumentTokenSize % 2 == 0, "the token is written as two hex digits a byte");

// The pauses before an open call refused for another reason than a newer
// document or call is opened again: the first, doubling up to the longest.
constexpr int kFirstReopenPauseMs = 50;
constexpr int kLongestReopenPauseMs = 3200;

// The first look at a message, taken by script in the message's own context
// before any of its texts is converted: converting a text to UTF-8 takes time
// in proportion to its length, and the conversion ends a text at its first
// lone surrogate. Lengths here are counted in UTF-16 units, which a text's
// UTF-8 bytes never undercut, so a text over its limit here is over it in
// bytes too. The document field may be left out (a message without one is
// refused later, once its key has been looked at); when it is there it is
// looked at as the other texts are. The context holds only what the host's
// own messages are read into, so its built-ins are the engine's own. The
// script answers the reason for refusing the message, or "" when it passes.
// clang-format off
std::string message_check_source() {
  return R"js((function (m) {
  'use strict';
  var fields = ['key', )js" + std::to_string(kMaxKey) + ", 'cmd', " + std::to_string(kMaxCommand) +
         ", 'args', " + std::to_string(kMaxMessageArgs) + ", 'document', " + std::to_string(kDocumentTokenSize) +
         R"js(];
  if (typeof m !== 'object' || m === null || Array.isArray(m)) return 'malformed message';
  for (var i = 0; i < fields.length; i += 2) {
    var text = m[fields[i]];
    if (text === undefined && fields[i] === 'document') continue;
    if (typeof text !== 'string') return 'malformed message';
    if (text.length > fields[i + 1]) return 'message too large';
    if (text.indexOf('\0') !== -1 || !text.isWellFormed()) return 'malformed message';
  }
  return '';
}))js";
}
// clang-format on

// The check made in `context`. Made once per context; the one of the last
// message is kept, and with it its context, so a new context at the same
// address cannot be taken for it.
JSCValue* message_check(JSCContext* context) {
  static JSCValue* check = nullptr;
  if (!check || jsc_value_get_context(check) != context) {
    if (check) g_object_unref(check);
    check = jsc_context_evaluate(context, message_check_source().c_str(), -1);
  }
  return check;
}

std::optional<std::string> check_message(JSCValue* message) {
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* verdict = jsc_value_function_call(message_check(context), JSC_TYPE_VALUE, message, G_TYPE_NONE);
  std::optional<std::string> problem = "malformed message";
  if (verdict && jsc_value_is_string(verdict)) {
    gchar* text = jsc_value_to_string(verdict);
    if (*text) {
      problem = text;
    } else {
      problem.reset();
    }
    g_free(text);
  }
  if (verdict) g_object_unref(verdict);
  jsc_context_clear_exception(context);
  return problem;
}

// A text of a message that passed its first look, in UTF-8; false when its
// bytes are over `limit`.
bool read_text(JSCValue* message, const char* name, std::size_t limit, std::string& out) {
  JSCValue* value = jsc_value_object_get_property(message, name);
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const bool fits = size <= limit;
  if (fits) out.assign(data ? data : "", size);
  g_bytes_unref(bytes);
  g_object_unref(value);
  return fits;
}

// The document field, when the message has one; empty when it has none.
bool read_document(JSCValue* message, std::string& out) {
  JSCValue* value = jsc_value_object_get_property(message, "document");
  const bool is_text = jsc_value_is_string(value);
  g_object_unref(value);
  out.clear();
  return !is_text || read_text(message, "document", kDocumentTokenSize, out);
}

}  // namespace

std::optional<std::string> read_message(JSCValue* message, BridgeMessage& out,
                                        const std::function<bool(std::string_view key)>& accepts) {
  if (auto problem = check_message(message)) return problem;
  if (!read_text(message, "key", kMaxKey, out.key)) return "message too large";
  if (accepts && !accepts(out.key)) return "not the application's page";
  if (!read_text(message, "cmd", kMaxCommand, out.cmd) || !read_text(message, "args", kMaxMessageArgs, out.args) ||
      !read_document(message, out.document)) {
    return "message too large";
  }
  return std::nullopt;
}

std::string refusal(std::string_view why) { return "refused: " + std::string(why); }

namespace {

void refuse(WebKitScriptMessageReply* reply, const std::string& why) {
  webkit_script_message_reply_return_error_message(reply, refusal(why).c_str());
}

void answer(WebKitScriptMessageReply* reply, JSCValue* message, const Answer& result) {
  if (!result.ok) return webkit_script_message_reply_return_error_message(reply, result.text.c_str());
  JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), result.text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// Answers the page's open call with every event that waits for it.
void hand_over(EventQueue& queue) {
  queue.entries += ']';
  JSCValue* value = jsc_value_new_string(queue.context, queue.entries.c_str());
  std::string().swap(queue.entries);
  webkit_script_message_reply_return_value(queue.reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(queue.reply);
  g_object_unref(queue.context);
  queue.reply = nullptr;
  queue.context = nullptr;
}

// Closes the open call with an error, after which its bridge opens no other.
void close_open_call(EventQueue& queue, std::string_view why) {
  refuse(queue.reply, std::string(why));
  webkit_script_message_reply_unref(queue.reply);
  g_object_unref(queue.context);
  queue.reply = nullptr;
  queue.context = nullptr;
}

bool is_document_token(std::string_view text) {
  return text.size() == kDocumentTokenSize && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The first call of a document ("start") makes it the window's current
// document, with no listeners and no events of an earlier one. The commit
// of a new document has dropped the one before already, and a realm's
// bridge starts once; the drop here is a backstop, so that a start never
// inherits what another document held.
void start_document(App::State& state, WindowEntry& window, const std::string& token) {
  drop_document(state, window);
  window.events.document_token = token;
}

// The bridge script's open call, of the current document: one call stays
// open for the page, so a newer one closes the one before.
void wait_for_events(WindowEntry& window, JSCValue* message, WebKitScriptMessageReply* reply) {
  EventQueue& queue = window.events;
  if (queue.reply) close_open_call(queue, kNewerCall);
  queue.reply = webkit_script_message_reply_ref(reply);
  queue.context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  if (!queue.entries.empty()) hand_over(queue);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto& binding = *static_cast<Binding*>(data);
  WindowEntry& window = *binding.window;
  App::State& state = *binding.state;

  // The key and the address are checked before the command and the
  // arguments are read: a message that is not the page's own costs no more.
  const char* uri = window.view ? webkit_web_view_get_uri(window.view) : nullptr;
  BridgeMessage m;
  if (auto problem = read_message(
          message, m, [&](std::string_view key) { return bridge_accepts(uri ? uri : "", key, state.key); })) {
    refuse(reply, *problem);
    return TRUE;
  }
  // Every call names its document, and only the current document's are
  // answered: one the window has navigated away from may still run, and
  // shows the same address and holds the same key.
  if (!is_document_token(m.document)) {
    refuse(reply, "malformed message");
    return TRUE;
  }
  const std::string& cmd = m.cmd;
  const bool opens = cmd.empty() && (m.args.empty() || m.args == "start");
  if (opens && m.args == "start") {
    start_document(state, window, m.document);
  } else if (m.document != window.events.document_token) {
    refuse(reply, std::string(kNewerDocument));
    return TRUE;
  }
  if (opens) {
    wait_for_events(window, message, reply);
    return TRUE;
  }
  const std::size_t dot = cmd.find('.');
  const CommandKey command{cmd.substr(0, dot == std::string::npos ? 0 : dot),
                           dot == std::string::npos ? cmd : cmd.substr(dot + 1)};
  if (!state.context.authority.allows(command, Caller{window.label, window.label, ExecutionContext::Local})) {
    refuse(reply, cmd + " is not permitted");
    return TRUE;
  }
  // An event's payload goes on to the pages as the text it came as, so only
  // a send's arguments are scanned here; every other command's are parsed.
  if (command.plugin == "signal" && (command.command == "send" || command.command == "sendTo")) {
    const auto members = json_members(m.args);
    if (!members) {
      refuse(reply, "malformed message");
      return TRUE;
    }
    answer(reply, message, send_event(state, command.command, *members));
    return TRUE;
  }
  JSCValue* parsed = jsc_value_new_from_json(jsc_value_get_context(message), m.args.c_str());
  if (!parsed || !jsc_value_is_object(parsed) || jsc_value_is_array(parsed)) {
    if (parsed) g_object_unref(parsed);
    jsc_context_clear_exception(jsc_value_get_context(message));
    refuse(reply, "malformed message");
    return TRUE;
  }
  answer(reply, message, run_command(state, window, command.plugin, command.command, parsed));
  g_object_unref(parsed);
  return TRUE;
}

// A document that commits replaces the window's current one at once, before
// its own bridge starts: from then on the one replaced gets no answer, even
// if the new document's start never comes. A same-document move (pushState,
// a hash change) commits nothing and keeps the document.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& binding = *static_cast<Binding*>(data);
  drop_document(*binding.state, *binding.window);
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

void drop_document(App::State& state, WindowEntry& window) {
  EventQueue& queue = window.events;
  if (queue.reply) close_open_call(queue, kNewerDocument);
  std::erase_if(state.listeners, [&](const Listener& l) { return l.window == &window; });
  queue.clear();
}

bool queue_event(WindowEntry& window, std::string_view entry) {
  EventQueue& queue = window.events;
  // The list as it is handed over: what waits, a comma, this event and the
  // closing bracket.
  if (!queue.entries.empty() && queue.entries.size() + 1 + entry.size() + 1 > kMaxWaitingEventBytes) return false;
  queue.entries += queue.entries.empty() ? '[' : ',';
  queue.entries += entry;
  // Answered on a later turn: reading a large event and making its answer
  // are each a long step, and they do not hold the main loop together.
  if (queue.reply && !queue.turn) {
    queue.turn = g_idle_add(
        [](gpointer data) {
          EventQueue& waiting = static_cast<WindowEntry*>(data)->events;
          waiting.turn = 0;
          if (waiting.reply && !waiting.entries.empty()) hand_over(waiting);
          return G_SOURCE_REMOVE;
        },
        &window);
  }
  return true;
}

bool is_app_address(std::string_view uri) {
  const std::string_view origin = kAppOrigin;
  if (uri.size() < origin.size()) return false;
  for (std::size_t i = 0; i < origin.size(); ++i) {
    if (g_ascii_tolower(uri[i]) != origin[i]) return false;
  }
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
}

bool bridge_accepts(std::string_view view_uri, std::string_view message_key, const BridgeKey& key) {
  if (!is_app_address(view_uri)) return false;
  const std::string expected = to_hex(key);
  if (message_key.size() != expected.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(message_key[i] ^ expected[i]);
  return difference == 0;
}

// Everything the script uses later is taken here, before any page script
// runs, so that nothing the page replaces afterwards (the handler's
// postMessage, Function.prototype.call, JSON.stringify, ...) ever sees the
// key or the message that holds it.
// clang-format off
std::string bridge_script(const BridgeKey& key) {
  return R"js((function () {
  'use strict';
  // document.open() runs the document-start scripts again in the same
  // realm, whose bridge is already installed and current: that one stays,
  // and nothing here runs again (nor reads anything the page has replaced
  // since).
  if ('__ORVEN_BRIDGE__' in window) return;
  var key = ')js" + to_hex(key) + R"js(';
  var channel = window.webkit.messageHandlers.)js" + kChannel + R"js(;
  var post = channel.postMessage;
  var apply = Reflect.apply;
  var stringify = JSON.stringify;
  var toText = String;
  var PromiseType = Promise;
  var TypeErrorType = TypeError;
  var freeze = Object.freeze;
  var create = Object.create;
  var parse = JSON.parse;
  var then = PromiseType.prototype.then;
  var defineProperty = Object.defineProperty;
  var later = setTimeout;
  var isArray = Array.isArray;
  var handlers = create(null);
  // A token of this document's own, which names its every call: the host
  // answers only the current document's, so that an earlier document whose
  // script context lives on can neither act for this one nor take its
  // events.
  var token = '';
  var bytes = new Uint8Array()js" + std::to_string(kDocumentTokenSize / 2) + R"js();
  crypto.getRandomValues(bytes);
  for (var b = 0; b < bytes.length; b++) token += (bytes[b] < 16 ? '0' : '') + bytes[b].toString(16);
  // then() asks the promise's constructor for the species of the promise it
  // makes; an own constructor that is undefined gives the engine's own
  // Promise, whatever the page does to Promise.prototype.constructor or to
  // Promise[Symbol.species].
  var plain = create(null);
  plain.value = undefined;
  freeze(plain);
  function copyable(name, value) {
    var kind = typeof value;
    if (kind === 'function' || kind === 'symbol' || kind === 'bigint') {
      throw new TypeErrorType('a ' + kind + ' cannot be sent' + (name ? ' (at "' + name + '")' : ''));
    }
    return value;
  }
  function fail(error) { return new PromiseType(function (resolve, reject) { reject(error); }); }
  // A call that a newer document, or a newer call of this one, has taken
  // the place of is not opened again. Any other refusal ends nothing: the
  // call is opened again a little later, at pauses that double up to a few
  // seconds, until one is taken. A refused first call is not: the host takes
  // a first call as the newest document's, so sending it again later could
  // take the events of a document that came after this one.
  var newerDocument = ')js" + refusal(kNewerDocument) + R"js(';
  var newerCall = ')js" + refusal(kNewerCall) + R"js(';
  var firstPause = )js" + std::to_string(kFirstReopenPauseMs) + R"js(;
  var longestPause = )js" + std::to_string(kLongestReopenPauseMs) + R"js(;
  var pause = firstPause;
  // Events come as the answer to a call that stays open: each answer is a
  // JSON list of events, each with its name, the ids of its listeners and
  // its payload, parsed once and handed to each listener in turn.
  function receive(text) {
    pause = firstPause;
    wait(false);
    var events = parse(text);
    for (var i = 0; i < events.length; i++) {
      var e = events[i], ids = e.ids;
      if (!isArray(ids)) continue;
      for (var j = 0; j < ids.length; j++) {
        var h = handlers[ids[j]];
        if (typeof h !== 'function') continue;
        try {
          h({ event: e.event, id: ids[j], payload: e.payload });
        } catch (error) {
          later(function () { throw error; }, 0);
        }
      }
    }
  }
  function refused(error) {
    var why = error !== null && typeof error === 'object' ? error.message : error;
    if (why === newerDocument || why === newerCall) return;
    later(function () { wait(false); }, pause);
    pause = pause * 2 < longestPause ? pause * 2 : longestPause;
  }
  function stop() {}
  function wait(fresh) {
    var call = apply(post, channel, [{ key: key, cmd: '', args: fresh ? 'start' : '', document: token }]);
    defineProperty(call, 'constructor', plain);
    apply(then, call, [receive, fresh ? stop : refused]);
  }
  wait(true);
  Object.defineProperty(window, '__ORVEN_BRIDGE__', {
    value: freeze({
      invoke: function (cmd, args) {
        var name = toText(cmd), text;
        try {
          text = apply(stringify, null, [args === undefined ? {} : args, copyable]);
        } catch (e) {
          return fail(new TypeErrorType('orven: the arguments of ' + name + ' cannot be sent: ' + (e && e.message)));
        }
        if (typeof text !== 'string') return fail(new TypeErrorType('orven: the arguments of ' + name + ' cannot be sent'));
        return apply(post, channel, [{ key: key, cmd: name, args: text, document: token }]);
      },
      watch: function (id, handler) { handlers[id] = handler; },
      unwatch: function (id) { delete handlers[id]; }
    })
  });
})();
)js";
}
// clang-format on

void install_bridge(WebKitUserContentManager* content, App::State& state, WindowEntry& window) {
  add_script(content, bridge_script(state.key).c_str());
  for (std::string_view page_script : state.context.page_scripts) add_script(content, std::string(page_script).c_str());
  if (state.request_filter) webkit_user_content_manager_add_filter(content, state.request_filter);

  const auto unbind = [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); };
  const std::string signal = std::string("script-message-with-reply-received::") + kChannel;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_message), new Binding{&state, &window}, unbind,
                        GConnectFlags(0));
  g_signal_connect_data(window.view, "load-changed", G_CALLBACK(on_load_changed), new Binding{&state, &window}, unbind,
                        GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);
}

}  // namespace orven
