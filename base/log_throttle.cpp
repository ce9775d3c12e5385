#include "base/log_throttle.h"

#include <fmt/format.h>

#include "base/lock_guard.h"
#include "base/log.h"

namespace cv {

TLogThrottle::TLogThrottle(TLogThrottleOptions Options, IClock* Clock) : Options_(Options), Clock_(Clock) {}

void TLogThrottle::Summary(TEntry& E, uint32_t Now) {
  if (E.Counted > 0)
    WriteLog(fmt::format("{}：{}秒内又有{}次，未逐条记录", E.What, (Now - E.WindowStart + 999) / 1000, E.Counted),
             Options_.LogIndex);
  E.Counted = 0;
  E.WindowStart = Now;
}

bool TLogThrottle::Admit(int64_t Source, const std::string& Kind, const std::string& What) {
  const uint32_t now = Tick();
  TLockGuard lk(Mu_);
  auto [it, added] = Entries_.try_emplace({Source, Kind});
  TEntry& e = it->second;
  if (added) {
    e.What = What;
    e.WindowStart = now;
  } else if (e.Counted == 0 && now - e.LastSeen >= Options_.IntervalMs) {
    // Quiet for a whole interval: a new run of repeats, written in full again.
    e.WindowStart = now;
    e.Written = 0;
  }
  e.LastSeen = now;
  if (e.Written < Options_.FirstLines) {
    ++e.Written;
    return true;
  }
  ++e.Counted;
  if (now - e.WindowStart >= Options_.IntervalMs) Summary(e, now);
  return false;
}

void TLogThrottle::Sweep() {
  const uint32_t now = Tick();
  TLockGuard lk(Mu_);
  // An owner may sweep after every bit of work: the walk is made once a second.
  if (Swept_ && now - LastSweep_ < 1000) return;
  Swept_ = true;
  LastSweep_ = now;
  for (auto it = Entries_.begin(); it != Entries_.end();) {
    TEntry& e = it->second;
    if (e.Counted > 0 && now - e.WindowStart >= Options_.IntervalMs) Summary(e, now);
    if (e.Counted == 0 && now - e.LastSeen >= Options_.IntervalMs)
      it = Entries_.erase(it);
    else
      ++it;
  }
}

void TLogThrottle::Forget(int64_t Source) {
  const uint32_t now = Tick();
  TLockGuard lk(Mu_);
  for (auto it = Entries_.lower_bound({Source, std::string()}); it != Entries_.end() && it->first.first == Source;) {
    Summary(it->second, now);
    it = Entries_.erase(it);
  }
}

}  // namespace cv
