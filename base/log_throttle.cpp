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
// The source of the count that sources share once the table is full.
constexpr std::string_view kShared = "\x1E";
// Sources one occurrence may belong to.
constexpr size_t kMaxSources = 4;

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

void TLogThrottle::Summary(TEntry& E, uint32_t Now) {
  if (E.Counted > 0) {
    const std::string text =
        fmt::format("{}：{}秒内又有{}次，未逐条记录", E.What, (Now - E.WindowStart + 999) / 1000, E.Counted);
    if (Options_.Write)
      Options_.Write(text);
    else
      WriteLog(text, Options_.LogIndex);
  }
  E.Counted = 0;
  E.WindowStart = Now;
}

TLogThrottle::TEntry* TLogThrottle::Find(std::string_view Source, std::string_view Kind, const std::string& What,
                                         uint32_t Now, bool Shared, bool& New) {
  std::string key = KeyOf(Source, Kind);
  New = false;
  if (auto it = Entries_.find(key); it != Entries_.end()) return &it->second;
  std::string what = What;
  if (Entries_.size() >= Options_.MaxEntries) {
    // Too many sources at once to count each (Admit has swept the table
    // within the second): the rest share one count per kind, which keeps
    // both the table and the log bounded.
    if (!Shared) return nullptr;
    key = KeyOf(kShared, Kind);
    what = "（来源过多，其余来源合并计数）" + What;
  }
  auto [it, added] = Entries_.try_emplace(std::move(key));
  New = added;
  if (added) {
    it->second.What = std::move(what);
    it->second.WindowStart = Now;
  }
  return &it->second;
}

bool TLogThrottle::Admit(std::string_view Source, std::string_view Kind, const std::string& What) {
  return Admit({Source}, Kind, What);
}

bool TLogThrottle::Admit(std::initializer_list<std::string_view> Sources, std::string_view Kind,
                         const std::string& What) {
  const uint32_t now = Tick();
  TLockGuard lk(Mu_);
  if (!Swept_ || now - LastSweep_ >= 1000) SweepLocked(now);
  std::array<TEntry*, kMaxSources> entries{};
  size_t n = 0;
  bool first = true;
  for (std::string_view source : Sources) {
    if (source.empty() || n == entries.size()) continue;
    bool added = false;
    // In a full table only the first source falls back to the shared count:
    // a further one (a name that a loop of logins renews each time) would
    // hold back the lines of every newcomer through it.
    TEntry* e = Find(source, Kind, What, now, first, added);
    first = false;
    if (e == nullptr) continue;
    if (std::find(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n), e) !=
        entries.begin() + static_cast<std::ptrdiff_t>(n))
      continue;
    if (!added && e->Counted == 0 && now - e->LastSeen >= Options_.IntervalMs) {
      // Quiet for a whole interval: a new run of repeats, written in full again.
      e->WindowStart = now;
      e->Written = 0;
    }
    e->LastSeen = now;
    entries[n++] = e;
  }
  const auto used = std::span(entries.data(), n);
  if (std::all_of(used.begin(), used.end(), [&](const TEntry* e) { return e->Written < Options_.FirstLines; })) {
    for (TEntry* e : used) ++e->Written;
    return true;
  }
  // Counted once, by the first source over its budget, so that one
  // occurrence is never told of in two summary lines.
  TEntry* by = *std::find_if(used.begin(), used.end(), [&](const TEntry* e) { return e->Written >= Options_.FirstLines; });
  ++by->Counted;
  if (now - by->WindowStart >= Options_.IntervalMs) Summary(*by, now);
  return false;
}

void TLogThrottle::Sweep() {
  const uint32_t now = Tick();
  TLockGuard lk(Mu_);
  // An owner may sweep after every bit of work: the walk is made once a second.
  if (Swept_ && now - LastSweep_ < 1000) return;
  SweepLocked(now);
}

void TLogThrottle::SweepLocked(uint32_t Now) {
  Swept_ = true;
  LastSweep_ = Now;
  for (auto it = Entries_.begin(); it != Entries_.end();) {
    TEntry& e = it->second;
    if (e.Counted > 0 && Now - e.WindowStart >= Options_.IntervalMs) Summary(e, Now);
    if (e.Counted == 0 && Now - e.LastSeen >= Options_.IntervalMs)
      it = Entries_.erase(it);
    else
      ++it;
  }
}

size_t TLogThrottle::Entries() {
  TLockGuard lk(Mu_);
  return Entries_.size();
}

}  // namespace cv
