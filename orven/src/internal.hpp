// Pieces of the GTK/WebKitGTK application shared between its source files.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orven/app.hpp"

namespace orven {

// The events waiting for a window's page, and the page's open call that
// they are the answer to. Each document the window shows names its every
// call with a token its bridge draws at start; only the current document's
// calls are answered, and its bridge keeps one call open at a time. Events that come while none is open
// wait here as a JSON list without its closing bracket, so that each event
// is appended in place. An open call that finds events waiting is answered
// at once; events that come while a call is open answer it on a later turn
// of the main loop. The answer is made in the script context of the call it
// answers.
struct EventQueue {
  std::string document_token;  // the current document's; empty between a commit and its start
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  std::string entries;  // "[" and the entries with commas between, or empty
  guint turn = 0;       // the main loop's source that answers

  EventQueue() = default;
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;
  ~EventQueue() { clear(); }

  // Lets go of the open call (unanswered), the events and the pending turn.
  void clear() {
    if (turn) g_source_remove(turn);
    turn = 0;
    if (reply) webkit_script_message_reply_unref(reply);
    reply = nullptr;
    if (context) g_object_unref(context);
    context = nullptr;
    std::string().swap(entries);
    document_token.clear();
  }
};

// One open window with its web view.
struct WindowEntry {
  std::string label;
  const WindowConfig* config;
  GtkWindow* window = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
  EventQueue events = {};
};

// The most listeners the page of one window may hold, and the most bytes of
// events that may wait for it, as the list the page is handed: both its
// brackets and the commas counted. A single event larger than that still
// waits alone.
inline constexpr std::size_t kMaxListeners = 4096;
inline constexpr std::size_t kMaxWaitingEventBytes = 32u << 20;

// The longest event name, in bytes, and the most bytes of event names the
// listeners of one page may hold together.
inline constexpr std::size_t kMaxEventName = 1024;
inline constexpr std::size_t kMaxListenedNames = 1u << 20;

struct Listener {
  std::uint64_t id;
  std::string event;
  WindowEntry* window;
};

struct App::State {
  Context context;
  BridgeKey key;
  WebKitWebContext* web_context = nullptr;        // keeps its profile on disk
  WebKitWebContext* ephemeral_context = nullptr;  // made for the first window that keeps nothing
  WebKitUserContentFilter* request_filter = nullptr;
  int open_windows = 0;
  std::vector<std::unique_ptr<WindowEntry>> windows;
  std::vector<Listener> listeners;
  std::uint64_t next_listener = 1;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (web_context) g_object_unref(web_context);
    if (ephemeral_context) g_object_unref(ephemeral_context);
    if (request_filter) webkit_user_content_filter_unref(request_filter);
  }
};

// A web context whose views can load the application's assets.
WebKitWebContext* make_web_context(const App::State& state, bool ephemeral);

// Serves the application's assets to web views of this context.
void register_app_scheme(WebKitWebContext* web_context, const App::State& state);

// The bridge start-up script, holding the key.
std::string bridge_script(const BridgeKey& key);

// Adds the bridge, the page scripts and the request filter to a new web
// view's content, and answers the messages of the window's page.
void install_bridge(WebKitUserContentManager* content, App::State& state, WindowEntry& window);

inline constexpr std::size_t kMaxCommand = 128;
inline constexpr std::size_t kMaxKey = 64;

struct BridgeMessage {
  std::string key, cmd, args;
  std::string document;  // empty when the message has no document field
};

// Reads a message's texts (key, cmd, args and the document field, which may
// be left out) with their full lengths; the reason for refusing it when it
// is not an object of those texts, a text holds a NUL or a lone surrogate,
// or a text is longer than its limit. Every text is checked before any is
// read, and the key is read first: when `accepts` refuses it, that is the
// reason ("not the application's page") and nothing more is read.
std::optional<std::string> read_message(JSCValue* message, BridgeMessage& out,
                                        const std::function<bool(std::string_view key)>& accepts = nullptr);

// What a call is refused with: "refused: " and the reason.
std::string refusal(std::string_view why);

// The reasons the bridge script opens no other call after: a call of a
// document the window no longer shows, and an open call that a newer one of
// the same document takes the place of.
inline constexpr std::string_view kNewerDocument = "superseded by a newer document";
inline constexpr std::string_view kNewerCall = "superseded by a newer call";

// Forgets the window's current document, as another one commits or starts:
// its open call is refused, its listeners and the events waiting for it are
// dropped, and none of its calls is answered again.
void drop_document(App::State& state, WindowEntry& window);

// What a command answers: a JSON value, or an error text.
struct Answer {
  bool ok;
  std::string text;
};

// Queues an event for a window's page, as a JSON object with the event's
// name, the ids of the listeners it is for and its payload, and answers the
// page's open call when there is one. False when too much already waits
// for the page.
bool queue_event(WindowEntry& window, std::string_view entry);

// The members of a JSON text that is one object: each name with its
// value's text as written. Nothing when the text is not one JSON object.
using JsonMembers = std::vector<std::pair<std::string, std::string_view>>;
std::optional<JsonMembers> json_members(std::string_view text);

// Reads a JSON string as written (quotes included) whole into UTF-8. The
// reason for refusing it when it is not a JSON string or holds a NUL
// character or a lone surrogate.
std::optional<std::string> read_json_string(std::string_view literal, std::string& out);

// Sends an event (signal.send or signal.sendTo) from the members of its
// arguments: each page with listeners for it is sent it once.
Answer send_event(App::State& state, std::string_view command, const JsonMembers& args);

// Reads a text value whole. The reason for refusing it when it is not a
// text, or holds a NUL character or a lone surrogate, which the host's
// UTF-8 texts could not keep apart from other values.
std::optional<std::string> whole_text(JSCValue* value, std::string& out);

// Runs one permitted command for a page of the window.
Answer run_command(App::State& state, WindowEntry& caller, std::string_view plugin, std::string_view command,
                   JSCValue* args);

// Compiles the filter that blocks every request outside the application's
// own scheme (and the page's data: and blob: addresses) in a private
// temporary folder, which is removed again; nothing, with the reason, when
// no such folder can be made or the rules do not compile.
WebKitUserContentFilter* compile_request_filter(std::string* error);

void create_window(App::State& state, const WindowConfig& config);

}  // namespace orven
