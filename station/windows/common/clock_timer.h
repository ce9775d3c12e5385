#pragma once
// TClockTimer: the windows' TTimer where the time it measures matters (a draw's roll, a voice
// queue): its ticks follow the process clock (cv::GetTickCount), so a test installs a fake clock
// and steps time by hand. A Qt timer polls at the interval; a poll fires Timeout when at least
// one interval of the clock has passed since the last tick. Intervals missed while the window
// was busy make one tick, as a window timer's are merged; a late tick keeps the rhythm, so
// ticks come on average once an interval.
//
// Used by the lucky draw (its roll and voice queue). Main (GUI) thread only; a child of its
// owner. Tests call Poll() after moving the fake clock.

#include <QObject>

#include <cstdint>

class QTimer;

class TClockTimer : public QObject {
  Q_OBJECT

 public:
  // Off at first.
  explicit TClockTimer(int IntervalMs, QObject* Parent = nullptr);

  int Interval() const { return FInterval; }
  bool Enabled() const { return FEnabled; }
  // Switching on starts the interval from now; switching an enabled timer on again changes
  // nothing.
  void SetEnabled(bool Value);

  // One look at the clock: fires Timeout once when the timer is on and an interval has passed
  // since the last tick (or since it was switched on). Returns whether it fired.
  bool Poll();

 signals:
  void Timeout();

 private:
  int FInterval;
  bool FEnabled = false;
  uint32_t FLast = 0;
  QTimer* FPoll;
};
