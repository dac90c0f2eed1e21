// The tracking state: the current target and its element set, the observation site, the
// time zone and the three tracking objects built from them. One instance, owned by the
// window (or the command-line program) and passed to whatever needs it.
#pragma once

#include "orbit/DateTime.h"
#include "orbit/Zone.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orbit {
class Observer;
class Tle;
class SGP4;
} // namespace orbit

namespace tracking {

inline constexpr int programVersion = 20221112;
inline constexpr int kLoadTargetFailed = -35;

struct TrackingState {
    TrackingState();
    ~TrackingState();
    TrackingState(const TrackingState&) = delete;
    TrackingState& operator=(const TrackingState&) = delete;

    std::filesystem::path appFolder;   // where the program's own files are kept and written
    std::filesystem::path shareFolder; // the shipped read-only files; empty: appFolder

    // Current target and element set.
    std::vector<std::string> elementList; // every line of kjz.dat, UTF-8
    int currentTarget = 0;
    std::string tleLine1, tleLine2;  // at most 99 GBK bytes each
    int elementDate = 0;             // the epoch's local day in the zone, as a date value's day
    double targetSize = 0.05;        // km
    double standardMagnitude = -2.0; // at 300 km
    std::string elementSource;
    bool transitButtonsEnabled = true; // "凌日"/"凌月" offered when targetSize > 0.01

    // Observation site and time zone.
    double siteLongitude = 120.0; // degrees, east positive
    double siteLatitude = 28.0;   // degrees, north positive
    double siteAltitude = 0.1;    // km
    std::string siteCity;
    // The clock of the lists and pictures: the host's zone, or a fixed offset when given.
    orbit::Zone zone = orbit::Zone::Fixed(8 * 60);

    // Settings carried for the window and the data service.
    bool onlyVisible = true; // list only passes the site can see ("只显示可见过境")
    bool autoUpdate = false; // fetch fresh elements by itself ("自动更新轨道参数")
    std::string dataHost;    // at most 99 bytes
    std::string requestLine; // at most 99 bytes
    std::string dataTag;     // at most 9 bytes

    // Tracking objects: all present or all absent.
    std::unique_ptr<orbit::Observer> observer;
    std::unique_ptr<orbit::Tle> tle;
    std::unique_ptr<orbit::SGP4> sgp4;
};

// Takes record k of a list in kjz.dat layout into the current element set. 1 on success;
// -35 when a needed line is missing or does not convert, and then nothing changes.
int LoadTarget(TrackingState& state, const std::vector<std::string>& list, int k);

// Record k of a list loads as a target and its propagator builds, tried on a scratch state:
// 1, else kLoadTargetFailed. Every element set received passes this before it is saved.
int TryLoadTarget(const std::vector<std::string>& list, int k);

// Builds Observer, Tle "CMS" and SGP4 from the state. The element-set and propagator
// constructors may throw; on a throw the state is left without tracking objects.
void BuildTrackingObjects(TrackingState& state);
void FreeTrackingObjects(TrackingState& state);
bool HasTrackingObjects(const TrackingState& state);

// A data file to read: the one in appFolder when present, else the shipped one.
std::filesystem::path DataFile(const TrackingState& state, const std::string& name);

// Line 1 of each record: the target names for the chooser.
std::vector<std::string> TargetNames(const std::vector<std::string>& list);

// Why the site cannot be computed from (a longitude or latitude out of range or not a
// number, a height far from the ground), or empty when it can. The ...Message forms say
// the same to the window's user, in Chinese.
std::string SiteProblem(const TrackingState& state);
std::string SiteProblemMessage(const TrackingState& state);
// Element sets farther than this from the search start predict nothing useful.
inline constexpr int kMaxElementAgeDays = 365;
// Why the element set says nothing about the days from start on (its epoch too far from
// it), or empty. The state must hold its tracking objects.
std::string ElementAgeProblem(const TrackingState& state, const orbit::DateTime& start);
std::string ElementAgeProblemMessage(const TrackingState& state, const orbit::DateTime& start);

// Brightness at a range of d km for a target of standard magnitude m (at 300 km).
double ApparentMagnitude(double standardMagnitude, double rangeKm);

// The built-in data server and the request line derived from it.
std::string BuiltInDataHost();
std::string BuiltInRequestLine();

} // namespace tracking
