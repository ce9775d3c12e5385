/*
 * Tests TDoubleList, a list of void pointers reached by index through a cursor, against
 * hand-worked cases and against a std::vector model. FreeRecorder stands in for the free
 * procedure, so each test can see which items were freed and in what order. SeekSteps counts
 * cursor moves, so the tests can check how far an index lookup walks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "base/double_list.h"

namespace {

// Turns small integers into distinct fake pointers that are only stored, compared and handed to
// the recorder, never dereferenced.
void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }

struct FreeRecorder {
  std::vector<void*> freed;
  TDoubleList::TFreeProc Proc() {
    // The lambda captures this, so the recorder must outlive any list given the proc, including
    // that list's destructor.
    return [this](void* p) { freed.push_back(p); };
  }
};

std::vector<void*> Items(TDoubleList& l) {
  std::vector<void*> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l.GetItem(i));
  return out;
}

TEST(DoubleList, AddReturnsIndex) {
  TDoubleList l;
  EXPECT_EQ(l.Add(P(10)), 0);
  l.Add(P(11));
  l.Add(P(12));
  EXPECT_EQ(l.Add(P(13)), 3);
  // Add leaves the cursor on the new item, so after four adds it stands on index 3.
  EXPECT_EQ(l.CursorIndex(), 3);
  EXPECT_EQ(Items(l), (std::vector<void*>{P(10), P(11), P(12), P(13)}));
}

TEST(DoubleList, CursorStaysOnFollowingItemAfterDelete) {
  FreeRecorder rec;
  TDoubleList l(rec.Proc());
  for (int i = 1; i <= 5; ++i) l.Add(P(i));
  // Deleting index 2 of 1..5 frees P(3) and leaves the cursor on the item that followed, P(4), now
  // at index 2.
  l.Delete(2);
  EXPECT_EQ(rec.freed, std::vector<void*>{P(3)});
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.CursorIndex(), 2);
  const auto steps = l.SeekSteps();
  EXPECT_EQ(l.GetItem(2), P(4));
  EXPECT_EQ(l.SeekSteps(), steps);  // no walk: the cursor already stood there
  l.Delete(3);                      // the last item: the cursor moves to the tail
  EXPECT_EQ(l.CursorIndex(), 3);
  EXPECT_EQ(l.GetItem(0), P(1));
  EXPECT_EQ(Items(l), (std::vector<void*>{P(1), P(2), P(4)}));
}

TEST(DoubleList, OutOfRangeIndexRaisesAndChangesNothing) {
  TDoubleList l;
  for (int i = 1; i <= 3; ++i) l.Add(P(i));
  // Both just below zero and exactly Count are out of range. Each failure must name the
  // positioning operation and an unnamed list, and must leave the items unchanged.
  for (int bad : {-1, 3}) {
    try {
      l.GetItem(bad);
      FAIL() << bad;
    } catch (const EListError& e) {
      EXPECT_EQ(e.UnitName, "List_Unit");
      EXPECT_EQ(e.ClassName, "TDoubleList");
      EXPECT_EQ(e.Operation, "dllPositionAtNth");
      EXPECT_EQ(e.ListName, "-unnamed-");
    }
    EXPECT_THROW(l.Delete(bad), EListError);
  }
  EXPECT_EQ(Items(l), (std::vector<void*>{P(1), P(2), P(3)}));
  TDoubleList empty;
  EXPECT_THROW(empty.GetItem(0), EListError);
}

TEST(DoubleList, RemoveOfAbsentPointerChangesNothing) {
  FreeRecorder rec;
  TDoubleList l(rec.Proc());
  l.Add(P(1));
  l.Add(P(2));
  l.GetItem(0);
  l.Remove(P(99));
  EXPECT_EQ(l.Count(), 2);
  // Removing a pointer that is not in the list neither moves the cursor off index 0 nor calls the
  // free proc.
  EXPECT_EQ(l.CursorIndex(), 0);
  EXPECT_TRUE(rec.freed.empty());
  EXPECT_EQ(l.IndexOf(P(99)), -1);
  l.Remove(P(2));
  EXPECT_EQ(rec.freed, std::vector<void*>{P(2)});
  EXPECT_EQ(Items(l), std::vector<void*>{P(1)});
}

TEST(DoubleList, ClearAndDestroyFreeEachItemInOrder) {
  FreeRecorder rec;
  {
    TDoubleList l(rec.Proc());
    l.Clear();
    EXPECT_TRUE(rec.freed.empty());
    for (int i = 1; i <= 4; ++i) l.Add(P(i));
    l.Clear();
    EXPECT_EQ(rec.freed, (std::vector<void*>{P(1), P(2), P(3), P(4)}));
    EXPECT_EQ(l.Count(), 0);
    // An emptied list reports a cursor index of -1.
    EXPECT_EQ(l.CursorIndex(), -1);
    rec.freed.clear();
    l.Add(P(7));
    l.Add(P(8));
  }
  // Destroying the list frees the items still in it, in list order, just as Clear does.
  EXPECT_EQ(rec.freed, (std::vector<void*>{P(7), P(8)}));
}

TEST(DoubleList, WalksByIndexCostOneStepPerItem) {
  TDoubleList l;
  const int n = 1000;
  for (int i = 0; i < n; ++i) l.Add(P(i + 1));
  auto before = l.SeekSteps();
  for (int i = 0; i < n; ++i) ASSERT_EQ(l.GetItem(i), P(i + 1));
  // Walking forward by index costs at most one step per item, and the backward walk below must do
  // the same.
  EXPECT_LE(l.SeekSteps() - before, static_cast<std::uint64_t>(n));
  before = l.SeekSteps();
  for (int i = n - 1; i >= 0; --i) ASSERT_EQ(l.GetItem(i), P(i + 1));
  EXPECT_LE(l.SeekSteps() - before, static_cast<std::uint64_t>(n));
  // A seek from the middle to the far end starts at the nearer sentinel.
  l.GetItem(n / 2);
  before = l.SeekSteps();
  l.GetItem(n - 2);
  // From index 500, index 998 is two steps back from the tail sentinel past 999, rather than 498
  // steps forward.
  EXPECT_EQ(l.SeekSteps() - before, 2u);
  l.GetItem(n / 2);
  before = l.SeekSteps();
  l.GetItem(1);
  // Likewise, index 1 is two steps from the head sentinel.
  EXPECT_EQ(l.SeekSteps() - before, 2u);
}

TEST(DoubleList, MatchesVectorOverRandomOperations) {
  for (unsigned seed : {1u, 2u, 3u, 42u}) {
    std::mt19937 rng(seed);
    std::vector<void*> model;
    std::vector<void*> freedModel;
    FreeRecorder rec;
    TDoubleList l(rec.Proc());
    std::intptr_t next = 1;
    for (int step = 0; step < 20000; ++step) {
      const int op = static_cast<int>(rng() % 100);
      const int n = static_cast<int>(model.size());
      // An empty model always takes the Add branch, so the branches that draw an index never take
      // a modulus by zero.
      if (op < 40 || n == 0) {
        ASSERT_EQ(l.Add(P(next)), n);
        model.push_back(P(next++));
      } else if (op < 55) {
        const int i = static_cast<int>(rng() % n);
        l.Delete(i);
        freedModel.push_back(model[i]);
        model.erase(model.begin() + i);
        // After every delete the cursor index equals the deleted index, including when the last
        // item was deleted and the cursor moved to the tail.
        ASSERT_EQ(l.CursorIndex(), i);
      } else if (op < 80) {
        const int i = static_cast<int>(rng() % n);
        ASSERT_EQ(l.GetItem(i), model[i]) << "seed " << seed << " step " << step;
      } else if (op < 90) {
        // Drawing up to next + 5 yields pointers that were never added or are already gone, so
        // both the found and the absent paths are exercised.
        void* p = P(static_cast<std::intptr_t>(rng() % (next + 5)) + 1);
        auto it = std::find(model.begin(), model.end(), p);
        ASSERT_EQ(l.IndexOf(p), it == model.end() ? -1 : static_cast<int>(it - model.begin()));
      } else if (op < 99) {
        void* p = P(static_cast<std::intptr_t>(rng() % (next + 5)) + 1);
        auto it = std::find(model.begin(), model.end(), p);
        if (it != model.end()) {
          freedModel.push_back(*it);
          model.erase(it);
        }
        l.Remove(p);
      } else {
        l.Clear();
        freedModel.insert(freedModel.end(), model.begin(), model.end());
        model.clear();
      }
      ASSERT_EQ(l.Count(), static_cast<int>(model.size()));
    }
    EXPECT_EQ(Items(l), model);
    // Frees must match the model's order exactly, across Delete, Remove and Clear.
    EXPECT_EQ(rec.freed, freedModel);
  }
}

}  // namespace
