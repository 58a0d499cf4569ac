/*
 * Exercises the host side of the page bridge with real JavaScriptCore values: which origin and key
 * may use the bridge, how a posted message is read and limited, how text and JSON arguments are
 * decoded, and how waiting events are bounded. Other tests run the shipped scripts in a bare
 * context whose host objects are played by script: the global interface script must send every
 * manifest command through __ORVEN_BRIDGE__.invoke, and the bridge script must reopen its pending
 * call with growing pauses only after some refusals.
 */
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <set>
#include <string>
#include <vector>

#include "internal.hpp"
#include "orven/app.hpp"
#include "orven/context.hpp"
#include "orven/permissions.hpp"

namespace {

// Owns one script context for the test's lifetime and releases it on destruction; eval returns a
// new value reference for the caller to release, and text does that itself after copying the
// result into a std::string and freeing the engine's copy.
struct Js {
  JSCContext* context = jsc_context_new();
  ~Js() { g_object_unref(context); }
  JSCValue* eval(const std::string& code) { return jsc_context_evaluate(context, code.c_str(), -1); }
  std::string text(const std::string& code) {
    JSCValue* v = eval(code);
    gchar* s = jsc_value_to_string(v);
    std::string out = s;
    g_free(s);
    g_object_unref(v);
    return out;
  }
};

// Acceptance needs the scheme orven and the host localhost, both matched without regard to case,
// with no port and no user part, followed by a path, query, fragment or nothing; the key must be
// the full hex text of the builder's key, so 31 digits or none are refused.
TEST(Bridge, AcceptsOnlyTheAppOriginWithTheKey) {
  const orven::BridgeKey key = orven::Builder::make_default().bridge_key();
  const std::string good = orven::to_hex(key);
  const struct {
    const char* uri;
    std::string key;
    bool accepted;
  } cases[] = {
      {"orven://localhost/index.html", good, true},
      {"orven://localhost/", good, true},
      {"orven://localhost/index.html", good.substr(0, 31), false},
      {"orven://localhost/index.html", "", false},
      {"orven://localhost.example/index.html", good, false},
      {"orven://localhost:8080/index.html", good, false},
      {"orven://other/index.html", good, false},
      {"orven://user:pw@localhost/index.html", good, false},
      {"orven://localhost", good, true},
      {"orven://LOCALHOST/index.html", good, true},
      {"ORVEN://LocalHost?x", good, true},
      {"orven://Localhost#x", good, true},
      {"orven://LOCALHOST:8080/index.html", good, false},
      {"orven://user@LOCALHOST/index.html", good, false},
      {"orven://localhost@other/index.html", good, false},
      {"orven://localhostx/index.html", good, false},
      {"orven:/localhost/index.html", good, false},
      {"xorven://localhost/index.html", good, false},
      {"data:text/html,orven://localhost/", good, false},
      {"https://localhost/index.html", good, false},
      {"file:///index.html", good, false},
      {"", good, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(orven::bridge_accepts(c.uri, c.key, key), c.accepted) << c.uri << " key " << c.key;
  }
  // The key with any one of its digits changed, the first and the last too.
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string other = good;
    other[at] = other[at] == '0' ? '1' : '0';
    EXPECT_FALSE(orven::bridge_accepts("orven://localhost/index.html", other, key)) << "digit " << at << " changed";
  }
}

// Two builders made in turn must not share a key, and its hex text is 32 characters long.
TEST(Bridge, EveryBuilderHasAFreshKey) {
  const auto a = orven::Builder::make_default().bridge_key();
  const auto b = orven::Builder::make_default().bridge_key();
  EXPECT_NE(a, b);
  EXPECT_EQ(orven::to_hex(a).size(), 32u);
}

TEST(Bridge, MessagesAreReadWithTheirFullLength) {
  struct Case {
    const char* message;  // a script expression
    const char* refusal;  // nullptr: read
  };
  const std::string key(32, 'a');
  const Case cases[] = {
      {"({ key: 'K', cmd: 'window.readTitle', args: '{}' })", nullptr},
      {"({ key: 'K\\0tail', cmd: 'window.readTitle', args: '{}' })", "malformed message"},
      {"({ key: 'K', cmd: 'window.readTitle\\0x', args: '{}' })", "malformed message"},
      {"({ key: 'K', cmd: 'window.readTitle', args: '{\"a\":\"\\0\"}' })", "malformed message"},
      {"({ key: 'K', cmd: 'window.readTitle' })", "malformed message"},
      {"({ key: 'K', cmd: 7, args: '{}' })", "malformed message"},
      {"['K', 'window.readTitle', '{}']", "malformed message"},
      {"'K'", "malformed message"},
      {"({ key: 'K', cmd: 'x'.repeat(129), args: '{}' })", "message too large"},
      {"({ key: 'K', cmd: 'c', args: 'x'.repeat((1 << 20) + 1) })", "message too large"},
      {"({ key: 'K', cmd: 'c', args: 'x'.repeat(1 << 20) })", nullptr},
      // Over a limit in UTF-16 units, or only in UTF-8 bytes.
      {"({ key: 'K'.repeat(65), cmd: 'c', args: '{}' })", "message too large"},
      {"({ key: 'K', cmd: '\\u010d'.repeat(65), args: '{}' })", "message too large"},
      {"({ key: 'K', cmd: 'c', args: '\\u010d'.repeat((1 << 19) + 1) })", "message too large"},
      {"({ key: 'K', cmd: '\\u010d'.repeat(64), args: '{}' })", nullptr},
      // A lone surrogate would end the text where it stands.
      {"({ key: 'K\\ud800tail', cmd: 'window.readTitle', args: '{}' })", "malformed message"},
      {"({ key: 'K', cmd: 'window.readTitle\\ud800garbage', args: '{}' })", "malformed message"},
      {"({ key: 'K', cmd: 'signal.listen\\udbff!!', args: '{}' })", "malformed message"},
      {"({ key: 'K', cmd: 'window.readTitle', args: '{}\\ud800 not JSON' })", "malformed message"},
      {"({ key: 'K', cmd: 'window.readTitle', args: '{}\\udc00' })", "malformed message"},
      {"({ key: 'K', cmd: 'c', args: '\\ud83d\\ude00' })", nullptr},
      {"({ key: 'x'.repeat(10 << 20), cmd: 'c', args: 7 })", "message too large"},
      {"null", "malformed message"},
  };
  Js js;
  for (const Case& c : cases) {
    std::string code = c.message;
    // Puts the 32-character key after every quote that opens with K; the key holds no such quote,
    // so the loop ends. 'K'.repeat(65) thus becomes a 2080-character key, refused as too large.
    for (std::size_t at; (at = code.find("'K")) != std::string::npos;) code.replace(at + 1, 1, key);
    JSCValue* message = js.eval(code);
    orven::BridgeMessage m;
    const auto refusal = orven::read_message(message, m);
    g_object_unref(message);
    if (c.refusal) {
      EXPECT_EQ(refusal.value_or("read"), c.refusal) << c.message;
    } else {
      EXPECT_FALSE(refusal) << c.message << ": " << *refusal;
      EXPECT_EQ(m.key, key);
    }
  }
}

TEST(Bridge, AMessageWhoseKeyIsRefusedIsReadNoFurther) {
  struct Case {
    const char* message;
    bool accept;
    const char* refusal;  // nullptr: read
  };
  const Case cases[] = {
      {"({ key: 'k', cmd: 'window.readTitle', args: '{}' })", true, nullptr},
      {"({ key: 'k', cmd: 'window.readTitle', args: '{}' })", false, "not the application's page"},
      // Over its limit only once read: the key is asked about first.
      {"({ key: 'k', cmd: '\\u010d'.repeat(65), args: '{}' })", false, "not the application's page"},
      {"({ key: 'k', cmd: '\\u010d'.repeat(65), args: '{}' })", true, "message too large"},
      // Checked before the key is: the shape, lengths, NULs and lone surrogates.
      {"({ key: 'k', cmd: 'c', args: 'x'.repeat((1 << 20) + 1) })", false, "message too large"},
      {"({ key: 'k', cmd: 'c\\ud800', args: '{}' })", false, "malformed message"},
  };
  Js js;
  for (const Case& c : cases) {
    JSCValue* message = js.eval(c.message);
    orven::BridgeMessage m;
    std::string asked = "not asked";
    const auto refusal = orven::read_message(message, m, [&](std::string_view key) {
      asked = key;
      return c.accept;
    });
    g_object_unref(message);
    EXPECT_EQ(refusal.value_or("read"), c.refusal ? c.refusal : "read") << c.message;
    if (refusal && *refusal == "not the application's page") {
      EXPECT_EQ(asked, "k") << c.message;
      EXPECT_EQ(m.cmd + m.args, "") << c.message;
    }
    if (!refusal) {
      EXPECT_EQ(m.cmd + " " + m.args, "window.readTitle {}");
    }
  }
}

TEST(Bridge, TheGlobalInterfaceSendsEveryCommandOfTheManifests) {
  Js js;
  // A script-made __ORVEN_BRIDGE__ records every command it is sent and answers with a resolved
  // promise, so the interface script runs with no host.
  js.eval(
      "var window = this; var sent = [];"
      "window.__ORVEN_BRIDGE__ = { invoke: function (c) { sent.push(c); return Promise.resolve(1); },"
      " watch: function () {}, unwatch: function () {} };");
  js.eval(std::string(orven::global_interface_script()));
  EXPECT_EQ(js.text("Object.keys(__ORVEN__).join(' ')"),
            "core application signal picture menu path handle tray view window monitor cursor");
  EXPECT_EQ(js.text("Object.isFrozen(__ORVEN__) && Object.isFrozen(__ORVEN__.window)"), "true");
  // Calls every function of every group but core with an empty object, then sorts the commands
  // that reached invoke.
  const std::string sent = js.text(
      "for (var g in __ORVEN__) if (g !== 'core') for (var f in __ORVEN__[g]) __ORVEN__[g][f]({});"
      "sent.sort().join(' ')");

  // Expected commands are each manifest's name, a dot and every command its records allow; the set
  // drops duplicates and sorts them for comparison with the script's sorted list.
  std::set<std::string> expected;
  for (const orven::Manifest& m : orven::builtin_manifests()) {
    for (const orven::PermissionRecord& r : m.records) {
      for (const std::string& c : r.allows) expected.insert(m.name + "." + c);
    }
  }
  std::string joined;
  for (const std::string& c : expected) joined += (joined.empty() ? "" : " ") + c;
  EXPECT_EQ(sent, joined);
}

// The bridge script in a context of its own, with the host's channel,
// timers and random numbers played by script: each open call after the
// first takes the next outcome of `outcomes` ('A' answered with no events,
// 'R' refused with `reason`), and a call stays unanswered once they run out.
// The timers it sets are run in turn, up to eight of them, and their pauses
// noted.
constexpr const char* kHostPlayed = R"js(
  var window = this, posted = [], timers = [], pauses = [], next = 0;
  function settle(o) {
    if (o === 'A') return Promise.resolve('[]');
    return o === 'R' ? Promise.reject(new Error(reason)) : new Promise(function () {});
  }
  window.webkit = { messageHandlers: { orven: { postMessage: function (m) {
    posted.push(m);
    if (m.cmd !== '') return Promise.resolve(null);
    return settle(m.args === 'start' ? start : outcomes[next++]);
  } } } };
  var setTimeout = function (f, ms) { timers.push([f, ms]); };
  var crypto = { getRandomValues: function (a) { for (var i = 0; i < a.length; i++) a[i] = 7 * i + 1; } };
)js";

