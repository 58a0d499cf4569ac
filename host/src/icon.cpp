#include "icon.hpp"

#include <cstddef>

namespace virelka {
namespace {

// A rounded lavender frame on royal blue with a faint face inside.
constexpr char kArt[kIconSize][kIconSize + 1] = {
    "cBBBBBBBBBBBBBBc", "BBOOOOOOOOOOOOBB", "BOKIIIIIIIIIIKOB", "BOIBBBBBBBBBBIOB",
    "BOIBBBBssBBBBIOB", "BOIBmBBBBBBmBIOB", "BOIBBBEBBEBBBIOB", "BOIBBBBBBBBBBIOB",
    "BOIBBBBBBBBBBIOB", "BOIBBBBBBBBBBIOB", "BOIBBBBppBBBBIOB", "BOIBBBBBBBBBBIOB",
    "BOIBBBBBBBBBBIOB", "BOKIIIIIIIIIIKOB", "BBOOOOOOOOOOOOBB", "cBBBBBBBBBBBBBBc",
};

struct Colour {
  char symbol;
  unsigned char r, g, b, a;
};

constexpr Colour kPalette[] = {
    {'B', 69, 90, 229, 255},    // ground
    {'c', 61, 83, 228, 234},    // softened outer corner
    {'O', 131, 145, 237, 255},  // frame, outer row
    {'I', 121, 136, 235, 255},  // frame, inner row
    {'K', 163, 173, 241, 255},  // frame, inner corner
    {'E', 186, 194, 245, 255},  // eyes
    {'s', 104, 121, 233, 255},  // stroke at the top
    {'m', 97, 115, 232, 250},   // marks at the sides
    {'p', 101, 118, 233, 255},  // spot at the bottom
};

constexpr Colour colour_of(char symbol) {
  for (const Colour& c : kPalette) {
    if (c.symbol == symbol) return c;
  }
  return {'?', 0, 0, 0, 0};
}

constexpr std::array<unsigned char, kIconBytes> paint() {
  std::array<unsigned char, kIconBytes> rgba{};
  std::size_t i = 0;
  for (const auto& row : kArt) {
    for (std::size_t x = 0; x < kIconSize; ++x) {
      const Colour c = colour_of(row[x]);
      rgba[i++] = c.r;
      rgba[i++] = c.g;
      rgba[i++] = c.b;
      rgba[i++] = c.a;
    }
  }
  return rgba;
}

}  // namespace

// Painted at compile time: constant data in the executable.
const std::array<unsigned char, kIconBytes> kWindowIcon = paint();

}  // namespace virelka
