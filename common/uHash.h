#pragma once
// Open-addressing hash tables with linear probing and prime sizes.
//
// THashLineClass maps string keys (bytes, compared exactly) and TIntHashLine
// maps 32-bit integer keys to one pointer-sized value each. Slots live in a
// TRecordList; a table keeps at most two thirds of its slots used and grows
// to about twice its size, never shrinking. Deletion repairs the probe
// cluster instead of leaving markers.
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

#include "uRecordList.h"

// The table size for a request of N slots: N itself when prime, else the next
// odd number found prime by trial division with the primes up to 4099 (from
// 1024 that is 1031). Odd values above 4099 * 4099 are returned unchanged.
int GetPrime(int N);

// ELF hash of the bytes (taken as unsigned), at most 28 bits.
std::uint32_t ElfHash(std::string_view Bytes);

class THashLineClass {
 public:
  using TDeleteProc = std::function<void(void*)>;

  // Size is rounded to GetPrime(Size) slots (1024 gives 1031).
  explicit THashLineClass(int Size = 1024);
  virtual ~THashLineClass();  // Clear(), then the slots
  THashLineClass(const THashLineClass&) = delete;
  THashLineClass& operator=(const THashLineClass&) = delete;

  // True when Key was absent and is now stored; False (nothing changed,
  // no overwrite) when Key is present.
  bool Add(const std::string& Key, void* Value);
  // True and the stored value when Key is present; False and nullptr when
  // absent. A key that is empty after trimming blanks and control characters
  // is never found.
  bool Find(const std::string& Key, void*& Value);
  // True when Key was present and is now removed.
  bool Remove(const std::string& Key);
  // Frees every entry (OnDelete for each value when set); the size stays.
  void Clear();
  // Home slot of Key in a table of Size slots.
  static int HashOf(std::string_view Key, int Size);
  // Index of Key's slot, or -1 with FreeSlot = the free slot where Key would
  // go (-1 when the whole table was searched).
  int FindSlot(std::string_view Key, int& FreeSlot);
  // Rebuilds the table with NewSize slots (raised when that could not hold
  // the entries at two thirds load); on std::bad_alloc the old table stays.
  void Rehash(int NewSize);

  int Count();
  int Size();  // the number of slots
  void SetOnDelete(TDeleteProc OnDelete);

 private:
  struct TSlot {
    std::string* Key;
    void* Value;
    std::intptr_t Used;
  };

  // Stores an entry whose key copy the table already owns; no growth.
  bool Place(std::string* Key, void* Value);
  void RemoveAt(int Index);

  std::recursive_mutex Lock_;
  int Count_ = 0;
  std::unique_ptr<TRecordList> Slots_;
  TDeleteProc OnDelete_;
};

class TIntHashLine {
 public:
  using TDeleteProc = std::function<void(void*)>;

  explicit TIntHashLine(int Size = 1024);
  virtual ~TIntHashLine();
  TIntHashLine(const TIntHashLine&) = delete;
  TIntHashLine& operator=(const TIntHashLine&) = delete;

  // As THashLineClass; every integer, 0 included, is an ordinary key.
  bool Add(int Key, void* Value);
  bool Find(int Key, void*& Value);
  bool Remove(int Key);
  void Clear();
  // Hashes the decimal text of Key ("-1000" for -1000).
  static int HashOf(int Key, int Size);
  int FindSlot(int Key, int& FreeSlot);
  void Rehash(int NewSize);

  int Count();
  int Size();
  void SetOnDelete(TDeleteProc OnDelete);

 private:
  struct TSlot {
    std::intptr_t Key;
    void* Value;
    std::intptr_t Used;
  };

  bool Place(std::intptr_t Key, void* Value);
  void RemoveAt(int Index);

  std::recursive_mutex Lock_;
  int Count_ = 0;
  std::unique_ptr<TRecordList> Slots_;
  TDeleteProc OnDelete_;
};
