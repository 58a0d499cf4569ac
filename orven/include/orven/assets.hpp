// The embedded asset table and its reader. The table is constant data that
// the build places in the executable: assets stay brotli-compressed there and
// are decompressed on every request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "orven/siphash.hpp"

namespace orven {

// A view of constant bytes.
struct Bytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

enum class CspDirective { Script, Style };

// A content-security hash with the policy directive it belongs to.
struct CspHash {
  CspDirective directive;
  std::string_view hash;
};

struct CspHashes {
  const CspHash* data = nullptr;
  std::size_t size = 0;
};

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

template <class V>
struct PhfEntry {
  std::string_view path;
  V value;
};

// A perfect-hash map built at compile time (CHD scheme). The path hash is
// SipHash-1-3 with 128-bit output under the key (0, key).
template <class V>
struct PhfMap {
  std::uint64_t key = 0;
  const Displacement* displacements = nullptr;
  std::size_t displacement_count = 0;
  const PhfEntry<V>* entries = nullptr;
  std::size_t entry_count = 0;

  const PhfEntry<V>* find(std::string_view path) const {
    if (displacement_count == 0 || entry_count == 0) return nullptr;
    const Hash128 h = siphash13_128({0, key}, path);
    const auto g = static_cast<std::uint32_t>(h.h1 >> 32);
    const auto f1 = static_cast<std::uint32_t>(h.h1);
    const auto f2 = static_cast<std::uint32_t>(h.h2);
    const Displacement& d = displacements[g % displacement_count];
    const std::uint32_t slot = d.d1 * f1 + d.d2 + f2;  // wraps modulo 2^32
    const PhfEntry<V>& entry = entries[slot % entry_count];
    return entry.path == path ? &entry : nullptr;
  }
};

struct AssetTable {
  PhfMap<Bytes> assets;
  CspHashes global_csp_hashes;
  PhfMap<CspHashes> page_csp_hashes;
};

// Decompresses one complete brotli stream; nothing when the stream is
// damaged, truncated or followed by stray bytes.
std::optional<std::vector<unsigned char>> brotli_decompress(Bytes stream);

// The embedded-asset reader.
std::optional<std::vector<unsigned char>> get_asset(const AssetTable& table, std::string_view path);
std::vector<CspHash> csp_hashes(const AssetTable& table, std::string_view page_path);
std::vector<std::pair<std::string_view, Bytes>> iterate_assets(const AssetTable& table);

// The assets an application serves, as the application protocol sees them.
class Assets {
 public:
  virtual ~Assets() = default;
  virtual void setup() = 0;
  virtual std::optional<std::vector<unsigned char>> get(std::string_view path) const = 0;
  virtual std::vector<std::pair<std::string_view, Bytes>> iterate() const = 0;
  virtual std::vector<CspHash> csp_hashes(std::string_view page_path) const = 0;
};

// Owns an asset table and answers through the embedded-asset reader.
class EmbeddedAssets final : public Assets {
 public:
  explicit EmbeddedAssets(AssetTable table) : table_(table) {}
  void setup() override {}
  std::optional<std::vector<unsigned char>> get(std::string_view path) const override {
    return get_asset(table_, path);
  }
  std::vector<std::pair<std::string_view, Bytes>> iterate() const override { return iterate_assets(table_); }
  std::vector<CspHash> csp_hashes(std::string_view page_path) const override {
    return orven::csp_hashes(table_, page_path);
  }

 private:
  AssetTable table_;
};

}  // namespace orven
