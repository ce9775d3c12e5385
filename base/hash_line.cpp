/*
 * Builds the prime table and ELF hash behind the hash lines, and implements the slot table shared
 * by both key types. Each slot is a record of three pointer-sized words in a TRecordList: key,
 * value and a used flag. Lookups probe linearly from the key's home slot and stop at the first
 * unused slot, which works only because removal closes gaps instead of leaving markers. Adding
 * grows the table past two thirds load, and rebuilding moves the stored keys into the new slots.
 * Every public operation takes the table's recursive mutex, so the internal calls can take it
 * again.
 */
#include "base/hash_line.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

// Largest prime in the table; its square, 16801801, bounds the values that trial division by the
// table can decide.
constexpr int kMaxTablePrime = 4099;

// Every prime from 2 to 4099, ascending.
constexpr auto kPrimes = [] {
  // 565 must be exactly the number of primes up to 4099: too few overruns the array in constant
  // evaluation, and too many leaves back() zero and fails the assert below.
  std::array<bool, kMaxTablePrime + 1> composite{};
  std::array<int, 565> primes{};
  std::size_t n = 0;
  for (int i = 2; i <= kMaxTablePrime; ++i) {
    if (composite[i]) continue;
    primes[n++] = i;
    // Starting at i*i is enough because smaller multiples were marked by smaller primes; i*i stays
    // within int for every i up to 4099.
    for (int j = i * i; j <= kMaxTablePrime; j += i) composite[j] = true;
  }
  return primes;
}();
static_assert(kPrimes.back() == kMaxTablePrime, "the prime table must run to 4099");

// Size of one TSlot (a pointer-sized key, the value pointer and the intptr_t used flag); the
// constructor asserts it.
constexpr int kRecordSize = 3 * static_cast<int>(sizeof(void*));

// Every byte at or below space, control characters included, counts as blank, so an empty string
// is blank too.
bool IsBlank(std::string_view s) {
  for (unsigned char c : s) {
    if (c > ' ') return false;
  }
  return true;
}

// Smallest table size that keeps Count entries at most two thirds full.
int MinSizeFor(int Count) { return static_cast<int>((static_cast<std::int64_t>(Count) * 3 + 1) / 2); }

// The 64-bit products keep Count*3 from overflowing. With 1031 slots this is first true at Count
// 688, since 688*3 = 2064 > 2062.
bool OverLoad(int Count, int Size) {
  return static_cast<std::int64_t>(Count) * 3 > static_cast<std::int64_t>(Size) * 2;
}

}  // namespace

