/*
 * Implements TClockTimer. A precise Qt timer polls at the interval, and each poll compares the
 * process tick count with the last tick to decide whether to emit Timeout.
 */
#include "station/windows/common/clock_timer.h"

#include <QTimer>

#include "base/clock.h"

TClockTimer::TClockTimer(int IntervalMs, QObject* Parent)
    : QObject(Parent), FInterval(IntervalMs < 1 ? 1 : IntervalMs), FPoll(new QTimer(this)) {
  FPoll->setTimerType(Qt::PreciseTimer);
  FPoll->setInterval(FInterval);
  connect(FPoll, &QTimer::timeout, this, [this] { Poll(); });
}

void TClockTimer::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  if (Value) {
    FLast = cv::GetTickCount();
    FPoll->start();
  } else {
    FPoll->stop();
  }
}

bool TClockTimer::Poll() {
  if (!FEnabled) return false;
  const uint32_t now = cv::GetTickCount();
  const uint32_t elapsed = now - FLast;
  const uint32_t interval = static_cast<uint32_t>(FInterval);
  if (elapsed < interval) return false;
  // A tick a little late keeps the rhythm; after a longer stall the rhythm starts anew.
  FLast = elapsed < 2 * interval ? FLast + interval : now;
  emit Timeout();
  return true;
}
