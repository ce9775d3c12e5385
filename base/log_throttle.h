#pragma once
// Keeps sources that repeat themselves from filling a log: each kind of line
// of a source is written in full the first few times, then counted, and one
// summary line per interval gives the count. A source is what stays the same
// however often its peer reconnects: a peer's address, a seat's name; never a
// connection, whose id a reconnect renews. A source that stops repeating for
// an interval is forgotten and gets its full lines again.
//
// What it writes grows with time, not with the number of sources:
// - a source that keeps repeating waits twice as long for each next summary
//   line, up to MaxIntervalMs;
// - the sources of one kind write at most KindLinesPerHour lines in full
//   together (a café's seats all connecting after a restart fit in it);
//   beyond, their occurrences are counted;
// - at most CountedSources sources of one kind keep a count of their own;
//   the counted occurrences of the rest go to one count the kind shares,
//   with one summary line per interval.
// Its summary lines are noise (cv::logNoise), and so, as a rule, are the
// lines it admits: their callers write them with cv::logNoise (a line of the
// station's own that it only keeps from repeating, such as a store the
// database refused, stays a business line).
//
// Bounded in memory however many sources there are: a source is forgotten an
// interval after its last line, and once the table holds MaxEntries the kinds
// of every further source share one count (a line's further sources, a seat's
// name beside its address, are then not counted at all).
//
// Thread contract: every member is safe from any thread (one lock).

#include <cstddef>
#include <cstdint>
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
  // Time from the first occurrence of a run of repeats of a source and kind
  // to its first summary line, and the quiet that ends the run.
  uint32_t IntervalMs = 10000;
  // The longest time between two summary lines of a source that keeps repeating.
  uint32_t MaxIntervalMs = 600000;
  // The log the summary lines go to.
  int LogIndex = 1;
  // Sources and kinds counted one by one; beyond, they share a count.
  size_t MaxEntries = 16384;
  // Sources of one kind that keep a count of their own at once.
  int CountedSources = 4;
  // Lines all sources of one kind may write in full within an hour; spent
  // lines come back evenly over the hour.
  int KindLinesPerHour = 1000;
};

class TLogThrottle {
 public:
  // Clock nullptr: the process clock (cv::GetTickCount) at each call.
  explicit TLogThrottle(TLogThrottleOptions Options = {}, IClock* Clock = nullptr);

  // One more occurrence of Kind from Source: true when its line is to be
  // written now (with cv::logNoise); false when it is only counted. What
  // names the source and kind in the summary line (taken from the first
  // occurrence). A summary that is due is written here.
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
  struct TKind {
    double Lines = 0;       // lines its sources may still write in full
    uint32_t Refilled = 0;  // when Lines was last brought up to date
    int Counting = 0;       // its sources that keep a count of their own
    size_t Entries = 0;     // its entries (its shared count included)
  };
  struct TEntry {
    std::string What;
    TKind* Kind = nullptr;
    bool Shared = false;       // the count of the kind's further sources
    bool Counting = false;     // keeps a count of its own (one of the kind's CountedSources)
    uint32_t WindowStart = 0;  // of the current interval
    uint32_t LastSeen = 0;
    uint32_t Interval = 0;     // the current interval
    int Written = 0;           // lines written in full in this run of repeats
    uint64_t Counted = 0;      // occurrences counted since the last summary
  };
  uint32_t Tick() const { return Clock_ != nullptr ? Clock_->GetTickCount() : GetTickCount(); }
  // Kind's record, made when missing, its lines brought up to Now. When the
  // table of kinds is full, a new Kind becomes the kind that all further
  // kinds share, and its record is that one's.
  TKind& KindOf(std::string_view& Kind, uint32_t Now) REQUIRES(Mu_);
  void Refill(TKind& K, uint32_t Now) const;
  // The entry of Source and Kind, made when missing; when the table is full,
  // the shared one of Kind, or nullptr unless Shared. New: it was made now.
  TEntry* Find(std::string_view Source, std::string_view Kind, const std::string& What, TKind& K, uint32_t Now,
               bool Shared, bool& New) REQUIRES(Mu_);
  // The count that the sources of Kind share, made when missing.
  TEntry& SharedOf(std::string_view Kind, const std::string& What, TKind& K, uint32_t Now) REQUIRES(Mu_);
  // E starts a new run of repeats: written in full again, no count of its own.
  void Restart(TEntry& E, uint32_t Now) REQUIRES(Mu_);
  void Summary(TEntry& E, uint32_t Now) REQUIRES(Mu_);
  void SweepLocked(uint32_t Now) REQUIRES(Mu_);

  const TLogThrottleOptions Options_;
  IClock* const Clock_;
  TMutex Mu_;
  // Keyed by source and kind, joined by a byte no address or name holds.
  std::unordered_map<std::string, TEntry> Entries_ GUARDED_BY(Mu_);
  // Keyed by kind; each stays while it has entries or has not got all its lines back.
  std::unordered_map<std::string, TKind> Kinds_ GUARDED_BY(Mu_);
  bool Swept_ GUARDED_BY(Mu_) = false;
  uint32_t LastSweep_ GUARDED_BY(Mu_) = 0;
};

}  // namespace cv
