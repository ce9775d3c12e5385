#include "base/log_throttle.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

#include "base/lock_guard.h"
#include "base/log.h"

namespace cv {
namespace {

constexpr char kJoin = '\x1F';
// The source of the count that sources share, and the kind that kinds share
// once their tables are full.
constexpr std::string_view kShared = "\x1E";
// Sources one occurrence may belong to.
constexpr size_t kMaxSources = 4;
constexpr double kHourMs = 3600000.0;

std::string KeyOf(std::string_view Source, std::string_view Kind) {
  std::string key;
  key.reserve(Source.size() + 1 + Kind.size());
  key.append(Source);
  key += kJoin;
  key.append(Kind);
  return key;
}

}  // namespace

TLogThrottle::TLogThrottle(TLogThrottleOptions Options, IClock* Clock) : Options_(std::move(Options)), Clock_(Clock) {}

void TLogThrottle::Refill(TKind& K, uint32_t Now) const {
  const double full = Options_.KindLinesPerHour;
  K.Lines = std::min(full, K.Lines + static_cast<double>(Now - K.Refilled) * full / kHourMs);
  K.Refilled = Now;
}

TLogThrottle::TKind& TLogThrottle::KindOf(std::string_view& Kind, uint32_t Now) {
  auto it = Kinds_.find(std::string(Kind));
  if (it == Kinds_.end()) {
    // Kinds are the callers' own few texts; should they ever come by the
    // thousand, the rest are one kind, which keeps the tables bounded.
    if (Kinds_.size() >= Options_.MaxEntries) Kind = kShared;
    bool added = false;
    std::tie(it, added) = Kinds_.try_emplace(std::string(Kind));
    if (added) {
      it->second.Lines = Options_.KindLinesPerHour;
      it->second.Refilled = Now;
    }
  }
  Refill(it->second, Now);
  return it->second;
}

void TLogThrottle::Summary(TEntry& E, uint32_t Now) {
  if (E.Counted > 0) {
    WriteLog(fmt::format("{}：{}秒内又有{}次，未逐条记录", E.What, (Now - E.WindowStart + 999) / 1000, E.Counted),
             Options_.LogIndex | logNoise);
    // Still repeating: its next line waits twice as long.
    E.Interval = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{E.Interval} * 2, Options_.MaxIntervalMs));
  }
  E.Counted = 0;
  E.WindowStart = Now;
}

TLogThrottle::TEntry* TLogThrottle::Find(std::string_view Source, std::string_view Kind, const std::string& What,
                                         TKind& K, uint32_t Now, bool Shared, bool& New) {
  New = false;
  std::string key = KeyOf(Source, Kind);
  if (auto it = Entries_.find(key); it != Entries_.end()) return &it->second;
  if (Entries_.size() >= Options_.MaxEntries) {
    // Too many sources at once to count each (Admit has swept the table
    // within the second): the rest share one count per kind, which keeps
    // both the table and the log bounded.
    return Shared ? &SharedOf(Kind, What, K, Now) : nullptr;
  }
  auto [it, added] = Entries_.try_emplace(std::move(key));
  New = added;
  TEntry& e = it->second;
  e.What = What;
  e.Kind = &K;
  e.WindowStart = Now;
  e.Interval = Options_.IntervalMs;
  ++K.Entries;
  return &e;
}

TLogThrottle::TEntry& TLogThrottle::SharedOf(std::string_view Kind, const std::string& What, TKind& K, uint32_t Now) {
  auto [it, added] = Entries_.try_emplace(KeyOf(kShared, Kind));
  TEntry& e = it->second;
  if (added) {
    e.What = "（来源过多，其余来源合并计数）" + What;
    e.Kind = &K;
    e.Shared = true;
    e.WindowStart = Now;
    e.LastSeen = Now;
    e.Interval = Options_.IntervalMs;
    ++K.Entries;
  }
  return e;
}

void TLogThrottle::Restart(TEntry& E, uint32_t Now) {
  E.WindowStart = Now;
  E.Written = 0;
  E.Interval = Options_.IntervalMs;
  if (E.Counting) --E.Kind->Counting;
  E.Counting = false;
}

