/*
 * Checks a list of fixed-size records and a pool of equal-size nodes. The record tests set counts
 * and capacities, then measure record addresses and bytes to see how records are spaced by whole
 * words, zeroed when added and bounded, and which errors bad calls raise. The node tests check the
 * sizes the pool derives from the machine word and the order in which it hands out and takes back
 * nodes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "base/double_list.h"
#include "base/record_list.h"

namespace {

constexpr int kWord = static_cast<int>(sizeof(void*));
// Rounds up to whole words: with 8-byte pointers 10 and 12 both become 16; with 4-byte pointers 10
// becomes 12 and 12 stays 12.
constexpr int RoundToWord(int n) { return (n + kWord - 1) / kWord * kWord; }

const char* Bytes(const TRecordList& l, int i) { return static_cast<const char*>(l.GetItem(i)); }

bool AllZero(const void* p, int n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (int i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

TEST(RecordList, RecordsArePlacedAtWordMultiples) {
  struct Case {
    int recordSize, aligned;
  } cases[] = {{1, kWord}, {10, RoundToWord(10)}, {12, RoundToWord(12)}, {3 * kWord, 3 * kWord}};
  for (const auto& tc : cases) {
    TRecordList l(tc.recordSize);
    EXPECT_EQ(l.AlignedSize(), tc.aligned) << tc.recordSize;
    // The largest count whose total bytes still fit in an int.
    EXPECT_EQ(l.MaxCapacity(), INT_MAX / tc.aligned);
    l.SetCount(10);
    EXPECT_EQ(l.Count(), 10);
    EXPECT_EQ(l.Capacity(), 10);  // exactly, no headroom
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(Bytes(l, i) - Bytes(l, 0), i * tc.aligned);
      EXPECT_TRUE(AllZero(l.GetItem(i), tc.aligned));
    }
  }
}

TEST(RecordList, GrowingAgainZeroesRecordsThatWereCut) {
  TRecordList l(12);
  l.SetCount(5);
  for (int i = 0; i < 5; ++i) std::memset(l.GetItem(i), 0xAB, 12);
  // Cutting to 2 and growing back to 5 must not bring back the 0xAB bytes of records 2 to 4, while
  // record 1 keeps its bytes.
  l.SetCount(2);
  l.SetCount(5);
  EXPECT_FALSE(AllZero(l.GetItem(1), 12));
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(AllZero(l.GetItem(i), l.AlignedSize())) << i;
}

TEST(RecordList, ShrinkingCapacityCutsCount) {
  TRecordList l(12);
  l.SetCount(5);
  std::memset(l.GetItem(1), 0x5A, 12);
  l.SetCapacity(2);
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Capacity(), 2);
  EXPECT_EQ(Bytes(l, 1)[11], 0x5A);  // kept up to the smaller size
  l.SetCapacity(0);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Memory(), nullptr);
}

TEST(RecordList, BadIndexRaisesAndLeavesListAlone) {
  TRecordList l(12);
  l.SetCount(3);
  for (int bad : {-1, 3}) {
    try {
      l.GetItem(bad);
      FAIL() << "no error for " << bad;
    } catch (const ERecordListError& e) {
      EXPECT_EQ(e.UnitName, "RecordList_Unit");
      EXPECT_EQ(e.ClassName, "TRecordList");
      EXPECT_EQ(e.Operation, "GetItem");
      EXPECT_EQ(e.ListName, "-unnamed-");
      EXPECT_EQ(e.Index, bad);
    }
  }
  try {
    // A capacity past MaxCapacity is refused with index 0, and none of the failed calls below
    // changes count or capacity.
    l.SetCapacity(l.MaxCapacity() + 1);
    FAIL();
  } catch (const ERecordListError& e) {
    EXPECT_EQ(e.Operation, "SetCapacity");
    EXPECT_EQ(e.Index, 0);
  }
  EXPECT_THROW(l.SetCount(-1), ERecordListError);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Capacity(), 3);
}

TEST(NodeManager, SizesFollowTheMachineWord) {
  struct Case {
    std::size_t asked, nodeSize, perBlock, blockSize;
  } cases[] = {
      {1, sizeof(void*), (1024 - sizeof(void*)) / sizeof(void*), 1024},
      {3 * sizeof(void*), 3 * sizeof(void*), (1024 - sizeof(void*)) / (3 * sizeof(void*)), 1024},
      {600, 600, 1, 600 + sizeof(void*)},
      {1020, RoundToWord(1020), 1, RoundToWord(1020) + sizeof(void*)},
  };
  // One word of each 1024-byte block is not given to nodes, so with 8-byte pointers a one-word
  // node gives (1024 - 8) / 8 = 127 per block; a node too big for two gets a block of node size
  // plus one word, 600 + 8 = 608.
  for (const auto& tc : cases) {
    TNodeManager m(tc.asked);
    EXPECT_EQ(m.NodeSize(), tc.nodeSize) << tc.asked;
    EXPECT_EQ(m.NodesPerBlock(), tc.perBlock) << tc.asked;
    EXPECT_EQ(m.BlockSize(), tc.blockSize) << tc.asked;
  }
  // The 32-bit figures of the original layout: 255 one-word nodes, 85 list nodes.
  if (sizeof(void*) == 4) {
    // These are (1024 - 4) / 4 = 255 and (1024 - 4) / 12 = 85.
    EXPECT_EQ(TNodeManager(1).NodesPerBlock(), 255u);
    EXPECT_EQ(TNodeManager(12).NodesPerBlock(), 85u);
  }
}

TEST(NodeManager, HandsOutHighestFirstAndRecyclesLastFreedFirst) {
  TNodeManager m(3 * sizeof(void*));
  const std::size_t n = m.NodesPerBlock();
  std::vector<char*> nodes;
  for (std::size_t i = 0; i < n; ++i) nodes.push_back(static_cast<char*>(m.Alloc()));
  EXPECT_EQ(m.BlockCount(), 1u);
  // Each allocation is one node size below the one before, so a block is handed out from its
  // highest node downwards.
  for (std::size_t i = 1; i < n; ++i) EXPECT_EQ(nodes[i - 1] - nodes[i], static_cast<long>(m.NodeSize()));
  m.Release(nodes[3]);
  m.Release(nodes[7]);
  // Release of null is ignored, and the two real releases come back last freed first.
  m.Release(nullptr);
  EXPECT_EQ(m.Alloc(), nodes[7]);
  EXPECT_EQ(m.Alloc(), nodes[3]);
  EXPECT_EQ(m.BlockCount(), 1u);
  m.Alloc();  // pool empty: a second block
  EXPECT_EQ(m.BlockCount(), 2u);
}

}  // namespace
