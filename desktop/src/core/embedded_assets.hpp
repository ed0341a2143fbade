#pragma once
// Provided by the generated `orvel_assets` library (the frontend folder and
// the window icon, compiled in). Only the executable links it.

#include "assets.hpp"
#include "context.hpp"

namespace orvel {

// The table of the frontend folder chosen at configure time.
AssetTable embedded_asset_table();
// The 32x32 RGBA window icon decoded from icons/icon.ico at build time
// (empty when the build found no icon).
WindowIcon embedded_window_icon();

}  // namespace orvel
