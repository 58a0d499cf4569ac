/*
 * SipHash with caller-chosen compression and finalisation round counts, giving 64- or 128-bit
 * results. absorb sets up the four-word state from the key and feeds in the message as 8-byte
 * little-endian words. The two public functions differ in the bytes XORed into the state and in
 * how many finalisation passes they fold out.
 */
#include "orven/siphash.hpp"

namespace orven {
namespace {

// b must be between 1 and 63. The rounds only use 13, 16, 17, 21 and 32.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  // Reading from the highest byte down puts p[0] in the lowest byte, whatever the host's byte
  // order.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void rounds(int n) {
    for (; n > 0; --n) {
      v0 += v1;
      v1 = rotl(v1, 13);
      v1 ^= v0;
      v0 = rotl(v0, 32);
      v2 += v3;
      v3 = rotl(v3, 16);
      v3 ^= v2;
      v0 += v3;
      v3 = rotl(v3, 21);
      v3 ^= v0;
      v2 += v1;
      v1 = rotl(v1, 17);
      v1 ^= v2;
      v2 = rotl(v2, 32);
    }
  }
  std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// Initialisation and compression of every message block, the last one
// carrying the message length in its top byte.
SipState absorb(SipKey key, const void* data, std::size_t size, int c_rounds, bool wide) {
  SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL, key.k0 ^ 0x6c7967656e657261ULL,
             key.k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;

  const auto* in = static_cast<const unsigned char*>(data);
  const std::size_t whole = size & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) {
    const std::uint64_t m = load_le64(in + i);
    s.v3 ^= m;
    s.rounds(c_rounds);
    s.v0 ^= m;
  }
  // Only the low 8 bits of the size survive the shift. A 13-byte message gives a last word with 13
  // in its top byte and its 5 trailing bytes below.
  std::uint64_t last = static_cast<std::uint64_t>(size) << 56;
  for (std::size_t i = 0; i < (size & 7); ++i) last |= static_cast<std::uint64_t>(in[whole + i]) << (8 * i);
  s.v3 ^= last;
  s.rounds(c_rounds);
  s.v0 ^= last;
  return s;
}

}  // namespace

std::uint64_t siphash_64(SipKey key, const void* data, std::size_t size, int c_rounds, int d_rounds) {
  SipState s = absorb(key, data, size, c_rounds, false);
  s.v2 ^= 0xff;
  s.rounds(d_rounds);
  return s.fold();
}

Hash128 siphash_128(SipKey key, const void* data, std::size_t size, int c_rounds, int d_rounds) {
  SipState s = absorb(key, data, size, c_rounds, true);
  s.v2 ^= 0xee;
  s.rounds(d_rounds);
  const std::uint64_t h1 = s.fold();
  s.v1 ^= 0xdd;
  s.rounds(d_rounds);
  return {h1, s.fold()};
}

}  // namespace orven
