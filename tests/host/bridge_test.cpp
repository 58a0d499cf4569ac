#include <jsc/jsc.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "internal.hpp"
#include "orven/app.hpp"
#include "orven/context.hpp"
#include "orven/permissions.hpp"

namespace {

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
  };
  Js js;
  for (const Case& c : cases) {
    std::string code = c.message;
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

TEST(Bridge, TheGlobalInterfaceSendsEveryCommandOfTheManifests) {
  Js js;
  js.eval("var window = this; var sent = [];"
          "window.__ORVEN_BRIDGE__ = { invoke: function (c) { sent.push(c); return Promise.resolve(1); },"
          " watch: function () {}, unwatch: function () {} };");
  js.eval(std::string(orven::global_interface_script()));
  EXPECT_EQ(js.text("Object.keys(__ORVEN__).join(' ')"),
            "core application signal picture menu path handle tray view window monitor cursor");
  EXPECT_EQ(js.text("Object.isFrozen(__ORVEN__) && Object.isFrozen(__ORVEN__.window)"), "true");
  const std::string sent = js.text(
      "for (var g in __ORVEN__) if (g !== 'core') for (var f in __ORVEN__[g]) __ORVEN__[g][f]({});"
      "sent.sort().join(' ')");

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

}  // namespace
