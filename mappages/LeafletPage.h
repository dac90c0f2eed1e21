// The map page that needs no provider key: one HTML file with Leaflet's script and style
// inline, drawing the centre line over WGS-84 web tiles. A click fills the coordinate box
// with "lng,latFZ(0,0)" (the tiles need no datum correction), which the position dialog
// accepts like the provider pages' text. The line is traced at the site's height; a box on
// the page redraws it for the ground height the user will stand on, each point moved
// towards the body's azimuth by the height difference times the cotangent of its altitude.
#pragma once

#include "mappages/TransitMap.h"

#include <optional>
#include <string>
#include <vector>

namespace mappages {

// One point of the line as the page shows it.
struct PathPoint {
    double longitude = 0; // degrees east
    double latitude = 0;  // degrees north
    double altitude = 0;  // the body's altitude there, degrees (the label rounds it)
    double azimuth = 0;   // the body's azimuth there, degrees from north through east
    std::string timeText; // local time as the label shows it
};

struct LeafletPage {
    std::string title; // UTF-8
    bool overview = false;
    MapSite site;
    TransitKind kind = TransitKind::Solar;
    std::string webAddress;
    TileSource tiles;
    std::vector<std::vector<PathPoint>> lines; // each drawn as one polyline
    PathBands bands;
    double heightKm = 0; // the ground height the lines were traced at
    // The crossing's closest approach to the site (its time to the hundredth), when known.
    std::optional<PathPoint> closest;
};

std::vector<std::string> LeafletPageLines(const LeafletPage& page);

} // namespace mappages
