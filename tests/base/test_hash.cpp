/*
 * Tests GetPrime's table sizes, the ELF-based key hash, and the two open-addressed tables
 * THashLineClass (string keys) and TIntHashLine (int keys). One typed suite runs both tables
 * through add, growth and clear. Further tests place keys with chosen home slots to check how a
 * cluster is repaired after a removal. A randomized run compares each table with
 * std::unordered_map.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/hash_line.h"

namespace {

// Turns integers into distinct fake pointer values that are only stored and compared.
void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }

// The System V ABI's formulation of the ELF hash, written independently of the
// one under test.
std::uint32_t ReferenceElf(const std::string& s) {
  // Each byte shifts the hash left by a nibble and is added. Whenever the top nibble is set, it is
  // folded into bits 4 to 7 and then cleared, so the result stays below 2^28.
  std::uint32_t h = 0;
  for (unsigned char c : s) {
    h = (h << 4) + c;
    if (std::uint32_t g = h & 0xF0000000u) {
      h ^= g >> 24;
      h &= ~g;
    }
  }
  return h;
}

TEST(GetPrime, Table) {
  struct Case {
    int n, want;
  } cases[] = {{1024, 1031}, {1031, 1031}, {2, 2},         {1, 2},         {0, 2},
               {-7, 2},      {4, 5},       {4099, 4099},   {4100, 4111},   {4489, 4493},
               {2063, 2063}, {4127, 4127}, {8255, 8263},   {16801802, 16801803},
               {2147483646, 2147483647}};
  for (const auto& tc : cases) EXPECT_EQ(GetPrime(tc.n), tc.want) << tc.n;
}

TEST(GetPrime, TableHoldsEveryPrimeUpTo4099) {
  std::set<int> seen;
  for (int n = 0; n <= 4099; ++n) seen.insert(GetPrime(n));
  // Every distinct answer is checked prime just below, so 565 distinct answers for n up to 4099
  // means every prime up to 4099 is produced.
  EXPECT_EQ(seen.size(), 565u);
  for (int p : seen) {
    for (int d = 2; d * d <= p; ++d) ASSERT_NE(p % d, 0) << p;
  }
}

TEST(GetPrime, GrowthSequenceFrom1031) {
  int size = 1031;
  std::vector<int> sizes;
  // Each growth asks for the prime at least twice the size plus one: 2063 gives 2063, 4127 gives
  // 4127, 8255 gives 8263, and 16527 gives 16529.
  for (int i = 0; i < 4; ++i) sizes.push_back(size = GetPrime(size * 2 + 1));
  EXPECT_EQ(sizes, (std::vector<int>{2063, 4127, 8263, 16529}));
}

TEST(HashOf, ElfHashOfUnsignedBytes) {
  const std::string keys[] = {"", "a", "ab", "CVClient-01", std::string("\xFF\xFE\x80", 3),
                              "\xE4\xB8\xAD\xE6\x96\x87 long enough to fold the high nibble many times"};
  for (const auto& k : keys) {
    EXPECT_EQ(ElfHash(k), ReferenceElf(k)) << k;
    EXPECT_LT(ElfHash(k), 1u << 28);
    const int h = THashLineClass::HashOf(k, 1031);
    // HashOf is the ELF hash reduced modulo the table size.
    EXPECT_EQ(h, static_cast<int>(ReferenceElf(k) % 1031));
  }
  EXPECT_EQ(THashLineClass::HashOf("", 1031), 0);
  // Two bytes never reach the top nibble: 'a' (97) shifted one nibble plus 'b' (98).
  EXPECT_EQ(ElfHash("ab"), 97u * 16 + 98);
  // A single 0xFF byte hashes to 255, not to a sign-extended value, so bytes are read as unsigned.
  EXPECT_EQ(ElfHash("\xFF"), 255u);
}

TEST(HashOf, IntegerKeysHashAsDecimalText) {
  for (int key : {0, 7, 1000, -1000, 2147483647, -2147483647 - 1}) {
    // An int key hashes exactly like its std::to_string text, including negative keys and INT_MIN.
    EXPECT_EQ(TIntHashLine::HashOf(key, 1031), THashLineClass::HashOf(std::to_string(key), 1031)) << key;
  }
}

// Both tables under one set of tests; Key(i) gives distinct keys.
struct StrTable {
  using Table = THashLineClass;
  static std::string Key(int i) { return "k" + std::to_string(i); }
};
struct IntTable {
  using Table = TIntHashLine;
  // Key(i) = 7i - 300 gives distinct keys, both negative and positive.
  static int Key(int i) { return i * 7 - 300; }
};

template <class T>
class HashLine : public ::testing::Test {};
using Tables = ::testing::Types<StrTable, IntTable>;
TYPED_TEST_SUITE(HashLine, Tables);

TYPED_TEST(HashLine, AddDoesNotOverwrite) {
  typename TypeParam::Table t;
  const auto k = TypeParam::Key(5);
  EXPECT_TRUE(t.Add(k, P(1)));
  // A second Add of the same key returns false and keeps the first value.
  EXPECT_FALSE(t.Add(k, P(2)));
  void* v = P(77);
  EXPECT_TRUE(t.Find(k, v));
  EXPECT_EQ(v, P(1));
  EXPECT_FALSE(t.Find(TypeParam::Key(6), v));
  // A failed Find sets the out value to nullptr rather than leaving the 77 in it.
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(t.Count(), 1);
}

TYPED_TEST(HashLine, GrowsAtTwoThirdsLoad) {
  typename TypeParam::Table t(1024);
  // A requested size of 1024 is rounded up to the prime 1031.
  EXPECT_EQ(t.Size(), 1031);
  // The table grows once Count * 3 exceeds 2 * (Size - 1). With 687 entries, 687 * 3 = 2061 is
  // within 2062, so the size stays 1031.
  for (int i = 0; i < 687; ++i) ASSERT_TRUE(t.Add(TypeParam::Key(i), P(i + 1)));
  EXPECT_EQ(t.Size(), 1031);
  t.Add(TypeParam::Key(687), P(688));  // 688 * 3 > 2062
  EXPECT_EQ(t.Size(), 2063);
  for (int i = 688; i < 1375; ++i) t.Add(TypeParam::Key(i), P(i + 1));
  EXPECT_EQ(t.Size(), 2063);
  t.Add(TypeParam::Key(1375), P(1376));  // 1376 * 3 > 4126
  EXPECT_EQ(t.Size(), 4127);
  // Every entry survived both moves of the slot block.
  for (int i = 0; i <= 1375; ++i) {
    void* v;
    ASSERT_TRUE(t.Find(TypeParam::Key(i), v)) << i;
    ASSERT_EQ(v, P(i + 1));
  }
  EXPECT_EQ(t.Count(), 1376);
}

TYPED_TEST(HashLine, ClearCallsOnDeleteAndKeepsSize) {
  std::multiset<void*> deleted;  // outlives the table, whose destructor clears too
  typename TypeParam::Table t(1024);
  for (int i = 0; i < 700; ++i) t.Add(TypeParam::Key(i), P(i + 1));
  t.SetOnDelete([&](void* v) { deleted.insert(v); });
  t.Clear();
  EXPECT_EQ(t.Count(), 0);
  // Clear empties the table and calls the delete callback for each of the 700 values, but keeps
  // the grown size of 2063 slots.
  EXPECT_EQ(t.Size(), 2063);
  ASSERT_EQ(deleted.size(), 700u);
  EXPECT_EQ(*deleted.begin(), P(1));
  void* v;
  EXPECT_FALSE(t.Find(TypeParam::Key(3), v));
  EXPECT_TRUE(t.Add(TypeParam::Key(3), P(9)));
}

// Keys of the int table whose home slot is Home in a table of Size slots.
std::vector<int> IntKeysWithHome(int Home, int Size, int n) {
  // Scans keys upward from 0 and keeps the first n whose hash lands on Home in a table of Size
  // slots.
  std::vector<int> keys;
  for (int k = 0; static_cast<int>(keys.size()) < n; ++k) {
    if (TIntHashLine::HashOf(k, Size) == Home) keys.push_back(k);
  }
  return keys;
}

TEST(IntHashLine, RemovingFromAClusterThatWrapsTheEnd) {
  const auto keys = IntKeysWithHome(1030, 1031, 3);
  TIntHashLine t(1024);
  for (int i = 0; i < 3; ++i) t.Add(keys[i], P(i + 1));
  int free;
  // Three keys homed at the last slot fill 1030, then wrap around to slots 0 and 1.
  EXPECT_EQ(t.FindSlot(keys[0], free), 1030);
  EXPECT_EQ(t.FindSlot(keys[1], free), 0);
  EXPECT_EQ(t.FindSlot(keys[2], free), 1);
  // A key at home in slot 0 lands behind the cluster.
  const int zero = IntKeysWithHome(0, 1031, 1)[0];
  t.Add(zero, P(9));
  // A key homed at slot 0 finds 0 and 1 taken by wrapped entries, so it probes on to slot 2.
  EXPECT_EQ(t.FindSlot(zero, free), 2);

  // Removing the head of a wrapped cluster must shift later entries back so that their probe
  // chains stay unbroken. A second removal of the same key returns false.
  EXPECT_TRUE(t.Remove(keys[0]));
  EXPECT_FALSE(t.Remove(keys[0]));
  void* v;
  EXPECT_TRUE(t.Find(keys[1], v));
  EXPECT_EQ(v, P(2));
  EXPECT_TRUE(t.Find(keys[2], v));
  EXPECT_EQ(v, P(3));
  EXPECT_TRUE(t.Find(zero, v));
  EXPECT_EQ(v, P(9));
  // The repair moved each entry of the cluster one slot back.
  EXPECT_EQ(t.FindSlot(keys[1], free), 1030);
  EXPECT_EQ(t.FindSlot(keys[2], free), 0);
  EXPECT_EQ(t.FindSlot(zero, free), 1);
  EXPECT_EQ(t.Count(), 3);
}

TEST(IntHashLine, RemovingTheLastOfAClusterLeavesTheOthersInPlace) {
  const auto keys = IntKeysWithHome(500, 1031, 3);
  TIntHashLine t(1024);
  for (int i = 0; i < 3; ++i) t.Add(keys[i], P(i + 1));
  // Removing the last entry of a cluster needs no moves.
  EXPECT_TRUE(t.Remove(keys[2]));
  int free;
  EXPECT_EQ(t.FindSlot(keys[0], free), 500);
  EXPECT_EQ(t.FindSlot(keys[1], free), 501);
  EXPECT_EQ(t.FindSlot(keys[2], free), -1);
  // A failed FindSlot returns -1 and reports in free the first empty slot on the probe path, 502
  // here.
  EXPECT_EQ(free, 502);
}

TEST(IntHashLine, ZeroIsAnOrdinaryKey) {
  TIntHashLine t;
  void* v;
  // Zero is not reserved as an empty-slot marker: it is absent at first, then stored and found
  // like any key.
  EXPECT_FALSE(t.Find(0, v));
  EXPECT_TRUE(t.Add(0, P(5)));
  EXPECT_TRUE(t.Find(0, v));
  EXPECT_EQ(v, P(5));
}

TEST(StrHashLine, KeysAreExactBytes) {
  THashLineClass t;
  t.Add("Seat01", P(1));
  t.Add(std::string("\xC4\xE3\xBA\xC3", 4), P(2));
  void* v;
  // Lookups are case-sensitive and compare the exact bytes, with no trimming.
  EXPECT_FALSE(t.Find("seat01", v));
  EXPECT_FALSE(t.Find(" Seat01", v));  // searched untrimmed
  EXPECT_TRUE(t.Find("Seat01", v));
  EXPECT_TRUE(t.Find(std::string("\xC4\xE3\xBA\xC3", 4), v));
  EXPECT_EQ(v, P(2));
}

TEST(StrHashLine, BlankKeysAreNeverFound) {
  THashLineClass t;
  for (const std::string& k : std::vector<std::string>{"", "   ", "\t\r\n ", std::string(1, '\0')}) {
    EXPECT_TRUE(t.Add(k, P(1)));  // stored, as Add does not trim...
    void* v = P(3);
    EXPECT_FALSE(t.Find(k, v));  // ...but never found
    EXPECT_EQ(v, nullptr);
    // Remove still finds a blank key, even though Find never does.
    EXPECT_TRUE(t.Remove(k));
  }
  EXPECT_EQ(t.Count(), 0);
}

TEST(StrHashLine, RehashToASizeTooSmallKeepsEveryEntry) {
  THashLineClass t(3);
  for (int i = 0; i < 50; ++i) t.Add("x" + std::to_string(i), P(i + 1));
  // Rehash(5) asks for fewer slots than 50 entries need, so the size is raised to keep the load at
  // most two thirds.
  t.Rehash(5);
  EXPECT_GE(t.Size() * 2, t.Count() * 3);
  for (int i = 0; i < 50; ++i) {
    void* v;
    ASSERT_TRUE(t.Find("x" + std::to_string(i), v));
    EXPECT_EQ(v, P(i + 1));
  }
}

// Random operations against std::unordered_map, on small tables so that
// clusters, wrapping and growth all happen often.
template <class Table, class KeyGen>
void RunModel(unsigned seed, KeyGen gen) {
  std::mt19937 rng(seed);
  // Starting at a size of 3 forces many growths and frequent wrapping clusters.
  Table t(3);
  std::unordered_map<decltype(gen(rng)), void*> model;
  for (int step = 0; step < 30000; ++step) {
    const auto key = gen(rng);
    const int op = static_cast<int>(rng() % 10);
    void* v;
    if (op < 5) {
      void* value = P(step + 1);
      const bool added = model.emplace(key, value).second;
      // Add must succeed exactly when the key was new to the model.
      ASSERT_EQ(t.Add(key, value), added) << "seed " << seed << " step " << step;
    } else if (op < 8) {
      ASSERT_EQ(t.Remove(key), model.erase(key) == 1) << "seed " << seed << " step " << step;
    } else {
      auto it = model.find(key);
      ASSERT_EQ(t.Find(key, v), it != model.end());
      // A missing key must leave v null, as in the add test above.
      ASSERT_EQ(v, it == model.end() ? nullptr : it->second);
    }
    ASSERT_EQ(t.Count(), static_cast<int>(model.size()));
    // The load bound must hold after every single operation, not only after growth.
    ASSERT_LE(t.Count() * 3, t.Size() * 2);
  }
  for (const auto& [key, value] : model) {
    void* v;
    ASSERT_TRUE(t.Find(key, v));
    ASSERT_EQ(v, value);
  }
}

TEST(HashLineModel, IntTableMatchesUnorderedMap) {
  for (unsigned seed : {1u, 7u, 99u}) {
    // Keys drawn from -200..199 repeat often, so adds of existing keys and removals of present
    // keys are common.
    RunModel<TIntHashLine>(seed, [](std::mt19937& r) { return static_cast<int>(r() % 400) - 200; });
  }
}

TEST(HashLineModel, StringTableMatchesUnorderedMap) {
  for (unsigned seed : {1u, 7u, 99u}) {
    RunModel<THashLineClass>(seed, [](std::mt19937& r) {
      std::string k(1 + r() % 3, '\0');
      // Characters come from eight values starting at '!', and a quarter of them are raised by 150
      // into bytes above 127, which exercises unsigned byte handling in the string hash.
      for (auto& c : k) c = static_cast<char>('!' + r() % 8 + (r() % 4 == 0 ? 150 : 0));
      return k;
    });
  }
}

}  // namespace
