#include <cstring>

#include "orven/context.hpp"

namespace orven {

// Equal sizes and equal pixel bytes. Pixels that are absent (no bytes at
// all) are never read: they equal only absent pixels, and an icon of no
// pixels has no bytes to compare.
bool operator==(const Icon& a, const Icon& b) {
  if (a.width != b.width || a.height != b.height) return false;
  const std::size_t bytes = std::size_t{a.width} * a.height * 4;
  if (bytes == 0 || a.rgba == b.rgba) return true;
  if (!a.rgba || !b.rgba) return false;
  return std::memcmp(a.rgba, b.rgba, bytes) == 0;
}

namespace {

bool same_assets(const Assets* a, const Assets* b) {
  if (!a || !b) return a == b;
  const auto ea = a->iterate(), eb = b->iterate();
  if (ea.size() != eb.size()) return false;
  for (std::size_t i = 0; i < ea.size(); ++i) {
    if (ea[i].first != eb[i].first || ea[i].second.size != eb[i].second.size) return false;
    if (std::memcmp(ea[i].second.data, eb[i].second.data, ea[i].second.size) != 0) return false;
    auto ha = a->csp_hashes(ea[i].first), hb = b->csp_hashes(eb[i].first);
    if (ha.size() != hb.size()) return false;
    for (std::size_t j = 0; j < ha.size(); ++j) {
      if (ha[j].directive != hb[j].directive || ha[j].hash != hb[j].hash) return false;
    }
  }
  return true;
}

}  // namespace

bool same_contents(const Context& a, const Context& b) {
  return a.config == b.config && a.package == b.package && a.extra_bytes == b.extra_bytes &&
         a.default_window_icon == b.default_window_icon && a.authority == b.authority &&
         same_assets(a.assets.get(), b.assets.get()) && a.page_scripts == b.page_scripts;
}

}  // namespace orven
