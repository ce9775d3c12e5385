/*
 * Computes the minutes of the day for a batch of announcements, and formats a minute as hh:mm.
 */
#include "station/windows/settings/announcement_times.h"

#include <fmt/format.h>

namespace cv {

std::vector<int> BatchMinutes(int Start, int Interval) {
  std::vector<int> minutes;
  if (Interval < 0 || Start < 0 || Start >= kMinutesPerDay) return minutes;
  // A step of 0 would never leave the loop, so it becomes a whole day's step, and Start is then
  // the only minute.
  const int step = Interval == 0 ? kMinutesPerDay : Interval;
  for (int m = Start; m < kMinutesPerDay; m += step) minutes.push_back(m);
  return minutes;
}

std::string MinuteText(int Minute) { return fmt::format("{:02}:{:02}", Minute / 60, Minute % 60); }

}  // namespace cv
