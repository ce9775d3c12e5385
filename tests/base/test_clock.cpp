/*
 * Checks the fake clock's 32-bit tick wrap and its calendar carry, that a clock override is undone
 * at the end of its scope, and the day-of-week and date formatting helpers.
 */
#include <gtest/gtest.h>

#include "base/clock.h"

namespace cv {
namespace {

TEST(FakeClock, TickWrapsLikeThePlatform) {
  // 0xFFFFFF00 + 0x200 is 0x100000100, which truncated to 32 bits leaves 0x100, as a wrapping
  // 32-bit tick count would.
  TFakeClock c(0xFFFFFF00u);
  c.Advance(0x200);
  EXPECT_EQ(c.GetTickCount(), 0x100u);
}

// 2008 is a leap year, so one hour after 23:00 on Feb 28 lands on Feb 29. In 2007 it lands on Mar
// 1. Milliseconds carry into seconds, minutes, days and years.
TEST(FakeClock, AdvanceCarriesThroughMonthAndYear) {
  struct Case {
    TLocalTime start;
    uint32_t ms;
    std::string want;
  } cases[] = {
      {{2008, 5, 1, 9, 30, 15, 42}, 1, "2008-05-01 09:30:15:043"},
      {{2008, 12, 31, 23, 59, 59, 999}, 1, "2009-01-01 00:00:00:000"},
      {{2008, 2, 28, 23, 0, 0, 0}, 3600 * 1000, "2008-02-29 00:00:00:000"},
      {{2007, 2, 28, 23, 0, 0, 0}, 3600 * 1000, "2007-03-01 00:00:00:000"},
      {{2008, 5, 1, 0, 0, 0, 0}, 61 * 1000, "2008-05-01 00:01:01:000"},
  };
  for (const auto& tc : cases) {
    TFakeClock c(0, tc.start);
    c.Advance(tc.ms);
    EXPECT_EQ(FormatDateTimeMs(c.Now()), tc.want);
  }
}

TEST(Clock, OverrideIsRestored) {
  TFakeClock fake(1234);
  {
    TClockOverride guard(fake);
    EXPECT_EQ(GetTickCount(), 1234u);
  }
  // Once the guard leaves scope, Clock() refers to the system clock again, compared by address.
  EXPECT_EQ(&Clock(), &SystemClock());
}

TEST(Clock, DayOfWeek) {
  EXPECT_EQ(DayOfWeekOf(2008, 5, 1), 4);    // Thursday
  EXPECT_EQ(DayOfWeekOf(2026, 12, 14), 1);  // Monday
  EXPECT_EQ(FormatDate({2026, 1, 2}), "2026-01-02");
  EXPECT_EQ(FormatHourMinute({2026, 1, 2, 7, 5}), "07:05");
}

}  // namespace
}  // namespace cv
