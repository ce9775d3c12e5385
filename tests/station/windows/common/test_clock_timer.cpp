// The clock-driven timer: ticks follow the process clock, not the wall clock, so tests step
// time by hand; one tick per interval, missed intervals merged, across the wrap of the tick.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "base/clock.h"
#include "station/windows/common/clock_timer.h"

namespace {

TEST(ClockTimer, TicksOncePerIntervalOfTheClockWhileOn) {
  cv::TFakeClock clock(0xFFFFFFF0u);  // the tick wraps during the test
  cv::TClockOverride use(clock);
  TClockTimer timer(25);
  QSignalSpy ticks(&timer, &TClockTimer::Timeout);
  clock.Advance(100);
  EXPECT_FALSE(timer.Poll()) << "off";
  timer.SetEnabled(true);
  EXPECT_FALSE(timer.Poll()) << "the interval starts when it is switched on";
  clock.Advance(24);
  EXPECT_FALSE(timer.Poll());
  clock.Advance(1);
  EXPECT_TRUE(timer.Poll());
  EXPECT_FALSE(timer.Poll()) << "one tick per interval";
  // A poll 5 ms late keeps the rhythm: the next tick is due 20 ms later.
  clock.Advance(30);
  EXPECT_TRUE(timer.Poll());
  clock.Advance(20);
  EXPECT_TRUE(timer.Poll());
  // A stall of many intervals makes one tick, and the rhythm starts anew.
  clock.Advance(1000);
  EXPECT_TRUE(timer.Poll());
  EXPECT_FALSE(timer.Poll());
  clock.Advance(24);
  EXPECT_FALSE(timer.Poll());
  clock.Advance(1);
  EXPECT_TRUE(timer.Poll());
  EXPECT_EQ(ticks.count(), 5);
  timer.SetEnabled(false);
  clock.Advance(100);
  EXPECT_FALSE(timer.Poll());
  EXPECT_EQ(ticks.count(), 5);
}

TEST(ClockTimer, SwitchingAnEnabledTimerOnAgainKeepsItsInterval) {
  cv::TFakeClock clock(5000);
  cv::TClockOverride use(clock);
  TClockTimer timer(60);
  timer.SetEnabled(true);
  clock.Advance(50);
  timer.SetEnabled(true);
  clock.Advance(10);
  EXPECT_TRUE(timer.Poll());
}

}  // namespace
