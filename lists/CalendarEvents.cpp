/*
 * Turns the pass, transit and nearby-crossing lists into calendar events and into the calendar
 * file's text. CalendarHeadOf first gathers from the tracking state what every event of a list
 * shares: the target's name and catalogue number, the site, the zone and the standard magnitude.
 * PassEvents, TransitEvents and NearbyEvents then map each row to one event with a UID, a UTC
 * start and end, a summary, a description in local time and a location. CalendarFile hands the
 * events to platform::CalendarText, with its stamp in the same UTC form as the event times.
 */
#include "lists/CalendarEvents.h"

#include "lists/EventCells.h"
#include "orbit/Constants.h"
#include "orbit/Tle.h"
#include "platform/DateValue.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "tracking/LocalTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lists {

namespace {

// The searches give angles in radians; this factor turns them into degrees for the descriptions.
constexpr double kDegrees = orbit::kDegreesPerRadian;

// "yyyymmddThhmmssZ", the second the instant falls in (or, rounded up, the next one).
std::string CalendarTime(const orbit::DateTime& utc, bool roundUp = false)
{
    int64_t ticks = utc.Ticks();
    const int64_t second = orbit::TicksPerSecond;
    // Rounding up adds what is left to reach the next whole second, so an end never lands before
    // the instant it stands for. For example, 3.4 s worth of ticks has a remainder of 0.4 s and
    // becomes 4 s, while an instant already on a whole second stays as it is. Without roundUp the
    // fraction is simply dropped.
    if (roundUp && ticks % second != 0) ticks += second - ticks % second;
    const orbit::DateTime t(ticks);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", t.Year(), t.Month(), t.Day(),
                  t.Hour(), t.Minute(), t.Second());
    return buf;
}

std::string Uid(const std::string& kind, unsigned target, const orbit::DateTime& utc)
{
    // The first 13 characters, "yyyymmddThhmm", keep the minute and drop the seconds and "Z". For
    // example, "20260921T105930Z" becomes "20260921T1059", so a time moved by a few seconds within
    // the same minute keeps its UID.
    return kind + "-" + std::to_string(target) + "-" + CalendarTime(utc).substr(0, 13) +
           "@tiaoqiong";
}

