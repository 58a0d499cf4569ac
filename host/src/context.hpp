// The application context: Virelka's compiled-in configuration.
#pragma once

#include <string_view>

#include "orven/assets.hpp"
#include "orven/context.hpp"

namespace virelka {

inline constexpr std::string_view kProductName = "Virelka - Quillane";
inline constexpr std::string_view kVersion = "1.0.0";
inline constexpr std::string_view kIdentifier = "io.quillane.virelka.laboratory.supervisedml";

// Builds the context around the asset table, which it keeps. A failure
// inside it is a fatal error of the calling thread.
orven::Context build_context(orven::AssetTable assets);

}  // namespace virelka
