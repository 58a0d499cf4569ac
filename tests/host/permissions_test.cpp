/*
 * Checks the built-in permission manifests and the grant table built from them for the
 * application. It covers record and command counts, which commands the window "main" may call,
 * window label patterns (compared case by case and against fnmatch), and failures when resolving
 * unknown or cyclic permission sets. Most tests share one Authority built from the embedded assets
 * on first use.
 */
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "context.hpp"
#include "embedded_assets.hpp"
#include "orven/permissions.hpp"

namespace {

// The function-local static builds the context once, on the first call, and every later test reads
// the same Authority from it.
const orven::Authority& authority() {
  static const orven::Context context = virelka::build_context(virelka::embedded_assets());
  return context.authority;
}

struct Counts {
  std::size_t commands = 0, records = 0, granted = 0;
};

// Manifest 0, "orven", has no records of its own. Its default set lists the standard set of each
// of the nine plug-ins that follow it.
TEST(Permissions, TenManifestsWithTwoRecordsPerCommand) {
  const auto manifests = orven::builtin_manifests();
  ASSERT_EQ(manifests.size(), 10u);
  EXPECT_EQ(manifests[0].name, "orven");
  EXPECT_TRUE(manifests[0].records.empty());
  EXPECT_EQ(manifests[0].default_set,
            (std::vector<std::string>{"path.standard", "signal.standard", "window.standard", "view.standard",
                                      "application.standard", "picture.standard", "handle.standard", "menu.standard",
                                      "tray.standard"}));

  // plug-in: commands, records, granted
  const std::vector<std::pair<std::string, Counts>> expected = {
      {"application", {15, 30, 8}}, {"signal", {4, 8, 4}}, {"picture", {5, 10, 5}},
      {"menu", {22, 44, 22}},       {"path", {8, 16, 8}},  {"handle", {1, 2, 1}},
      {"tray", {12, 24, 12}},       {"view", {18, 36, 4}}, {"window", {78, 156, 28}},
  };
  Counts total;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const orven::Manifest& m = manifests[i + 1];
    EXPECT_EQ(m.name, expected[i].first);
    std::set<std::string> allowed, denied;
    for (const orven::PermissionRecord& r : m.records) {
      // Each record must name exactly one command, either in allows or in denies, before it is
      // sorted into the matching set.
      ASSERT_EQ(r.allows.size() + r.denies.size(), 1u) << r.name;
      (r.allows.empty() ? denied : allowed).insert(r.allows.empty() ? r.denies[0] : r.allows[0]);
    }
    // Equal sets mean every command that has an allow record also has a deny record, and the other
    // way round.
    EXPECT_EQ(allowed, denied) << m.name << ": every command has one record of each kind";
    EXPECT_EQ(allowed.size(), expected[i].second.commands) << m.name;
    EXPECT_EQ(m.records.size(), expected[i].second.records) << m.name;
    EXPECT_EQ(m.default_set.size(), expected[i].second.granted) << m.name;
    total.commands += allowed.size();
    total.records += m.records.size();
    total.granted += m.default_set.size();
  }
  // The sums across the plug-ins: commands 15+4+5+22+8+1+12+18+78 = 163, records 2 × 163 = 326,
  // and granted 8+4+5+22+8+1+12+4+28 = 92.
  EXPECT_EQ(total.commands, 163u);
  EXPECT_EQ(total.records, 326u);
  EXPECT_EQ(total.granted, 92u);
}

TEST(Permissions, NinetyTwoGrantsForTheWindowMainOnly) {
  const orven::GrantTable& grants = authority().allowed();
  // The 92 grants match the total of the default sets counted in the test above.
  ASSERT_EQ(grants.size(), 92u);
  const orven::CommandKey* previous = nullptr;
  for (const auto& [key, entries] : grants) {
    if (previous) {
      // Each key must be strictly greater than the one before it, so the table iterates in sorted
      // order and holds no duplicate keys.
      EXPECT_TRUE(*previous < key);
    }
    previous = &key;
    EXPECT_NE(key.plugin, "orven");
    ASSERT_EQ(entries.size(), 1u);
    const orven::Grant& g = entries[0];
    EXPECT_EQ(g.context, orven::ExecutionContext::Local);
    ASSERT_EQ(g.windows.size(), 1u);
    EXPECT_EQ(g.windows[0].text(), "main");
    EXPECT_TRUE(g.views.empty());
    EXPECT_FALSE(g.scope);
  }
  EXPECT_TRUE(authority().denied().empty());
  EXPECT_TRUE(authority().command_scopes().empty());
  EXPECT_TRUE(authority().global_scopes().empty());
}

