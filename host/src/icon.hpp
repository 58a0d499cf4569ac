// The default window icon: 16 x 16 pixels, RGBA, rows from the top left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace virelka {

inline constexpr std::uint32_t kIconSize = 16;
inline constexpr std::size_t kIconBytes = kIconSize * kIconSize * 4;
extern const std::array<unsigned char, kIconBytes> kWindowIcon;

}  // namespace virelka
