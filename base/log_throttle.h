#pragma once
// Keeps one source that repeats itself (a seat sending the same refused
// request again and again) from filling a log: each kind of line of a source
// is written in full the first few times, then counted, and one summary line
// per interval gives the count. Other sources are not touched: each has its
// own count. A source that stops repeating for an interval is forgotten and
// gets its full lines again.
//
// Thread contract: every member is safe from any thread (one lock).

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace cv {

struct TLogThrottleOptions {
  // Occurrences of one kind of one source written in full per run of repeats.
  int FirstLines = 10;
  // Least time between two summary lines of one kind of one source.
  uint32_t IntervalMs = 10000;
  // The log the summary lines go to.
  int LogIndex = 1;
};

class TLogThrottle {
 public:
  // Clock nullptr: the process clock (cv::GetTickCount) at each call.
  explicit TLogThrottle(TLogThrottleOptions Options = {}, IClock* Clock = nullptr);

  // One more occurrence of Kind from Source: true when its lines are to be
  // written now; false when it is only counted. What names the source and
  // kind in the summary line (taken from the first occurrence). A summary
  // that is due is written here.
  bool Admit(int64_t Source, const std::string& Kind, const std::string& What) EXCLUDES(Mu_);
  // Writes the summaries that are due and forgets the sources that stopped
  // repeating; for an owner's periodic pass.
  void Sweep() EXCLUDES(Mu_);
  // Source is gone (a closed connection): its counts are written now and
  // forgotten.
  void Forget(int64_t Source) EXCLUDES(Mu_);

 private:
  struct TEntry {
    std::string What;
    uint32_t WindowStart = 0;  // of the current interval
    uint32_t LastSeen = 0;
    int Written = 0;           // lines written in full in this run of repeats
    uint64_t Counted = 0;      // occurrences counted since the last summary
  };
  uint32_t Tick() const { return Clock_ != nullptr ? Clock_->GetTickCount() : GetTickCount(); }
  void Summary(TEntry& E, uint32_t Now) REQUIRES(Mu_);

  const TLogThrottleOptions Options_;
  IClock* const Clock_;
  TMutex Mu_;
  std::map<std::pair<int64_t, std::string>, TEntry> Entries_ GUARDED_BY(Mu_);
  bool Swept_ GUARDED_BY(Mu_) = false;
  uint32_t LastSweep_ GUARDED_BY(Mu_) = 0;
};

}  // namespace cv
