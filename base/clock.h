#pragma once
// The one source of time for both programs. Code written against
// GetTickCount or Now asks the process clock; tests install a TFakeClock and
// drive time-outs, bans and heartbeats in milliseconds.
//
// Thread contract: Clock() and SetClock() are safe from any thread; the
// installed clock must outlive every use (tests restore the system clock with
// a TClockOverride guard before their fake goes away).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace cv {

// Local calendar time with milliseconds, as Now gives it.
struct TLocalTime {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
  int DayOfWeek = 0;  // 0 Sunday .. 6 Saturday

  friend bool operator==(const TLocalTime&, const TLocalTime&) = default;
};

class IClock {
 public:
  virtual ~IClock() = default;
  // Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
  virtual uint32_t GetTickCount() = 0;
  virtual TLocalTime Now() = 0;
};

// The real clock: steady milliseconds and the machine's local time zone.
IClock& SystemClock();

// The clock in force for the process (the system clock unless a test set one).
IClock& Clock();
void SetClock(IClock* clock);  // nullptr restores the system clock

inline uint32_t GetTickCount() { return Clock().GetTickCount(); }
inline TLocalTime Now() { return Clock().Now(); }

// "yyyy-mm-dd hh:mm:ss:zzz", the text form of every time in messages and the database.
std::string FormatDateTimeMs(const TLocalTime& t);
// "yyyy-mm-dd".
std::string FormatDate(const TLocalTime& t);
// "hh:mm".
std::string FormatHourMinute(const TLocalTime& t);

// Day of week (0 Sunday) of a proleptic Gregorian date.
int DayOfWeekOf(int year, int month, int day);

// A clock moved by hand. Safe from any thread.
class TFakeClock final : public IClock {
 public:
  explicit TFakeClock(uint32_t tick = 0, TLocalTime now = {2008, 5, 1, 9, 30, 15, 42, 4});
  uint32_t GetTickCount() override;
  TLocalTime Now() override;
  void SetTick(uint32_t tick);
  // Moves the tick (wrapping) and the calendar time forward together.
  void Advance(uint32_t ms);
  void SetNow(const TLocalTime& now);

 private:
  std::mutex mu_;
  uint32_t tick_;
  TLocalTime now_;
};

// Installs a clock for the lifetime of the guard.
class TClockOverride {
 public:
  explicit TClockOverride(IClock& clock) { SetClock(&clock); }
  ~TClockOverride() { SetClock(nullptr); }
  TClockOverride(const TClockOverride&) = delete;
  TClockOverride& operator=(const TClockOverride&) = delete;
};

}  // namespace cv
