/*
 * Provides the process clock: a system clock built on the steady and system clocks, a global
 * pointer that tests can swap, and a fake clock moved by hand. Clock() reads the pointer and falls
 * back to the static system clock when it is null. TFakeClock keeps a tick and a calendar time
 * under one mutex, and each of its paths that sets the date derives DayOfWeek from that date.
 */
#include "base/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace cv {
namespace {

class TSystemClock final : public IClock {
 public:
  uint32_t GetTickCount() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    // Truncating the millisecond count to 32 bits makes the tick wrap every 2^32 ms, about 49.7
    // days.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
  }

  TLocalTime Now() override {
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    TLocalTime t;
    t.Year = tm.tm_year + 1900;
    t.Month = tm.tm_mon + 1;
    t.Day = tm.tm_mday;
    t.Hour = tm.tm_hour;
    t.Minute = tm.tm_min;
    t.Second = tm.tm_sec;
    // A time before the epoch gives a negative remainder, which adding 1000 brings back into
    // 0..999.
    t.MSec = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    t.DayOfWeek = tm.tm_wday;
    return t;
  }
};

std::atomic<IClock*> g_clock{nullptr};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

}  // namespace

IClock& SystemClock() {
  static TSystemClock clock;
  return clock;
}

IClock& Clock() {
  // Acquire pairs with the release in SetClock, so a clock installed on one thread is seen fully
  // built on another.
  IClock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : SystemClock();
}

void SetClock(IClock* clock) { g_clock.store(clock, std::memory_order_release); }

std::string FormatDateTimeMs(const TLocalTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.Year, t.Month, t.Day, t.Hour,
                t.Minute, t.Second, t.MSec);
  return buf;
}

std::string FormatDate(const TLocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.Year, t.Month, t.Day);
  return buf;
}

std::string FormatHourMinute(const TLocalTime& t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.Hour, t.Minute);
  return buf;
}

int DayOfWeekOf(int y, int m, int d) {
  // Sakamoto's method.
  static const int offs[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the year before, so a leap day falls at the end of the
  // counted year.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + offs[m - 1] + d) % 7;
}

TFakeClock::TFakeClock(uint32_t tick, TLocalTime now) : tick_(tick), now_(now) {
  // The weekday passed in is ignored and derived from the date instead.
  now_.DayOfWeek = DayOfWeekOf(now_.Year, now_.Month, now_.Day);
}

uint32_t TFakeClock::GetTickCount() {
  std::lock_guard<std::mutex> g(mu_);
  return tick_;
}

TLocalTime TFakeClock::Now() {
  std::lock_guard<std::mutex> g(mu_);
  return now_;
}

void TFakeClock::SetTick(uint32_t tick) {
  std::lock_guard<std::mutex> g(mu_);
  tick_ = tick;
}

void TFakeClock::SetNow(const TLocalTime& now) {
  std::lock_guard<std::mutex> g(mu_);
  now_ = now;
  now_.DayOfWeek = DayOfWeekOf(now_.Year, now_.Month, now_.Day);
}

void TFakeClock::Advance(uint32_t ms) {
  std::lock_guard<std::mutex> g(mu_);
  tick_ += ms;  // unsigned: wraps like the platform's tick
  // Example: 09:30:15.042 advanced by 54,000,000 ms gives MSec 42, Second 15, Minute 30, and carry
  // 24 hours, so Hour 0 and one day forward.
  uint64_t total = static_cast<uint64_t>(now_.MSec) + ms;
  now_.MSec = static_cast<int>(total % 1000);
  uint64_t carry = total / 1000 + now_.Second;
  now_.Second = static_cast<int>(carry % 60);
  carry = carry / 60 + now_.Minute;
  now_.Minute = static_cast<int>(carry % 60);
  carry = carry / 60 + now_.Hour;
  now_.Hour = static_cast<int>(carry % 24);
  uint64_t days = carry / 24;
  // Days are stepped one at a time so month lengths and leap years carry correctly across month
  // and year ends.
  while (days-- > 0) {
    if (++now_.Day > DaysInMonth(now_.Year, now_.Month)) {
      now_.Day = 1;
      if (++now_.Month > 12) {
        now_.Month = 1;
        ++now_.Year;
      }
    }
  }
  now_.DayOfWeek = DayOfWeekOf(now_.Year, now_.Month, now_.Day);
}

}  // namespace cv
