#pragma once
// Keeps one source that repeats itself from filling a log: each kind of line
// of a source is written in full the first few times, then counted, and one
// summary line per interval gives the count. A source is what stays the same
// however often its peer reconnects: a peer's address, a seat's name; never a
// connection, whose id a reconnect renews. Other sources are not touched:
// each has its own count. A source that stops repeating for an interval is
// forgotten and gets its full lines again.
//
// Bounded in memory however many sources there are: a source is forgotten an
// interval after its last line, and once the table holds MaxEntries the kinds
// of every further source share one count, so the log stays bounded too (a
// line's further sources, a seat's name beside its address, are then not
// counted at all).
//
// Thread contract: every member is safe from any thread (one lock).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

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
  // Sources and kinds counted one by one; beyond, they share a count.
  size_t MaxEntries = 16384;
  // Where the summary lines go instead of the log (a terminal), when set.
  // Called with the throttle's lock held: it must not call back into it.
  std::function<void(const std::string& Line)> Write;
};

class TLogThrottle {
 public:
  // Clock nullptr: the process clock (cv::GetTickCount) at each call.
  explicit TLogThrottle(TLogThrottleOptions Options = {}, IClock* Clock = nullptr);

  // One more occurrence of Kind from Source: true when its line is to be
  // written now; false when it is only counted. What names the source and
  // kind in the summary line (taken from the first occurrence). A summary
  // that is due is written here.
  bool Admit(std::string_view Source, std::string_view Kind, const std::string& What) EXCLUDES(Mu_);
  // The same for an occurrence that belongs to several sources at once (a
  // peer's address and the seat's name it logged in with): written only while
  // none of them is over its budget, counted by the first that is. Empty
  // sources are skipped; with none left the line is written.
  bool Admit(std::initializer_list<std::string_view> Sources, std::string_view Kind, const std::string& What)
      EXCLUDES(Mu_);
  // Writes the summaries that are due and forgets the sources that stopped
  // repeating; for an owner's periodic pass (Admit runs it too, at most once
  // a second).
  void Sweep() EXCLUDES(Mu_);
  // Sources and kinds counted now (each pair once).
  size_t Entries() EXCLUDES(Mu_);

 private:
  struct TEntry {
    std::string What;
    uint32_t WindowStart = 0;  // of the current interval
    uint32_t LastSeen = 0;
    int Written = 0;           // lines written in full in this run of repeats
    uint64_t Counted = 0;      // occurrences counted since the last summary
  };
  uint32_t Tick() const { return Clock_ != nullptr ? Clock_->GetTickCount() : GetTickCount(); }
  // The entry of Source and Kind, made when missing; when the table is full,
  // the shared one of Kind, or nullptr unless Shared. New: it was made now.
  TEntry* Find(std::string_view Source, std::string_view Kind, const std::string& What, uint32_t Now, bool Shared,
               bool& New) REQUIRES(Mu_);
  void Summary(TEntry& E, uint32_t Now) REQUIRES(Mu_);
  void SweepLocked(uint32_t Now) REQUIRES(Mu_);

  const TLogThrottleOptions Options_;
  IClock* const Clock_;
  TMutex Mu_;
  // Keyed by source and kind, joined by a byte no address or name holds.
  std::unordered_map<std::string, TEntry> Entries_ GUARDED_BY(Mu_);
  bool Swept_ GUARDED_BY(Mu_) = false;
  uint32_t LastSweep_ GUARDED_BY(Mu_) = 0;
};

}  // namespace cv