// An answer with no events opens the call again at once and resets the pause; a refusal naming a
// newer document or newer call ends it; any other refusal opens it again after a pause starting at
// 50 and doubling up to 3200. A refusal of the very first call ends it whatever the reason.
TEST(Bridge, TheBridgeOpensAgainOnlyACallThatNoNewerDocumentOrCallTookThePlaceOf) {
  struct Case {
    const char* what;
    std::string reason;
    const char* start;     // the first call's outcome
    const char* outcomes;  // the later open calls'
    const char* pauses;    // before each call opened again
    int opened;            // open calls in all
  };
  const std::string other = orven::refusal("not the application's page");
  // Tracing "RRARR": the first call is answered, the next open refused at once, then pause 50,
  // refusal, pause 100, answer, an immediate open refused, pause 50, refusal, pause 100, and the
  // seventh post stays unanswered.
  const Case cases[] = {
      {"a newer document", orven::refusal(orven::kNewerDocument), "A", "R", "", 2},
      {"a newer call", orven::refusal(orven::kNewerCall), "A", "R", "", 2},
      {"another reason, again and again", other, "A", "RRRRRRRRR", "50 100 200 400 800 1600 3200 3200", 10},
      {"another reason, then an answer", other, "A", "RRARR", "50 100 50 100", 7},
      {"another reason for the first call", other, "R", "", "", 1},
  };
  orven::BridgeKey key{};
  for (const Case& c : cases) {
    Js js;
    js.eval(std::string("var outcomes = '") + c.outcomes + "', start = '" + c.start + "', reason = \"" + c.reason +
            "\";" + kHostPlayed);
    js.eval(orven::bridge_script(key));
    // A promise's reactions run as each evaluation ends, so each timer has
    // an evaluation of its own.
    for (int round = 0; round < 8; ++round) {
      g_object_unref(js.eval("if (timers.length) { var t = timers.shift(); pauses.push(t[1]); t[0](); }"));
    }
    EXPECT_EQ(js.text("pauses.join(' ')"), c.pauses) << c.what;
    EXPECT_EQ(js.text("String(posted.length)"), std::to_string(c.opened)) << c.what;
    // Every call, commands too, names the document by one token.
    js.eval("__ORVEN_BRIDGE__.invoke('path.join', {})");
    // A command sent afterwards must carry the same document token as every open call, 32
    // lowercase hex digits, and be the last message posted.
    EXPECT_EQ(js.text("posted.filter(function (m) { return m.document === posted[0].document; }).length === "
                      "posted.length && /^[0-9a-f]{32}$/.test(posted[0].document) && posted.pop().cmd"),
              "path.join")
        << c.what;
  }
}

