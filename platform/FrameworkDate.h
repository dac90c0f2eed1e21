// The window's date value: days since 1899-12-30 00:00 as a double, the fraction being the
// time of day, always in local clock time. Conversions to and from UTC instants use one
// whole-hour offset; no other zone rule exists.
#pragma once

#include "orbit/DateTime.h"

namespace platform {

double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);
// Rounds to the nearest millisecond, as the framework does.
void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);

double ToFrameworkDate(const orbit::DateTime& t); // microseconds below the millisecond dropped
orbit::DateTime FromFrameworkDate(double value);
orbit::DateTime LocalToUtc(double localValue, int zoneHours);
double UtcToLocal(const orbit::DateTime& utc, int zoneHours);

double Now();                     // local clock time
int DayNumber(double value);      // whole days, truncated toward zero
double DayFraction(double value); // value minus its day number

} // namespace platform
