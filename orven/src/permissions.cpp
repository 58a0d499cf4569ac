/*
 * Turns permission manifests into tables of grants and checks callers against them. WindowPattern
 * keeps a label pattern with '*' and '?' wildcards. resolve_grants expands a named record or set,
 * through nested sets, into a table that grants each allowed command to local callers whose window
 * matches one pattern. Authority::allows needs a matching grant in the allowed table and none in
 * the denied table.
 */
#include <functional>
#include <set>

#include "commands.hpp"
#include "orven/permissions.hpp"

namespace orven {

// An empty text, or any other character such as '.' or a space, gives no pattern.
std::optional<WindowPattern> WindowPattern::compile(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '*' || c == '?';
    if (!plain) return std::nullopt;
  }
  return WindowPattern(std::string(text));
}

bool WindowPattern::matches(std::string_view label) const {
  // Iterative wildcard match with one back-tracking point for the last '*'.
  // A '*' in the pattern is always a wildcard, even where the label holds a
  // '*' of its own.
  std::size_t p = 0, l = 0, star = std::string::npos, resume = 0;
  while (l < label.size()) {
    // Example: "a*c" against "abbc". The 'a' matches, the '*' sets star=1 and resume=1, and 'c'
    // fails on each 'b', so the star takes one more character each time until 'c' meets the last
    // 'c'.
    if (p < text_.size() && text_[p] == '*') {
      star = p++, resume = l;
    } else if (p < text_.size() && (text_[p] == '?' || text_[p] == label[l])) {
      ++p, ++l;
    } else if (star != std::string::npos) {
      p = star + 1, l = ++resume;
    } else {
      return false;
    }
  }
  while (p < text_.size() && text_[p] == '*') ++p;
  return p == text_.size();
}

std::optional<GrantTable> resolve_grants(const std::vector<Manifest>& manifests, std::string_view set,
                                         const WindowPattern& window_pattern) {
  struct Record {
    const Manifest* manifest;
    const PermissionRecord* record;
  };
  std::map<std::string, const Manifest*, std::less<>> sets;
  std::map<std::string, Record, std::less<>> records;
  // emplace keeps the first manifest to claim a set name or record name, and later duplicates are
  // ignored.
  for (const Manifest& m : manifests) {
    sets.emplace(standard_set_name(m.name), &m);
    for (const PermissionRecord& r : m.records) records.emplace(r.name, Record{&m, &r});
  }

  GrantTable grants;
  std::set<std::string, std::less<>> visiting;
  std::function<bool(std::string_view)> add = [&](std::string_view name) {
    // A name that is both a record and a set is taken as the record.
    if (auto r = records.find(name); r != records.end()) {
      for (const std::string& command : r->second.record->allows) {
        auto& entries = grants[CommandKey{r->second.manifest->name, command}];
        // A command reached again through another record keeps its one existing grant.
        if (entries.empty()) entries.push_back(Grant{ExecutionContext::Local, {window_pattern}, {}, std::nullopt});
      }
      return true;
    }
    auto s = sets.find(name);
    if (s == sets.end() || !visiting.emplace(name).second) return false;  // unknown, or a cycle
    for (const std::string& entry : s->second->default_set) {
      if (!add(entry)) return false;
    }
    // Leaving the set lets a sibling include it again. Only re-entering a set that is still open
    // counts as a cycle, and any failure makes the whole result nothing.
    visiting.erase(visiting.find(name));
    return true;
  };
  if (!add(set)) return std::nullopt;
  return grants;
}

namespace {

bool any_matches(const GrantTable& table, const CommandKey& command, const Caller& caller) {
  auto it = table.find(command);
  if (it == table.end()) return false;
  for (const Grant& grant : it->second) {
    if (grant.context != caller.context) continue;
    bool window = false, view = false;
    for (const WindowPattern& p : grant.windows) window = window || p.matches(caller.window);
    for (const WindowPattern& p : grant.views) view = view || p.matches(caller.view);
    if (window || view) return true;
  }
  return false;
}

}  // namespace

bool Authority::allows(const CommandKey& command, const Caller& caller) const {
  return any_matches(allowed_, command, caller) && !any_matches(denied_, command, caller);
}

}  // namespace orven
