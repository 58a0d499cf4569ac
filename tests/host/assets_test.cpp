/*
 * Checks the embedded asset table against the page built on disk, then the perfect-hash lookup
 * beneath it. The page tests read the built file, fetch it through get_asset and iterate_assets,
 * and compare bytes with same_page, so a stale table fails with two sizes rather than two dumped
 * pages. The later tests build tables by hand: one-entry tables carrying damaged brotli streams,
 * and a three-entry map with two displacement pairs that checks where each path lands and how
 * content security hashes are ordered.
 */
#include "orven/assets.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "embedded_assets.hpp"

namespace {

// Reads in binary so no newline translation alters the bytes; a file that cannot be opened gives
// an empty string, which the first test stops on.
std::string page_on_disk() {
  std::ifstream in(VIRELKA_PAGE, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Compares without printing whole pages when they differ.
testing::AssertionResult same_page(const std::string& served, const std::string& on_disk) {
  if (served == on_disk) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "served " << served.size() << " bytes, the built page has " << on_disk.size()
                                     << " (is the embedded table older than the page?)";
}

TEST(EmbeddedPage, ServesTheBuiltPageByteForByte) {
  const std::string page = page_on_disk();
  ASSERT_FALSE(page.empty());
  // The bytes served equal the page itself, while the stored entry is smaller and needs
  // brotli_decompress (see the next test), so get_asset hands back the decompressed body.
  const auto body = orven::get_asset(virelka::embedded_assets(), "/index.html");
  ASSERT_TRUE(body.has_value());
  EXPECT_TRUE(same_page(text(*body), page));
}

TEST(EmbeddedPage, NearMissPathsReachTheEntryButAreRefused) {
  const orven::AssetTable table = virelka::embedded_assets();
  // With one displacement pair (0, 0) every path lands on the one entry, so
  // only the comparison of the bytes can refuse these.
  ASSERT_EQ(table.assets.displacement_count, 1u);
  ASSERT_EQ(table.assets.entry_count, 1u);
  // Each path misses by one detail: letter case, no leading slash, a shorter suffix, a trailing
  // space, a doubled slash, a trailing NUL kept by the explicit length of 12, or one changed
  // letter; the empty path and the root are refused too.
  const std::string_view paths[] = {"/INDEX.html",
                                    "index.html",
                                    "/index.htm",
                                    "/index.html ",
                                    "",
                                    "/",
                                    "//index.html",
                                    std::string_view("/index.html\0", 12),
                                    "/index.hzml"};
  for (std::string_view path : paths) {
    EXPECT_FALSE(orven::get_asset(table, path).has_value()) << '"' << path << '"';
  }
}

TEST(EmbeddedPage, TableHoldsOneCompressedEntryAndNoContentSecurityHashes) {
  const orven::AssetTable table = virelka::embedded_assets();
  const auto all = orven::iterate_assets(table);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].first, "/index.html");
  const std::string page = page_on_disk();
  // Being smaller than the page shows the entry is stored compressed, not as the raw file.
  EXPECT_LT(all[0].second.size, page.size());
  const auto unpacked = orven::brotli_decompress(all[0].second);
  ASSERT_TRUE(unpacked.has_value());
  EXPECT_TRUE(same_page(text(*unpacked), page));

  // A table built with no content security data yields an empty list for a stored path, an unknown
  // one and the empty path alike.
  for (const char* path : {"/index.html", "/other.html", ""}) {
    EXPECT_TRUE(orven::csp_hashes(table, path).empty()) << path;
  }
}

TEST(EmbeddedPage, DamagedStreamsYieldNothing) {
  const orven::Bytes good = orven::iterate_assets(virelka::embedded_assets())[0].second;
  const std::vector<unsigned char> original(good.data, good.data + good.size);
  const std::string junk = "this is not a brotli stream at all";

  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"cut to one byte", {original.begin(), original.begin() + 1}},
      {"cut in half", {original.begin(), original.begin() + original.size() / 2}},
      {"last byte missing", {original.begin(), original.end() - 1}},
      {"stray byte after the end",
       [&] {
         auto b = original;
         b.push_back(0);
         return b;
       }()},
      {"not brotli", {junk.begin(), junk.end()}},
  };
  for (const Case& c : cases) {
    // Each damaged stream sits in a one-entry table with the single pair (0, 0), so the lookup
    // always reaches it and only decompression can refuse it; both CSP parts stay empty.
    const orven::PhfEntry<orven::Bytes> entries[] = {{"/index.html", {c.bytes.data(), c.bytes.size()}}};
    const orven::Displacement pairs[] = {{0, 0}};
    const orven::AssetTable table{{7, pairs, 1, entries, 1}, {}, {}};
    EXPECT_FALSE(orven::get_asset(table, "/index.html").has_value()) << c.what;
  }
}

// A three-entry map with two displacement pairs, laid out by an independent
// implementation of the scheme. Without 32-bit wrapping of d1 * f1 + d2 + f2
// all three paths would land on slot 1.
constexpr std::uint64_t kFixtureKey = 0x0123456789abcdefULL;
const orven::Displacement kFixturePairs[] = {{3, 2}, {2, 3}};

TEST(PerfectHashMap, EachPathReachesTheSlotTheSchemeNames) {
  const unsigned char a = 'a', b = 'b', c = 'c';
  const orven::PhfEntry<orven::Bytes> entries[] = {
      {"/index.html", {&a, 1}}, {"/app.js", {&b, 1}}, {"/style.css", {&c, 1}}};
  // The fields run key, displacement pairs, pair count, entries, entry count; find returns the
  // address of the stored entry itself, hence the pointer comparison, and nullptr for a path not
  // stored.
  const orven::PhfMap<orven::Bytes> map{kFixtureKey, kFixturePairs, 2, entries, 3};
  for (const auto& entry : entries) {
    EXPECT_EQ(map.find(entry.path), &entry) << entry.path;
  }
  EXPECT_EQ(map.find("/missing.js"), nullptr);

  // With no displacement pairs no path can be placed, so even a stored one is not found.
  const orven::PhfMap<orven::Bytes> without_pairs{kFixtureKey, nullptr, 0, entries, 3};
  EXPECT_EQ(without_pairs.find("/index.html"), nullptr);
}

TEST(PerfectHashMap, ContentSecurityHashesAreTheGlobalListThenThePagesOwn) {
  const orven::CspHash global[] = {{orven::CspDirective::Script, "'sha256-global'"}};
  const orven::CspHash index_own[] = {{orven::CspDirective::Style, "'sha256-index'"}};
  const orven::CspHash app_own[] = {{orven::CspDirective::Script, "'sha256-app'"}};
  const orven::PhfEntry<orven::CspHashes> pages[] = {
      {"/index.html", {index_own, 1}}, {"/app.js", {app_own, 1}}, {"/style.css", {}}};
  // The table's parts are the asset map, empty here, the global hash list, and a perfect-hash map
  // from page path to that page's own hashes.
  const orven::AssetTable table{{}, {global, 1}, {kFixtureKey, kFixturePairs, 2, pages, 3}};

  const auto index = orven::csp_hashes(table, "/index.html");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].hash, "'sha256-global'");
  EXPECT_EQ(index[1].hash, "'sha256-index'");
  EXPECT_EQ(index[1].directive, orven::CspDirective::Style);
  // A page missing from the map still gets the global list, so one hash comes back.
  EXPECT_EQ(orven::csp_hashes(table, "/unknown.html").size(), 1u);
}

}  // namespace
