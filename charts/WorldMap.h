// The world map picture behind the ground track: e.jpg, equirectangular, 750 × 375.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Bitmap32.h"

namespace charts {

inline constexpr int kMapWidth = 750;
inline constexpr int kMapHeight = 375;

struct WorldMap {
    platform::Bitmap32 image; // always kMapWidth × kMapHeight
    bool decoded = false;     // false: the start-up reports "error1"; image is the stand-in
    std::string error;
};

// Decodes the map. A picture of another size is scaled to the map size so that the
// projection of the overlay still fits it. When the file is missing or cannot be decoded,
// the image is a plain stand-in (sea blue with a 30° graticule), so the map area still
// shows the night side, the site and the track.
WorldMap LoadWorldMap(const std::filesystem::path& path);
platform::Bitmap32 StandInMap();

} // namespace charts
