// Leaflet's script and style as shipped by Debian's libjs-leaflet (BSD-2-Clause, see
// data/CREDITS.md), compiled in so that every map page carries them inline.
#pragma once

namespace mappages {
extern const char* const kLeafletScript;
extern const char* const kLeafletStyle;
} // namespace mappages
