// SipHash with a configurable number of compression (c) and finalisation (d)
// rounds, in its 64-bit and 128-bit output forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orven {

struct SipKey {
  std::uint64_t k0;
  std::uint64_t k1;
};

// The 128-bit result as its two 64-bit halves: h1 is bytes 0..7 of the
// output, h2 bytes 8..15, each read little-endian.
struct Hash128 {
  std::uint64_t h1;
  std::uint64_t h2;
};

std::uint64_t siphash_64(SipKey key, const void* data, std::size_t size, int c_rounds, int d_rounds);
Hash128 siphash_128(SipKey key, const void* data, std::size_t size, int c_rounds, int d_rounds);

inline Hash128 siphash13_128(SipKey key, std::string_view data) {
  return siphash_128(key, data.data(), data.size(), 1, 3);
}

}  // namespace orven
