#include "orven/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The reference key 00 01 .. 0f and the messages 00 01 .. (n-1).
constexpr orven::SipKey kKey{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

std::vector<unsigned char> message(std::size_t n) {
  std::vector<unsigned char> m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<unsigned char>(i);
  return m;
}

std::string hex_le(std::uint64_t v) {
  std::string s;
  char byte[3];
  for (int i = 0; i < 8; ++i, v >>= 8) {
    std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned>(v & 0xff));
    s += byte;
  }
  return s;
}

struct Vector {
  std::size_t length;
  const char* out64;   // SipHash-2-4, 64-bit output bytes
  const char* out128;  // SipHash-2-4, 128-bit output bytes
};

// From the reference implementation's vector tables. The lengths cover the
// empty message, partial last blocks, whole blocks and several blocks.
const Vector kSip24[] = {
    {0, "310e0edd47db6f72", "a3817f04ba25a8e66df67214c7550293"},
    {1, "fd67dc93c539f874", "da87c1d86b99af44347659119b22fc45"},
    {2, "5a4fa9d909806c0d", "8177228da4a45dc7fca38bdef60affe4"},
    {7, "37d1018bf50002ab", "a1f1ebbed8dbc153c0b84aa61ff08239"},
    {8, "6224939a79f5f593", "3b62a9ba6258f5610f83e264f31497b4"},
    {15, "e545be4961ca29a1", "5493e99933b0a8117e08ec0f97cfc3d9"},
    {63, "724506eb4c328a95", "5150d1772f50834a503e069a973fbd7c"},
};

TEST(SipHash, TwoFourRoundsMatchTheReferenceVectors) {
  for (const Vector& v : kSip24) {
    const auto m = message(v.length);
    EXPECT_EQ(hex_le(orven::siphash_64(kKey, m.data(), m.size(), 2, 4)), v.out64) << "length " << v.length;
    const orven::Hash128 h = orven::siphash_128(kKey, m.data(), m.size(), 2, 4);
    EXPECT_EQ(hex_le(h.h1) + hex_le(h.h2), v.out128) << "length " << v.length;
  }
}

// SipHash-1-3 with 128-bit output. These values come from a separate,
// independently written implementation of the algorithm, not from a
// published table.
TEST(SipHash, OneThreeRounds128BitOutput) {
  struct Case {
    std::size_t length;
    std::uint64_t h1, h2;
  };
  const Case cases[] = {
      {0, 0xbea58827b2bc7ee7ULL, 0x013030dd6adb62fdULL},  {1, 0xa8edd36004376ffcULL, 0x63f02f2bcc73055eULL},
      {7, 0xc3e0aaf223b98410ULL, 0x77ab4808c82e2fa6ULL},  {8, 0xb4dae3d5e1fe12aaULL, 0x99c7f935ab164f72ULL},
      {15, 0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL}, {63, 0x6f42fe4ee300584cULL, 0xad6052a70a6b9f07ULL},
  };
  for (const Case& c : cases) {
    const auto m = message(c.length);
    const std::string text(m.begin(), m.end());
    const orven::Hash128 h = orven::siphash13_128(kKey, text);
    EXPECT_EQ(h.h1, c.h1) << "length " << c.length;
    EXPECT_EQ(h.h2, c.h2) << "length " << c.length;
  }
}

}  // namespace
