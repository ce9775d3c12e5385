#pragma once
// The times of a batch of timed announcements: from a start minute, one every Interval minutes,
// all before midnight. Times are counted as minutes of the day, never through a date and time of
// the local clock, so a change of the clock (summer time, a corrected PC clock) neither skips nor
// repeats an hour of the batch.
//
// Pure functions, safe from any thread.

#include <string>
#include <vector>

namespace cv {

inline constexpr int kMinutesPerDay = 24 * 60;

// The minutes Start, Start + Interval, ... below kMinutesPerDay. Interval 0 stands for a whole day
// (exactly one time); a negative Interval or a Start outside the day gives none.
std::vector<int> BatchMinutes(int Start, int Interval);

// "hh:mm", 24-hour, two digits each.
std::string MinuteText(int Minute);

}  // namespace cv
