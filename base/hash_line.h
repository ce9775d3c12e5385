#pragma once
// Open-addressing hash tables with linear probing and prime sizes.
//
// THashLineClass maps string keys (bytes, compared exactly) and TIntHashLine
// maps 32-bit integer keys to one pointer-sized value each. Slots live in a
// TRecordList; a table keeps at most two thirds of its slots used and grows
// to about twice its size, never shrinking. Deletion repairs the probe
// cluster instead of leaving markers, in one pass over the rest of the
// cluster: a removal costs the cluster's length, not its square.
//
// Thread contract: every public operation takes the table's own re-entrant
// lock, so a table may be shared between threads. Callers that need several
// operations to be atomic together hold a lock of their own around them and
// take it before the table's.
//
// Ownership: a THashLineClass owns copies of its keys; neither class owns
// its values.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/record_list.h"

// The table size for a request of N slots: N itself when prime, else the next
// odd number found prime by trial division with the primes up to 4099 (from
// 1024 that is 1031). Odd values above 4099 * 4099 are returned unchanged.
int GetPrime(int N);

// ELF hash of the bytes (taken as unsigned), at most 28 bits.
std::uint32_t ElfHash(std::string_view Bytes);

namespace cv::detail {

// The slot table both hash lines share: linear probing from the key's home
// slot, growth past two thirds, cluster repair on removal. Ops gives the
// stored key type's home slot, comparison and release.
template <class TKey, class TLookup, class Ops>
class THashLineCore {
 public:
  using TDeleteProc = std::function<void(void*)>;

  explicit THashLineCore(int Size);
  virtual ~THashLineCore();  // Clear(), then the slots
  THashLineCore(const THashLineCore&) = delete;
  THashLineCore& operator=(const THashLineCore&) = delete;

  // Index of Key's slot, or -1 with FreeSlot = the free slot where Key would
  // go (-1 when the whole table was searched).
  int FindSlot(TLookup Key, int& FreeSlot);
  // True when Key was present and is now removed.
  bool Remove(TLookup Key);
  // Frees every entry (OnDelete for each value when set); the size stays.
  void Clear();
  // Rebuilds the table with NewSize slots (raised when that could not hold
  // the entries at two thirds load); on std::bad_alloc the old table stays.
  void Rehash(int NewSize);
  int Count();
  int Size();  // the number of slots
  void SetOnDelete(TDeleteProc OnDelete);

 protected:
  // Stores Key (made by MakeKey only when it is absent) and grows the table
  // when it passes two thirds. False when Key is present.
  template <class MakeKey>
  bool AddWith(TLookup Key, void* Value, MakeKey Make);
  bool FindValue(TLookup Key, void*& Value);

 private:
  struct TSlot {
    TKey Key;
    void* Value;
    std::intptr_t Used;
  };
  static_assert(std::is_trivially_copyable_v<TKey>, "slots are moved by the record list's realloc");

  // Stores an entry whose key the table already owns; no growth.
  bool Place(TKey Key, void* Value);
  void RemoveAt(int Index);

  std::recursive_mutex Lock_;
  int Count_ = 0;
  std::unique_ptr<TRecordList> Slots_;
  TDeleteProc OnDelete_;
};

struct TStrKeyOps {
  static int HashOf(std::string_view Key, int Size);
  static std::string_view Lookup(const std::string* Key) { return *Key; }
  static void Release(std::string* Key) { delete Key; }  // a slot owns its key; slots are raw records
};

struct TIntKeyOps {
  static int HashOf(int Key, int Size);
  static int Lookup(std::intptr_t Key) { return static_cast<int>(Key); }
  static void Release(std::intptr_t) {}
};

extern template class THashLineCore<std::string*, std::string_view, TStrKeyOps>;
extern template class THashLineCore<std::intptr_t, int, TIntKeyOps>;

}  // namespace cv::detail

// String keys (bytes, compared exactly); the table owns copies of its keys.
class THashLineClass : public cv::detail::THashLineCore<std::string*, std::string_view, cv::detail::TStrKeyOps> {
 public:
  // Size is rounded to GetPrime(Size) slots (1024 gives 1031).
  explicit THashLineClass(int Size = 1024) : THashLineCore(Size) {}

  // True when Key was absent and is now stored; False (nothing changed,
  // no overwrite) when Key is present.
  bool Add(const std::string& Key, void* Value);
  // True and the stored value when Key is present; False and nullptr when
  // absent. A key that is empty after trimming blanks and control characters
  // is never found.
  bool Find(const std::string& Key, void*& Value);
  // Home slot of Key in a table of Size slots.
  static int HashOf(std::string_view Key, int Size) { return cv::detail::TStrKeyOps::HashOf(Key, Size); }
};

// 32-bit integer keys; every integer, 0 included, is an ordinary key.
class TIntHashLine : public cv::detail::THashLineCore<std::intptr_t, int, cv::detail::TIntKeyOps> {
 public:
  explicit TIntHashLine(int Size = 1024) : THashLineCore(Size) {}

  bool Add(int Key, void* Value);
  bool Find(int Key, void*& Value);
  // Hashes the decimal text of Key ("-1000" for -1000).
  static int HashOf(int Key, int Size) { return cv::detail::TIntKeyOps::HashOf(Key, Size); }
};
