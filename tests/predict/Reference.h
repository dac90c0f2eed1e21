// Reads the independent reference events (tests/fixtures/reference_<site>.csv).
#pragma once

#include "orbit/DateTime.h"
#include "predict/SearchContext.h"
#include "tracking/TrackingState.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace reference {

// One row of a reference CSV. kind is the value that Site::Of filters on, and any numeric cell
// left empty reads as 0.
struct Event {
    std::string kind;
    orbit::DateTime start, mid, end;
    double elevationDeg = 0, lonDeg = 0, latDeg = 0, distKm = 0, rangeKm = 0;
};

struct Site {
    std::string name;
    double lonDeg = 0, latDeg = 0, heightKm = 0;
    std::string line1, line2;
    orbit::DateTime startUtc;
    std::vector<Event> events;

    // Copies the events whose kind matches exactly, in file order. A kind that never appears gives
    // an empty vector.
    std::vector<Event> Of(const std::string& kind) const
    {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

// "2026-09-19T00:06:04.829Z"
inline orbit::DateTime ParseIso(const std::string& s)
{
    int y, mo, d, h, mi, sec, ms;
    // The fraction is read as a whole number of milliseconds and scaled to microseconds: ".829"
    // gives 829, passed on as 829000.
    std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &y, &mo, &d, &h, &mi, &sec, &ms);
    return orbit::DateTime(y, mo, d, h, mi, sec, ms * 1000);
}

inline double Number(const std::string& s)
{
    // An empty cell gives 0 instead of letting std::stod throw.
    return s.empty() ? 0.0 : std::stod(s);
}

inline Site Load(const std::string& name)
{
    Site site;
    site.name = name;
    std::ifstream in(std::string(TQ_FIXTURE_DIR) + "/reference_" + name + ".csv");
    std::string line;
    // The first line is the site header, and the event rows follow it.
    std::getline(in, line);
    // "# site NAME: lon X lat Y height Z km; elements L1 / L2; start ISO UTC; 10 days"
    const auto at = [&](const std::string& key) { return line.find(key) + key.size(); };
    site.lonDeg = std::stod(line.substr(at("lon ")));
    site.latDeg = std::stod(line.substr(at("lat ")));
    site.heightKm = std::stod(line.substr(at("height ")));
    // Each element line is taken as 69 characters, and the second one begins after " / ".
    site.line1 = line.substr(at("elements "), 69);
    site.line2 = line.substr(at(" / "), 69);
    // The 24 characters cover the full form, from the year up to the closing Z.
    site.startUtc = ParseIso(line.substr(at("start "), 24));
    while (std::getline(in, line)) {
        // Blank lines, comments and the column header row are skipped.
        if (line.empty() || line[0] == '#' || line.rfind("kind,", 0) == 0) continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) f.push_back(cell);
        while (f.size() < 9) f.emplace_back();
        // Short rows were padded to nine cells, so f[0] to f[8] are always in range.
        Event e;
        e.kind = f[0];
        e.start = ParseIso(f[1]);
        e.mid = ParseIso(f[2]);
        e.end = ParseIso(f[3]);
        e.elevationDeg = Number(f[4]);
        e.lonDeg = Number(f[5]);
        e.latDeg = Number(f[6]);
        e.distKm = Number(f[7]);
        e.rangeKm = Number(f[8]);
        site.events.push_back(e);
    }
    return site;
}

// A tracking state for a reference site; its lists' texts are in a fixed zone (minutes east
// of UTC), UTC by default.
struct Station {
    tracking::TrackingState state;
    // BuildTrackingObjects runs only after the site, zone and element lines are in the state it is
    // given.
    explicit Station(const Site& site, int zoneMinutes = 0)
    {
        state.siteLongitude = site.lonDeg;
        state.siteLatitude = site.latDeg;
        state.siteAltitude = site.heightKm;
        state.zone = orbit::Zone::Fixed(zoneMinutes);
        state.tleLine1 = site.line1;
        state.tleLine2 = site.line2;
        tracking::BuildTrackingObjects(state);
    }
    predict::SearchContext Context() { return predict::ContextOf(state); }
};

// Gives a - b in seconds, with ticks taken as microseconds: 1500000 ticks give 1.5.
inline double Seconds(const orbit::DateTime& a, const orbit::DateTime& b)
{
    return double((a - b).Ticks()) / 1e6;
}

} // namespace reference
