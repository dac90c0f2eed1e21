#include "predict/EventRecord.h"

#include "platform/FrameworkDate.h"

namespace predict {

namespace {
double Local(const orbit::DateTime& t) { return t.Ticks() == 0 ? 0.0 : platform::ToFrameworkDate(t); }
} // namespace

EventRecord ToEventRecord(const SearchRecord& r)
{
    EventRecord e;
    e.riseTime = Local(r.riseTime);
    e.startTime = Local(r.startTime);
    e.setTime = Local(r.setTime);
    e.endTime = Local(r.endTime);
    e.windowStart = Local(r.windowStart);
    e.windowEnd = Local(r.windowEnd);
    e.peakTime = Local(r.peakTime);
    e.peakElevation = r.peakElevation;
    e.peakRange = r.peakRange;
    e.visibleFlag = r.visibleFlag;
    e.culminationUtc = r.culminationUtc;
    e.culminationElevation = r.culminationElevation;
    e.nightFlag = r.nightFlag;
    return e;
}

} // namespace predict
