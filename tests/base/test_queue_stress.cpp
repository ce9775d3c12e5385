#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/object_queue.h"

namespace {

struct Item : TDataObject {
  Item(int producer, int seq) : Producer(producer), Seq(seq) {}
  int Producer, Seq;
};

// Several producers push numbered objects while one consumer waits on the
// event 5 ms at a time and takes whole chains: every object must arrive
// exactly once and in its producer's order.
TEST(ObjectQueueStress, EveryObjectOnceInProducerOrder) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 5000;
  TObjectQueue q;
  q.CreateEvent();

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&q, p] {
      for (int s = 0; s < kPerProducer; ++s) {
        q.Push(new Item(p, s));
        if (s % 512 == 0) std::this_thread::yield();
      }
    });
  }

  std::vector<int> next(kProducers, 0);
  int received = 0, waits = 0;
  bool inOrder = true;
  while (received < kProducers * kPerProducer && waits < 100000) {
    ++waits;
    if (!q.WaitForEvent(5)) continue;
    TDataObject* chain = q.PopAll();
    for (TDataObject* o = chain; o != nullptr; o = o->Next) {
      auto* item = static_cast<Item*>(o);
      if (item->Seq != next[item->Producer]) inOrder = false;
      next[item->Producer] = item->Seq + 1;
      ++received;
    }
    TObjectQueue::FreeChain(chain);
  }
  for (auto& t : producers) t.join();
  TDataObject* rest = q.PopAll();
  EXPECT_EQ(rest, nullptr);
  TObjectQueue::FreeChain(rest);

  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received, kProducers * kPerProducer);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kPerProducer);
}

}  // namespace
