// Where the map pages' tiles and provider keys come from: the build settings, and for the
// tiles a small file beside set.dat that a user edits to name another WGS-84 tile source
// (one where OpenStreetMap's tiles are slow).
#pragma once

#include "mappages/TransitMap.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mappages {

// UTF-8 lines "tiles=URL template" and "attribution=HTML"; blank lines and lines starting
// with '#' are skipped.
inline constexpr const char* kMapSettingsFile = "ditu.dat";

// Keys and tiles as built (TQ_MAP_KEY, TQ_OVERVIEW_MAP_KEY, TQ_TILE_URL, TQ_TILE_ATTRIBUTION).
PageSettings BuildPageSettings();

// Applies dataFolder/ditu.dat, when present, to tiles. Returns one message per line it had
// to ignore (the tiles stay as they were for that line).
std::vector<std::string> ApplyMapSettingsFile(const std::filesystem::path& dataFolder,
                                              TileSource& tiles);

} // namespace mappages