int GetPrime(int N) {
  // 2 is handled apart because, being even, it would otherwise be bumped to 3; any N below 2 ends
  // at the first table prime, 2.
  if (N == 2) return 2;
  // Even requests move to the next odd number: 1024 becomes 1025, and the table then gives 1031.
  int m = (N % 2 == 0) ? N + 1 : N;
  if (m <= kMaxTablePrime) {
    for (int p : kPrimes) {
      if (p >= m) return p;
    }
  }
  // Above 4099 squared the table's primes cannot prove primality, so the odd value is returned as
  // it is.
  if (m > kMaxTablePrime * kMaxTablePrime) return m;
  for (;; m += 2) {
    // Only divisors up to the rounded square root need testing; the loop starts at index 1 to skip
    // 2, since m is odd.
    const int limit = static_cast<int>(std::lround(std::sqrt(static_cast<double>(m))));
    bool prime = true;
    for (std::size_t k = 1; k < kPrimes.size() && kPrimes[k] <= limit; ++k) {
      if (m % kPrimes[k] == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return m;
  }
}

std::uint32_t ElfHash(std::string_view Bytes) {
  std::uint32_t h = 0;
  for (unsigned char b : Bytes) {
    // The top nibble is folded back into bits 4 to 7 and then cleared, so the result never exceeds
    // 28 bits.
    h = (h << 4) + b;
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) h = h ^ (g >> 24) ^ g;
  }
  return h;
}

namespace cv::detail {

int TStrKeyOps::HashOf(std::string_view Key, int Size) {
  // The unsigned remainder gives a slot in 0..Size-1; FindSlot makes sure Size is not zero before
  // calling.
  return static_cast<int>(ElfHash(Key) % static_cast<std::uint32_t>(Size));
}

int TIntKeyOps::HashOf(int Key, int Size) {
  // 16 bytes hold the longest decimal int, -2147483648 at 11 characters; an int key hashes exactly
  // as its decimal text does.
  char text[16];
  const auto res = std::to_chars(text, text + sizeof text, Key);
  return static_cast<int>(ElfHash(std::string_view(text, res.ptr - text)) % static_cast<std::uint32_t>(Size));
}

template <class TKey, class TLookup, class Ops>
THashLineCore<TKey, TLookup, Ops>::THashLineCore(int Size) : Slots_(std::make_unique<TRecordList>(kRecordSize)) {
  static_assert(sizeof(TSlot) == kRecordSize);
  Slots_->SetCount(GetPrime(Size));
}

template <class TKey, class TLookup, class Ops>
THashLineCore<TKey, TLookup, Ops>::~THashLineCore() {
  Clear();
}

template <class TKey, class TLookup, class Ops>
int THashLineCore<TKey, TLookup, Ops>::FindSlot(TLookup Key, int& FreeSlot) {
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  const int size = Slots_->Count();
  // FreeSlot stays -1 both for an empty list and for a full table that lacks Key, so callers treat
  // -1 as no room.
  FreeSlot = -1;
  if (size == 0) return -1;
  const int home = Ops::HashOf(Key, size);
  int i = home;
  do {
    auto* slot = Slots_->ItemAs<TSlot>(i);
    // An unused slot ends the probe: with no deletion markers, a key is never stored past a gap in
    // its cluster.
    if (!slot->Used) {
      FreeSlot = i;
      return -1;
    }
    if (Ops::Lookup(slot->Key) == Key) return i;
    // Wraps from the last slot to slot 0; the do-while visits each slot at most once.
    i = (i + 1 == size) ? 0 : i + 1;
  } while (i != home);
  return -1;
}

template <class TKey, class TLookup, class Ops>
bool THashLineCore<TKey, TLookup, Ops>::Place(TKey Key, void* Value) {
  int free;
  // Fails on a duplicate key and on a full table. Place never grows the table, so Rehash sizes the
  // new table with MinSizeFor to leave it room.
  if (FindSlot(Ops::Lookup(Key), free) >= 0 || free < 0) return false;
  *Slots_->ItemAs<TSlot>(free) = TSlot{Key, Value, 1};
  ++Count_;
  return true;
}

template <class TKey, class TLookup, class Ops>
template <class MakeKey>
bool THashLineCore<TKey, TLookup, Ops>::AddWith(TLookup Key, void* Value, MakeKey Make) {
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  int free;
  // Make runs only after the key proves absent, so a string key is copied only when it is stored.
  if (FindSlot(Key, free) >= 0 || free < 0) return false;
  *Slots_->ItemAs<TSlot>(free) = TSlot{Make(), Value, 1};
  ++Count_;
  // Growth is checked after the insert: with 1031 slots the 688th entry triggers Rehash(2063),
  // 2063 being prime.
  if (OverLoad(Count_, Slots_->Count())) Rehash(GetPrime(Slots_->Count() * 2 + 1));
  return true;
}

template <class TKey, class TLookup, class Ops>
bool THashLineCore<TKey, TLookup, Ops>::FindValue(TLookup Key, void*& Value) {
  // Cleared before locking so that a miss always reports nullptr.
  Value = nullptr;
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  int free;
  const int i = FindSlot(Key, free);
  if (i < 0) return false;
  Value = Slots_->ItemAs<TSlot>(i)->Value;
  return true;
}

template <class TKey, class TLookup, class Ops>
void THashLineCore<TKey, TLookup, Ops>::RemoveAt(int Index) {
  const int size = Slots_->Count();
  auto* gap = Slots_->ItemAs<TSlot>(Index);
  // The value does not go to OnDelete here; only Clear passes values to it.
  Ops::Release(gap->Key);
  *gap = TSlot{TKey{}, nullptr, 0};
  --Count_;
  // Close the gap from behind: walking the rest of the cluster, an entry
  // whose home lies outside (gap, its slot] would be found no more past the
  // gap, so it moves into the gap and leaves a new one where it stood. That
  // is where taking it out and adding it again would put it, so the table
  // ends as such a repair leaves it, in one pass over the cluster instead of
  // a search from each entry's home.
  int hole = Index;
  int j = Index;
  // At most size-1 steps, so a table with no unused slot cannot loop forever.
  for (int steps = 1; steps < size; ++steps) {
    j = (j + 1 == size) ? 0 : j + 1;
    auto* next = Slots_->ItemAs<TSlot>(j);
    if (!next->Used) break;
    const int home = Ops::HashOf(Ops::Lookup(next->Key), size);
    // An entry stays when its home lies cyclically in (hole, j]. In 7 slots with the hole at 5, an
    // entry at slot 0 with home 5 fails the test (5 is neither above 5 nor at most 0), so it moves
    // into slot 5 and slot 0 becomes the hole.
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    *Slots_->ItemAs<TSlot>(hole) = *next;
    *next = TSlot{TKey{}, nullptr, 0};
    hole = j;
  }
}

template <class TKey, class TLookup, class Ops>
bool THashLineCore<TKey, TLookup, Ops>::Remove(TLookup Key) {
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  int free;
  const int i = FindSlot(Key, free);
  if (i < 0) return false;
  RemoveAt(i);
  return true;
}

template <class TKey, class TLookup, class Ops>
void THashLineCore<TKey, TLookup, Ops>::Clear() {
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  for (int i = 0; i < Slots_->Count(); ++i) {
    auto* slot = Slots_->ItemAs<TSlot>(i);
    if (!slot->Used) continue;
    // The slot is emptied before Release and OnDelete run, so a callback that re-enters the table
    // through the re-entrant lock no longer finds the entry.
    const TSlot old = *slot;
    *slot = TSlot{TKey{}, nullptr, 0};
    --Count_;
    Ops::Release(old.Key);
    if (OnDelete_) OnDelete_(old.Value);
  }
  Count_ = 0;
}

template <class TKey, class TLookup, class Ops>
void THashLineCore<TKey, TLookup, Ops>::Rehash(int NewSize) {
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  // Never below what holds Count_ at two thirds load (10 entries need at least 15 slots). The size
  // is used as given and is not rounded to a prime.
  if (NewSize < MinSizeFor(Count_)) NewSize = MinSizeFor(Count_);
  if (NewSize < 1) NewSize = 1;
  auto fresh = std::make_unique<TRecordList>(kRecordSize);
  fresh->SetCount(NewSize);  // throws with the old table untouched
  // Place reuses the stored key pointers, so keys are neither copied nor released while they move;
  // Place counts Count_ back up from zero.
  std::unique_ptr<TRecordList> old = std::move(Slots_);
  Slots_ = std::move(fresh);
  Count_ = 0;
  for (int i = 0; i < old->Count(); ++i) {
    const auto* slot = old->ItemAs<TSlot>(i);
    if (slot->Used) Place(slot->Key, slot->Value);
  }
}

template <class TKey, class TLookup, class Ops>
int THashLineCore<TKey, TLookup, Ops>::Count() {
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  return Count_;
}

template <class TKey, class TLookup, class Ops>
int THashLineCore<TKey, TLookup, Ops>::Size() {
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  return Slots_->Count();
}

template <class TKey, class TLookup, class Ops>
void THashLineCore<TKey, TLookup, Ops>::SetOnDelete(TDeleteProc OnDelete) {
  std::lock_guard<std::recursive_mutex> guard(Lock_);
  OnDelete_ = std::move(OnDelete);
}

// These are the two key types the header declares extern; the member definitions are compiled only
// here.
template class THashLineCore<std::string*, std::string_view, TStrKeyOps>;
template class THashLineCore<std::intptr_t, int, TIntKeyOps>;

}  // namespace cv::detail

bool THashLineClass::Add(const std::string& Key, void* Value) {
  // The table stores its own heap copy of Key, made only when the key is absent.
  return AddWith(Key, Value, [&] { return new std::string(Key); });
}

bool THashLineClass::Find(const std::string& Key, void*& Value) {
  Value = nullptr;
  // Blank keys, empty ones included, are rejected before any lookup.
  if (IsBlank(Key)) return false;
  return FindValue(Key, Value);
}

bool TIntHashLine::Add(int Key, void* Value) {
  // The int is widened to the slot's intptr_t key, and TIntKeyOps::Lookup narrows it back.
  return AddWith(Key, Value, [&] { return static_cast<std::intptr_t>(Key); });
}

bool TIntHashLine::Find(int Key, void*& Value) { return FindValue(Key, Value); }