TEST(Bridge, TextValuesAreReadWholeOrRefused) {
  struct Case {
    const char* value;  // a script expression
    const char* text;   // what is read, or nullptr
    const char* refusal;
  };
  const Case cases[] = {
      {"'report.csv'", "report.csv", nullptr},
      {"''", "", nullptr},
      {"'\\u010d/\\u017e'", "\xc4\x8d/\xc5\xbe", nullptr},
      {"'\\u{1F600}'", "\xf0\x9f\x98\x80", nullptr},
      {"'a\\u0001\"\\\\\\n\\t/b'", "a\x01\"\\\n\t/b", nullptr},
      {"'\\u007f\\u0080\\uffff'", "\x7f\xc2\x80\xef\xbf\xbf", nullptr},
      {"'a\\0b'", nullptr, "holds a NUL character"},
      {"'\\0'", nullptr, "holds a NUL character"},
      {"'x\\ud800'", nullptr, "holds a lone surrogate"},
      {"'\\udc00x'", nullptr, "holds a lone surrogate"},
      {"'\\ud800\\ud800\\udc00'", nullptr, "holds a lone surrogate"},
      {"'\\ude00\\ud83d'", nullptr, "holds a lone surrogate"},
      {"7", nullptr, "is not a text"},
  };
  Js js;
  for (const Case& c : cases) {
    JSCValue* value = js.eval(c.value);
    std::string out = "unchanged";
    const auto problem = orven::whole_text(value, out);
    g_object_unref(value);
    if (c.refusal) {
      EXPECT_EQ(problem.value_or("read"), c.refusal) << c.value;
      EXPECT_EQ(out, "") << c.value;
    } else {
      EXPECT_FALSE(problem) << c.value << ": " << *problem;
      EXPECT_EQ(out, c.text) << c.value;
    }
  }
  // Texts the script engine does not write, refused as they are.
  for (const char* literal : {"\"a", "a\"", "\"\\u12\"", "\"\\x\"", "\"a\"b\"", "\"\t\"", "\""}) {
    std::string out;
    EXPECT_EQ(orven::read_json_string(literal, out).value_or("read"), "is not a text") << literal;
  }
}

