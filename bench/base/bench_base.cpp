// Lookups in the open-addressing tables, walks of the linked list by index and
// the queue hand-over: the paths every connection and request goes through.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/hash_line.h"
#include "base/double_list.h"
#include "base/object_queue.h"

namespace {

void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }

void BM_IntHashFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TIntHashLine t(1024);
  for (int i = 0; i < n; ++i) t.Add(1000 + i, P(i + 1));
  int k = 0;
  for (auto _ : state) {
    void* v;
    benchmark::DoNotOptimize(t.Find(1000 + k, v));
    if (++k == n) k = 0;
  }
}
BENCHMARK(BM_IntHashFind)->Arg(600)->Arg(10000)->Arg(100000);

void BM_StrHashFind(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  THashLineClass t(1024);
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back("SEAT-" + std::to_string(i));
  for (int i = 0; i < n; ++i) t.Add(keys[i], P(i + 1));
  int k = 0;
  for (auto _ : state) {
    void* v;
    benchmark::DoNotOptimize(t.Find(keys[k], v));
    if (++k == n) k = 0;
  }
}
BENCHMARK(BM_StrHashFind)->Arg(600)->Arg(10000)->Arg(100000);

// The engine's id table under churn: range(0) live ids, handed out upward
// from 1000; each step adds the next id and removes the oldest.
void BM_IntHashAddRemove(benchmark::State& state) {
  const int live = static_cast<int>(state.range(0));
  TIntHashLine t(1024);
  for (int i = 0; i < live; ++i) t.Add(1000 + i, P(i + 1));
  int k = 1000 + live;
  for (auto _ : state) {
    t.Add(k, P(1));
    t.Remove(k - live);
    ++k;
  }
}
BENCHMARK(BM_IntHashAddRemove)->Arg(600)->Arg(1000)->Arg(10000);

void BM_DoubleListWalkByIndex(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TDoubleList l;
  for (int i = 0; i < n; ++i) l.Add(P(i + 1));
  for (auto _ : state) {
    for (int i = l.Count() - 1; i >= 0; --i) benchmark::DoNotOptimize(l.GetItem(i));
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DoubleListWalkByIndex)->Arg(1000)->Arg(100000);

void BM_ObjectQueuePushPopAll(benchmark::State& state) {
  TObjectQueue q;
  q.CreateEvent();
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) q.Push(new TDataObject);
    TObjectQueue::FreeChain(q.PopAll());
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_ObjectQueuePushPopAll);

}  // namespace