bool TLogThrottle::Admit(std::string_view Source, std::string_view Kind, const std::string& What) {
  return Admit({Source}, Kind, What);
}

bool TLogThrottle::Admit(std::initializer_list<std::string_view> Sources, std::string_view Kind,
                         const std::string& What) {
  TLockGuard lk(Mu_);
  // Read under the lock: every call sees a time no earlier than the one
  // before it, or the differences below would wrap around.
  const uint32_t now = Tick();
  if (!Swept_ || now - LastSweep_ >= 1000) SweepLocked(now);
  TKind& kind = KindOf(Kind, now);  // Kind may become the kind all further kinds share
  std::array<TEntry*, kMaxSources> entries{};
  size_t n = 0;
  bool first = true;
  for (std::string_view source : Sources) {
    if (source.empty() || n == entries.size()) continue;
    bool added = false;
    // In a full table only the first source falls back to the shared count:
    // a further one (a name that a loop of logins renews each time) would
    // hold back the lines of every newcomer through it.
    TEntry* e = Find(source, Kind, What, kind, now, first, added);
    first = false;
    if (e == nullptr) continue;
    if (std::find(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n), e) !=
        entries.begin() + static_cast<std::ptrdiff_t>(n))
      continue;
    // Quiet for a whole interval: a new run of repeats, written in full again.
    if (!added && e->Counted == 0 && now - e->LastSeen >= Options_.IntervalMs) Restart(*e, now);
    e->LastSeen = now;
    entries[n++] = e;
  }
  if (n == 0) return true;
  const auto used = std::span(entries.data(), n);
  const auto overBudget = [&](const TEntry* e) { return e->Written >= Options_.FirstLines; };
  if (kind.Lines >= 1 && std::none_of(used.begin(), used.end(), overBudget)) {
    for (TEntry* e : used) ++e->Written;
    kind.Lines -= 1;
    return true;
  }
  // Counted once, by the first source over its budget (the first source
  // when it is the kind's lines that are spent), so that one occurrence is
  // never told of in two summary lines; by the kind's shared count once
  // CountedSources of its sources keep counts of their own.
  const auto over = std::find_if(used.begin(), used.end(), overBudget);
  TEntry* by = over != used.end() ? *over : used.front();
  if (!by->Shared && !by->Counting) {
    if (kind.Counting < Options_.CountedSources) {
      by->Counting = true;
      ++kind.Counting;
    } else {
      by = &SharedOf(Kind, What, kind, now);
      // Counting, not written in full, until it falls quiet.
      by->Written = std::max(by->Written, Options_.FirstLines);
      by->LastSeen = now;
    }
  }
  ++by->Counted;
  if (now - by->WindowStart >= by->Interval) Summary(*by, now);
  return false;
}

void TLogThrottle::Sweep() {
  TLockGuard lk(Mu_);
  const uint32_t now = Tick();
  // An owner may sweep after every bit of work: the walk is made once a second.
  if (Swept_ && now - LastSweep_ < 1000) return;
  SweepLocked(now);
}

void TLogThrottle::SweepLocked(uint32_t Now) {
  Swept_ = true;
  LastSweep_ = Now;
  for (auto it = Entries_.begin(); it != Entries_.end();) {
    TEntry& e = it->second;
    if (e.Counted > 0 && Now - e.WindowStart >= e.Interval) Summary(e, Now);
    if (e.Counted == 0 && Now - e.LastSeen >= Options_.IntervalMs) {
      if (e.Counting) --e.Kind->Counting;
      --e.Kind->Entries;
      it = Entries_.erase(it);
    } else {
      ++it;
    }
  }
  // A kind is forgotten only once it has all its lines back: a kind whose
  // sources go quiet for a moment does not get a fresh budget by that.
  for (auto it = Kinds_.begin(); it != Kinds_.end();) {
    Refill(it->second, Now);
    if (it->second.Entries == 0 && it->second.Lines >= Options_.KindLinesPerHour)
      it = Kinds_.erase(it);
    else
      ++it;
  }
}

size_t TLogThrottle::Entries() {
  TLockGuard lk(Mu_);
  return Entries_.size();
}

}  // namespace cv