TEST(Bridge, ArgumentObjectsAreSplitIntoTheirMembers) {
  struct Case {
    const char* text;
    const char* members;  // name=value|..., or nullptr: not one object
  };
  const Case cases[] = {
      {R"({})", ""},
      {R"( { } )", ""},
      {R"({"event":"go","payload":{"a":[1,2,{"b":null}],"c":"}"}})",
       R"(event="go"|payload={"a":[1,2,{"b":null}],"c":"}"})"},
      {R"({"a:b":1,"c\"d":-0.5e+3,"":true,"\ud83d\ude00":false})", "a:b=1|c\"d=-0.5e+3|=true|\xf0\x9f\x98\x80=false"},
      // A name that UTF-8 cannot hold whole.
      {R"({"event":"go","e\u0000":false})", nullptr},
      {R"({"\u0000":1})", nullptr},
      {R"({"event\ud800":"go"})", nullptr},
      {R"({"a":1,"\udc00":2})", nullptr},
      {R"({"payload":{"\u0000":1,"\ud800":2}})", R"(payload={"\u0000":1,"\ud800":2})"},
      {R"({"__proto__":{"x":1},"s":"\\\"\u0041"})", R"(__proto__={"x":1}|s="\\\"\u0041")"},
      {R"({ "a" : [ ] , "b" : [ [ ] , { } ] })", "a=[ ]|b=[ [ ] , { } ]"},
      {R"([1])", nullptr},
      {R"("text")", nullptr},
      {R"({"a":1,})", nullptr},
      {R"({"a":1}{})", nullptr},
      {R"({"a" 1})", nullptr},
      {R"({a:1})", nullptr},
      {R"({"a":01})", nullptr},
      {R"({"a":1.})", nullptr},
      {R"({"a":[1,]})", nullptr},
      {R"({"a":[1})", nullptr},
      {R"({"a":{"b":1})", nullptr},
      {R"({"a":"\q"})", nullptr},
      {R"({"a":tru})", nullptr},
      {R"({"a":1]})", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto members = orven::json_members(c.text);
    if (!c.members) {
      EXPECT_FALSE(members) << c.text;
      continue;
    }
    ASSERT_TRUE(members) << c.text;
    std::string joined;
    for (const auto& [name, value] : *members) {
      if (!joined.empty()) joined += '|';
      joined += name.substr(0, name.find('\0'));
      joined += '=';
      joined += value;
    }
    EXPECT_EQ(joined, c.members) << c.text;
  }
  // Deep nesting is followed without deep recursion.
  const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  EXPECT_TRUE(orven::json_members(deep));
  // Unclosed brackets are refused even at that depth.
  EXPECT_FALSE(orven::json_members("{\"a\":" + std::string(200000, '[') + "}"));
}