TEST(Permissions, WhatTheWindowMainMayCall) {
  // A local caller with "main" in both of its label fields.
  const orven::Caller main{"main", "main", orven::ExecutionContext::Local};
  struct Case {
    const char* plugin;
    const char* command;
    bool allowed;
  };
  const Case cases[] = {
      {"window", "readTitle", true},
      {"window", "readInnerSize", true},
      {"window", "readVisible", true},
      {"window", "toggleMaximized", true},
      {"window", "close", false},
      {"window", "hide", false},
      {"window", "changeTitle", false},
      {"window", "changeSize", false},
      {"window", "startDragging", false},
      {"window", "make", false},
      {"view", "list", true},
      {"view", "readPosition", true},
      {"view", "readSize", true},
      {"view", "toggleDevTools", true},
      {"view", "make", false},
      {"view", "print", false},
      {"application", "readName", true},
      {"application", "hide", false},
      {"application", "readDefaultIcon", false},
      {"tray", "make", true},
      {"handle", "close", true},
      {"window", "nonexistent", false},
      {"orven", "readTitle", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(authority().allows({c.plugin, c.command}, main), c.allowed) << c.plugin << '.' << c.command;
  }
  // Collects every "view" command in the grant table. The result must equal exactly the four
  // allowed view cases above, so no other view command is granted.
  const std::set<std::string> views = [] {
    std::set<std::string> out;
    for (const auto& [key, entries] : authority().allowed()) {
      if (key.plugin == "view") out.insert(key.command);
    }
    return out;
  }();
  EXPECT_EQ(views, (std::set<std::string>{"list", "readPosition", "readSize", "toggleDevTools"}));
}

TEST(Permissions, CallsFromAnotherWindowAreRefused) {
  const orven::CommandKey title{"window", "readTitle"};
  EXPECT_FALSE(authority().allows(title, {"other", "other", orven::ExecutionContext::Local}));
  // "mainx" is refused as well, so the label "main" does not match by prefix.
  EXPECT_FALSE(authority().allows(title, {"mainx", "mainx", orven::ExecutionContext::Local}));
}

TEST(Permissions, WindowPatterns) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "", false},
      {"m*", "main", true},
      {"*n", "main", true},
      {"m?in", "main", true},
      {"*a*i*", "main", true},
      {"m*x", "main", false},
      {"*", "", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYb", false},
      // A '*' is a wildcard wherever it stands, a '*' or '?' of the label
      // included.
      {"a*", "a*b", true},
      {"m*n", "m*xn", true},
      {"m*n", "m*n", true},
      {"*", "*", true},
      {"a*b", "a**b", true},
      {"**", "x", true},
      {"*?", "", false},
      {"a?c", "a*c", true},
      {"a*?", "a*", true},
      {"*b", "a*c", false},
      {"a*b", "a*bc", false},
      {"*x*", "a*b?c", false},
      {"main", "m*n", false},
      {"m?n", "m?n", true},
  };
  // Every pattern in the table must compile, and only then is matches() compared with the expected
  // result.
  for (const Case& c : cases) {
    auto p = orven::WindowPattern::compile(c.pattern);
    ASSERT_TRUE(p) << c.pattern;
    EXPECT_EQ(p->matches(c.label), c.matches) << c.pattern << " ~ " << c.label;
  }
  // Compiling fails for an empty pattern and for patterns containing a space, '[' or '/'.
  for (const char* bad : {"", "ma in", "main[", "a/b"}) EXPECT_FALSE(orven::WindowPattern::compile(bad)) << bad;
}

// Every pattern and label of up to four characters from a, b, '*' and '?'
// matches as the system's own wildcard match says.
TEST(Permissions, WindowPatternsAgreeWithTheSystemsWildcardMatch) {
  // Builds every string of up to four characters breadth-first: each entry shorter than four gets
  // four longer copies appended. That gives 1 + 4 + 16 + 64 + 256 = 341 strings. The loop stops at
  // the first four-character entry.
  std::vector<std::string> texts = {""};
  for (std::size_t i = 0; i < texts.size() && texts[i].size() < 4; ++i) {
    for (char c : {'a', 'b', '*', '?'}) texts.push_back(texts[i] + c);
  }
  for (const std::string& pattern : texts) {
    if (pattern.empty()) continue;
    const auto p = orven::WindowPattern::compile(pattern);
    ASSERT_TRUE(p) << pattern;
    for (const std::string& label : texts) {
      // FNM_NOESCAPE makes backslash an ordinary character in fnmatch. Like WindowPattern, fnmatch
      // treats '*' and '?' in the pattern as wildcards and matches them against the label's own
      // characters too.
      const bool expected = fnmatch(pattern.c_str(), label.c_str(), FNM_NOESCAPE) == 0;
      ASSERT_EQ(p->matches(label), expected) << pattern << " ~ " << label;
    }
  }
}

TEST(Permissions, ResolvingUnknownOrCyclicSetsFails) {
  const auto main = *orven::WindowPattern::compile("main");
  auto manifests = orven::builtin_manifests();
  // A set name that no manifest provides does not resolve.
  EXPECT_FALSE(orven::resolve_grants(manifests, "nowhere.standard", main));
  // manifests[1] is "application". Adding "orven.standard" to its default set creates a cycle,
  // because "orven.standard" already includes "application.standard".
  manifests[1].default_set.push_back("orven.standard");
  EXPECT_FALSE(orven::resolve_grants(manifests, "orven.standard", main));
  auto just_signals = orven::resolve_grants(orven::builtin_manifests(), "signal.standard", main);
  ASSERT_TRUE(just_signals);
  // Four grants, the same as the granted count for "signal" in the manifest test.
  EXPECT_EQ(just_signals->size(), 4u);
}

}  // namespace
