#pragma once

#include <cstdint>
#include <span>

#include "core/assets/asset_table.h"

namespace rirozu {

// Defined by the source that the asset embedder generates from the page build.
const AssetTable& embeddedAssetTable();

// The window icon: 32 × 32 RGBA, generated from icons/32x32.png.
std::span<const std::uint8_t> embeddedWindowIcon();

}  // namespace rirozu