std::string Offset(int minutes)
{
    char buf[16];
    // The sign comes from minutes, and the hours and minutes come from its magnitude: 480 gives
    // "+08:00" and -330 gives "-05:30".
    const int a = std::abs(minutes);
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

// ISO 8601 local time with its offset: "2026-09-21T10:59:30.123+08:00".
std::string Local(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    // An unset instant gives an empty string, which leaves that spot in the description blank.
    if (!predict::IsSet(utc)) return {};
    std::string t =
        platform::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", tracking::UtcToLocal(utc, zone));
    // Index 10 is the space between the date and the clock in the pattern; ISO 8601 wants a 'T'
    // there.
    t[10] = 'T';
    // The offset is the zone's offset at this very instant, so times on either side of an offset
    // change each carry their own.
    return t + Offset(zone.OffsetAt(utc));
}


std::string Number(double v, int decimals)
{
    char buf[40];
    // The precision is passed as an argument, so Number(116.3912345, 5) gives "116.39123".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// A line of its own in the description, when there is something to say.
std::string Line(const std::string& text)
{
    // Empty text adds nothing, so an absent direction, age or chaser note leaves no blank line.
    return text.empty() ? std::string() : "\n" + text;
}

} // namespace

CalendarHead CalendarHeadOf(const tracking::TrackingState& state)
{
    CalendarHead head;
    head.zone = state.zone;
    head.standardMagnitude = state.standardMagnitude;
    // Without a city, the site is written longitude first, each value to five decimals.
    head.site = state.siteCity.empty()
                    ? Number(state.siteLongitude, 5) + "," + Number(state.siteLatitude, 5)
                    : state.siteCity;
    // With no element set loaded, the catalogue number stays 0.
    if (state.tle) head.catalogueNumber = state.tle->NoradNumber();
    // The name of the record the element lines came from; a set from elsewhere has its number.
    const size_t base = size_t(std::max(0, state.currentTarget)) * 7;
    // The element list holds seven entries per record, with the name at the record's start and its
    // first element line three places on. A negative currentTarget is taken as record 0, and the
    // size check keeps base through base+4 inside the list.
    if (base + 4 < state.elementList.size() && state.elementList[base + 3] == state.tleLine1)
        head.targetName = state.elementList[base];
    // Fallback name: for example, catalogue 12345 gives "卫星12345", and with no element set at all
    // it is "卫星0".
    if (head.targetName.empty()) head.targetName = "卫星" + std::to_string(head.catalogueNumber);
    return head;
}

std::vector<platform::CalendarEvent> PassEvents(const CalendarHead& head,
                                                const predict::PassList& list)
{
    std::vector<platform::CalendarEvent> events;
    for (const predict::PassEvent& r : list) {
        // The event spans only the shown part of the pass when both of its bounds are set;
        // otherwise it spans the whole pass from rise to set.
        const bool shown = predict::IsSet(r.shownStart) && predict::IsSet(r.shownEnd);
        const orbit::DateTime from = shown ? r.shownStart : r.rise;
        const orbit::DateTime to = shown ? r.shownEnd : r.set;
        // Brightness is taken at the peak's range, from the target's standard magnitude.
        const double magnitude = tracking::ApparentMagnitude(head.standardMagnitude, r.peakRangeKm);
        platform::CalendarEvent e;
        // Keyed to the culmination, so the same pass found again within the same minute keeps its
        // UID.
        e.uid = Uid("pass", head.catalogueNumber, r.culmination);
        e.start = CalendarTime(from);
        // The start is truncated and the end rounded up, so the event covers the whole span.
        e.end = CalendarTime(to, true);
        e.summary = head.targetName + " 过境 " +
                    std::to_string(predict::WholeDegrees(r.peakElevation)) + "° " +
                    Number(magnitude, 1) + "等" + (r.visible ? "" : " 不可见");
        // The description gives the rise, peak and set of the whole pass, even when the event
        // spans only its shown part.
        e.description = "升起 " + Local(r.rise, head.zone) + "\n最高 " + Local(r.peak, head.zone) +
                        " 仰角 " + Number(r.peakElevation * kDegrees, 1) + "° 距离 " +
                        Number(r.peakRangeKm, 0) + " 千米\n落下 " + Local(r.set, head.zone) +
                        "\n观测点 " + head.site + Line(predict::PassDirectionText(r)) +
                        Line(predict::PassAgeText(r));
        e.location = head.site;
        events.push_back(e);
    }
    return events;
}

std::vector<platform::CalendarEvent>
TransitEvents(const CalendarHead& head, predict::TransitBody body, const predict::TransitList& list)
{
    const bool sun = body == predict::TransitBody::Sun;
    std::vector<platform::CalendarEvent> events;
    for (const predict::TransitEvent& r : list) {
        platform::CalendarEvent e;
        // Keyed to the middle of the transit, with the kind telling Sun from Moon.
        e.uid = Uid(sun ? "sun" : "moon", head.catalogueNumber, r.middle);
        e.start = CalendarTime(r.start);
        e.end = CalendarTime(r.end, true);
        // They match only when the end lies on the very second the start is cut down to, as for a
        // transit of no length at a whole second. The end then moves one second on so the event
        // always has some length.
        if (e.end == e.start)
            e.end = CalendarTime(r.start + orbit::Duration(orbit::TicksPerSecond));
        // The summary carries the elevation at the end in whole degrees and the duration in
        // seconds to two decimals; for example, 0.87 s gives "0.87秒".
        e.summary = head.targetName + (sun ? " 凌日 " : " 凌月 ") +
                    std::to_string(predict::WholeDegrees(r.endElevation)) + "° " +
                    Number((r.end - r.start).TotalSeconds(), 2) + "秒";
        // Clock times are given to the hundredth, with one offset (the one in force at the middle)
        // written once after the end.
        e.description = "开始 " + predict::ClockText(r.start, head.zone, 2) + "\n中间 " +
                        predict::ClockText(r.middle, head.zone, 2) + "\n结束 " +
                        predict::ClockText(r.end, head.zone, 2) + " (UTC" +
                        Offset(head.zone.OffsetAt(r.middle)) + ")\n观测点 " + head.site +
                        Line(predict::ChaserText(r));
        e.location = head.site;
        events.push_back(e);
    }
    return events;
}

std::vector<platform::CalendarEvent>
NearbyEvents(const CalendarHead& head, predict::TransitBody body, const predict::NearbyList& list)
{
    const bool sun = body == predict::TransitBody::Sun;
    std::vector<platform::CalendarEvent> events;
    for (const predict::NearbyCrossing& r : list) {
        // The place is written latitude first, unlike the site's "lon,lat" form.
        const std::string place = Number(r.latitudeDeg, 6) + "," + Number(r.longitudeDeg, 6);
        platform::CalendarEvent e;
        // These kinds differ from TransitEvents' kinds, so a nearby crossing and a transit at the
        // site in the same minute get different UIDs.
        e.uid = Uid(sun ? "nearby-sun" : "nearby-moon", head.catalogueNumber, r.time);
        e.start = CalendarTime(r.time);
        // A crossing is one instant, so the event runs from its second to the second after. For
        // example, 10:59:30.4 gives 10:59:30 to 10:59:32, because the end is rounded up from
        // 10:59:31.4.
        e.end = CalendarTime(r.time + orbit::Duration(orbit::TicksPerSecond), true);
        e.summary = head.targetName + (sun ? " 凌日中心线 " : " 凌月中心线 ") +
                    Number(r.groundDistanceKm, 1) + "千米外";
        e.description = "中心线经过 " + place + " 于 " + Local(r.time, head.zone) + "\n距观测点 " +
                        Number(r.groundDistanceKm, 1) + " 千米" + Line(predict::ChaserText(r));
        // The location is the crossing point, not the site.
        e.location = place;
        events.push_back(e);
    }
    return events;
}

std::string CalendarFile(const std::vector<platform::CalendarEvent>& events,
                         const orbit::DateTime& stamp)
{
    // The stamp is written in the same "yyyymmddThhmmssZ" form as the events' times, truncated to
    // the second.
    return platform::CalendarText(events, CalendarTime(stamp));
}

} // namespace lists
