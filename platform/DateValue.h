// The window's date value: days since 1899-12-30 00:00 as a double, the fraction being the
// time of day, always a local clock reading. Before 1899-12-30 the value is the negative
// day number minus the time of day (-1.25 is 1899-12-29 06:00). It lives only at the
// window's edge and in texts; the conversions to and from UTC instants go through a Zone
// (tracking/LocalTime.h).
#pragma once

namespace platform {

// A date of the years 1 to 9999 that exists (no 30 February).
bool IsValidDate(int year, int month, int day);
// The date must be valid.
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int millisecond);
// A date and a time of day as one value (the time subtracted on negative days).
double CombineDateTime(double date, double time);
// Rounds to the nearest millisecond, so that a value written as text reads back the same.
// Throws std::out_of_range for a value outside years 1 to 9999 (or not finite).
void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);

double Now();                     // local clock time
// Whole days, truncated toward zero; throws std::out_of_range outside years 1 to 9999.
int DayNumber(double value);
double DayFraction(double value); // value minus its day number

} // namespace platform
