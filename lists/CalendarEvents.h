// The lists as calendar events, for the command line's ics and the window's list menu: one
// event per row, in UTC, the details in local time. A UID is made of the target, the kind
// and the event's minute, so that a refreshed element set (which moves a time by seconds)
// replaces an event in the user's calendar instead of adding a second one.
#pragma once

#include "orbit/DateTime.h"
#include "orbit/Zone.h"
#include "platform/Calendar.h"
#include "predict/Events.h"
#include "tracking/TrackingState.h"

#include <string>
#include <vector>

namespace lists {

struct CalendarHead {
    std::string targetName;          // begins every summary
    unsigned catalogueNumber = 0;    // in every UID
    std::string site;                // the site's name, or "lon,lat"
    orbit::Zone zone;                // of the local times in the descriptions
    double standardMagnitude = -2.0; // of the target, at 300 km
};

// The current target's name (its record in kjz.dat), catalogue number, site, zone and
// standard magnitude.
CalendarHead CalendarHeadOf(const tracking::TrackingState& state);

std::vector<platform::CalendarEvent> PassEvents(const CalendarHead& head,
                                                const predict::PassList& list);
std::vector<platform::CalendarEvent> TransitEvents(const CalendarHead& head,
                                                   predict::TransitBody body,
                                                   const predict::TransitList& list);
std::vector<platform::CalendarEvent>
NearbyEvents(const CalendarHead& head, predict::TransitBody body, const predict::NearbyList& list);

// The calendar file, stamped with the UTC instant it is made.
std::string CalendarFile(const std::vector<platform::CalendarEvent>& events,
                         const orbit::DateTime& stamp);

} // namespace lists
