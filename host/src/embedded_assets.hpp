// The asset table that the build generates from the laboratory page.
#pragma once

#include "orven/assets.hpp"

namespace virelka {

// The table value; it refers to the compressed page in constant data.
orven::AssetTable embedded_assets();

}  // namespace virelka
