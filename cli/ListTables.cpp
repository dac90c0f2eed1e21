/*
 * Turns the pass, transit and nearby-crossing lists into Tables for the shared printers. The
 * printers pair row[i] with fields[i], so each builder's field list and cell order must match
 * position for position. Numbers are formatted to fixed decimals here. A cell with empty text
 * becomes null in JSON. Time cells come from TimeCell, which also records the zone offset in force
 * at each instant.
 */
#include "cli/ListTables.h"

#include "astro/Ephemeris.h"
#include "orbit/Angles.h"
#include "predict/TransitStrip.h"

#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// Uses printf precision, so 1.23456 with 3 decimals gives "1.235". The offset is 0 because this is
// not a time cell.
Cell Fixed(double v, int decimals)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return {buf, 0};
}

Cell Degrees(double radians, int decimals = 3)
{
    return Fixed(orbit::RadiansToDegrees(radians), decimals);
}

// JsonText turns these cells into true or false by comparing the text with "1".
Cell Flag(bool set)
{
    return {set ? "1" : "0", 0};
}

// An empty cell (JSON null) for a number that is not known.
Cell Known(double v, int decimals)
{
    // NaN or infinity gives an empty cell, so the JSON holds null and the CSV an empty field
    // rather than "nan".
    return std::isfinite(v) ? Fixed(v, decimals) : Cell{};
}

// Appends time_unc_s, line_unc_km and width_km in that order. The field lists of TransitTable and
// NearbyTable name these three at the same positions.
void AppendBounds(std::vector<Cell>& row, const predict::ChaserBounds& b)
{
    row.push_back(Known(b.timeUncertaintyS, 2));
    row.push_back(Known(b.lineUncertaintyKm, 3));
    row.push_back(Known(b.widthKm, 3));
}

} // namespace

Table PassTable(const predict::SearchContext& c, const orbit::Zone& zone,
                const predict::PassList& list)
{
    using K = FieldKind;
    Table t;
    // There are nineteen fields here, and the row built below pushes nineteen cells in this same
    // order. Reordering one side without the other shifts every later column.
    t.fields = {{"rise", K::Time},
                {"start", K::Time},
                {"set", K::Time},
                {"end", K::Time},
                {"vis_start", K::Time},
                {"vis_end", K::Time},
                {"peak", K::Time},
                {"peak_elev_deg", K::Number},
                {"range_km", K::Number},
                {"visible", K::Flag},
                {"culm_utc", K::Time},
                {"culm_elev_deg", K::Number},
                {"magnitude", K::Number},
                {"rise_az_deg", K::Number},
                {"culm_az_deg", K::Number},
                {"set_az_deg", K::Number},
                {"vis_start_az_deg", K::Number},
                {"vis_end_az_deg", K::Number},
                {"time_unc_s", K::Number}};
    // The magnitude cell is the apparent magnitude from the context's standard magnitude at the
    // peak range.
    for (const predict::PassEvent& r : list) {
        // culm_utc keeps its name and its UTC reading.
        t.rows.push_back(
            {TimeCell(r.rise, zone), TimeCell(r.shownStart, zone), TimeCell(r.set, zone),
             TimeCell(r.shownEnd, zone), TimeCell(r.visibleStart, zone),
             TimeCell(r.visibleEnd, zone), TimeCell(r.peak, zone), Degrees(r.peakElevation),
             Fixed(r.peakRangeKm, 3), Flag(r.visible), TimeCell(r.culmination, orbit::Zone()),
             Degrees(r.culminationElevation),
             Fixed(tracking::ApparentMagnitude(c.standardMagnitude, r.peakRangeKm), 2),
             Known(r.riseAzimuthDeg, 3), Known(r.culminationAzimuthDeg, 3),
             Known(r.setAzimuthDeg, 3), Known(r.visibleStartAzimuthDeg, 3),
             Known(r.visibleEndAzimuthDeg, 3),
             // The element-age bound at the peak, empty past the model, as for transits.
             Known(r.timeUncertaintyS, 2)});
    }
    return t;
}

Table TransitTable(const predict::SearchContext& c, const orbit::Zone& zone,
                   predict::TransitBody body, const predict::TransitList& list)
{
    using K = FieldKind;
    Table t;
    t.fields = {{"start", K::Time},          {"mid", K::Time},           {"end", K::Time},
                {"end_elev_deg", K::Number}, {"size_arcsec", K::Number}, {"night", K::Flag},
                {"time_unc_s", K::Number},   {"line_unc_km", K::Number}, {"width_km", K::Number},
                {"offset_km", K::Number},    {"offset_dir", K::Text}};
    for (const predict::TransitEvent& r : list) {
        const bool moon = body == predict::TransitBody::Moon;
        // The size is the small-angle estimate: target size over the range at the start, scaled to
        // arc-seconds. For example, a size of 0.1 at a range of 1000 is 1e-4 radian, about 20.63
        // arcsec. The night flag is filled only for the Moon; for other bodies the cell is empty
        // and reads as null.
        std::vector<Cell> row{TimeCell(r.start, zone), TimeCell(r.middle, zone),
                              TimeCell(r.end, zone), Degrees(r.endElevation),
                              Fixed(c.targetSize * double(astro::kArcsecPerRadian) / r.startRangeKm, 2),
                              moon ? Flag(r.night) : Cell{}};
        AppendBounds(row, r.chaser);
        row.push_back(Known(r.offsetKm, 3));
        // The compass point from the site towards the centre line.
        row.push_back(std::isfinite(r.offsetAzimuthDeg)
                          ? Cell{predict::CompassPoint(orbit::DegreesToRadians(r.offsetAzimuthDeg)), 0}
                          : Cell{});
        // Each row holds six cells, three bounds, the offset and the direction, which matches the
        // eleven fields.
        t.rows.push_back(std::move(row));
    }
    return t;
}

Table NearbyTable(const orbit::Zone& zone, predict::TransitBody body,
                  const predict::NearbyList& list)
{
    using K = FieldKind;
    Table t;
    t.fields = {{"time", K::Time},           {"lat_deg", K::Number},  {"lon_deg", K::Number},
                {"body_alt_deg", K::Number}, {"slant_km", K::Number}, {"ground_km", K::Number},
                {"night", K::Flag},          {"time_unc_s", K::Number}, {"line_unc_km", K::Number},
                {"width_km", K::Number},     {"bearing_deg", K::Number}};
    for (const predict::NearbyCrossing& r : list) {
        const bool moon = body == predict::TransitBody::Moon;
        // Latitude and longitude are given to six decimals. The night flag is Moon-only, as in
        // TransitTable.
        std::vector<Cell> row{TimeCell(r.time, zone),      Fixed(r.latitudeDeg, 6),
                              Fixed(r.longitudeDeg, 6),    Degrees(r.bodyAltitude),
                              Fixed(r.slantRangeKm, 3),    Fixed(r.groundDistanceKm, 3),
                              moon ? Flag(r.night) : Cell{}};
        AppendBounds(row, r.chaser);
        // The bearing closes the row, giving eleven cells for eleven fields. It is empty when not
        // finite.
        row.push_back(Known(r.bearingDeg, 3));
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace cli