// A page is handed the waiting events as one list: "[", the events with
// commas between, and "]". The list may grow to the bound with its brackets
// and no further; a single event over the bound still waits alone.
TEST(Bridge, EventsWaitingForAPageAreBoundedWithTheirBrackets) {
  constexpr std::size_t bound = orven::kMaxWaitingEventBytes;
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;  // of the events, queued in turn
    std::vector<bool> waits;         // whether each is taken
  };
  // For bound B, events of 1 and B - 4 make [ + 1 + , + (B - 4) + ] = B bytes, so both wait; B/2
  // and B - B/2 - 3 with three bracket and comma bytes also make B, and one byte more refuses the
  // second. An event of B + 1 waits alone, after which even a one-byte event is refused.
  const Case cases[] = {
      {"a second event making the bound", {1, bound - 4}, {true, true}},
      {"two events making the bound", {bound / 2, bound - bound / 2 - 3}, {true, true}},
      {"two events one byte over", {bound / 2, bound - bound / 2 - 2}, {true, false}},
      {"one event alone over the bound", {bound + 1, 1}, {true, false}},
  };
  for (const Case& c : cases) {
    orven::WindowEntry window{"main", nullptr};
    std::size_t list = 1;  // "["
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(orven::queue_event(window, std::string(c.sizes[i], 'x')), c.waits[i]) << c.what << ", event " << i;
      if (c.waits[i]) list += c.sizes[i] + 1;  // with its comma, or the closing bracket
    }
    // What waits is the list without its closing bracket.
    EXPECT_EQ(window.events.entries.size() + 1, list) << c.what;
  }
}

}  // namespace
