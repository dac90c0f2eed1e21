// A tracking state for the Chinese space station at Wenzhou, the elements of 2026-09-18
// (the set of the reference fixtures), and the pixel helpers of the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include "charts/ChartState.h"
#include "orbit/SGP4.h"
#include "platform/Bitmap32.h"
#include "tracking/TrackingState.h"

inline void PrepareStation(tracking::TrackingState& state, bool withObjects = true)
{
    state.tleLine1 = "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
    state.tleLine2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";
    state.siteLongitude = 120.654;
    state.siteLatitude = 28.0178;
    state.siteAltitude = 0.01;
    state.siteCity = "温州";
    state.zone = orbit::Zone::Fixed(8 * 60);
    state.elementSource = "CelesTrak";
    if (withObjects) tracking::BuildTrackingObjects(state);
}

// Pixels of a colour inside a box (inclusive).
inline int CountColour(const platform::Bitmap32& b, platform::Color c, int x0 = 0, int y0 = 0,
                       int x1 = -1, int y1 = -1)
{
    if (x1 < 0) x1 = b.Width() - 1;
    if (y1 < 0) y1 = b.Height() - 1;
    int n = 0;
    for (int y = std::max(0, y0); y <= std::min(y1, b.Height() - 1); ++y)
        for (int x = std::max(0, x0); x <= std::min(x1, b.Width() - 1); ++x)
            n += b.Pixel(x, y) == c;
    return n;
}

// Any pixel other than white within one pixel of (x, y).
inline bool InkNear(const platform::Bitmap32& b, int x, int y)
{
    return CountColour(b, 0xFFFFFF, x - 1, y - 1, x + 1, y + 1) < 9;
}
