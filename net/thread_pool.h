#pragma once
// The packet server's multi-thread mode: TThreadPool, a dispatcher thread
// that hands each queued packet (a job) to an idle worker, and TWorkThread,
// one worker, whose DoWork a descendant overrides. TNetServer makes them when
// it is started with more than one data thread; the station keeps its one
// data thread and does not use them.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "base/event.h"
#include "base/mutex.h"
#include "base/object_queue.h"
#include "base/thread.h"
#include "base/thread_annotations.h"
#include "net/packet_inbox.h"
#include "net/recv_data.h"

class TThreadPool;

// One worker of a pool: it registers itself idle, waits for its event,
// handles the one job the dispatcher gave it, frees it and is idle again.
//
// Threads: DoWork runs on the worker's own thread, at the same time as the
// other workers' DoWork, so whatever it shares needs its own lock. The
// packets of one connection (from the inbox) come one at a time, in their
// order: the inbox gives a connection no turn while its packet is in a
// worker's hands. Jobs of AddJob may run side by side. Job and Event are the
// hand-over, not locked: the dispatcher writes Job only while the worker sits
// in the idle queue and then signals Event; the worker reads Job after the
// event and registers idle again only when it is done with it.
// Ownership: the pool owns its workers; a worker owns its job from the
// hand-over until it frees it, and Stop frees a job handed over but not
// handled. A descendant calls Stop() first thing in its own destructor, so
// that DoWork never runs on a half-destroyed object.
class TWorkThread : public TThreadObject {
 public:
  explicit TWorkThread(TThreadPool* Pool);
  ~TWorkThread() override;

  // Ends the thread (terminate, signal, wait) and frees an unhandled job.
  // Idempotent; never from the worker itself.
  void Stop();

  TThreadPool* const Pool;  // not owned; owns this worker
  std::unique_ptr<TNetRecvData> Job;
  cv::TEvent Event{true, false};  // manual reset: a job is waiting
  int Index = -1;                 // place in the pool, from 0

 protected:
  void Execute() override;
  virtual void DoWork(TNetRecvData* Job) {}
};

// The dispatcher: a thread that pairs the jobs of JobQueue, and those of
// Inbox when it has one, with the idle workers of IdleQueue, and runs OnIdle
// at least every 5 ms plus the time of a pass. JobQueue's jobs go in arrival
// order; Inbox's a round at a time (one of every connection whose turn it is
// and whose last packet is done, see TPacketInbox), the next round once the
// last is handed out.
//
// Threads: AddThread, Start, Stop and the destructor on the owner thread;
// AddJob from any thread (the engine's workers). OnIdle runs on the
// dispatcher thread, OnJobDone on the worker that handled the job; set them
// and Inbox before Start.
// Ownership: the pool owns its workers and every job until a worker takes
// it; Stop ends the dispatcher first (so no job goes to a stopping worker),
// then every worker, then frees the jobs nobody took.
class TThreadPool : public cv::TThread {
 public:
  TThreadPool();
  ~TThreadPool() override;

  // Before Start only: takes Thread over (moving from it) and numbers it by
  // its place. False (Thread left with the caller) after Start or for
  // nullptr.
  bool AddThread(std::unique_ptr<TWorkThread>&& Thread) EXCLUDES(ThreadsLock_);
  // Starts the workers and then the dispatcher. False when there is no
  // worker; later calls do nothing.
  bool Start() EXCLUDES(ThreadsLock_);
  // Queues a packet for the next idle worker; the pool takes it over.
  void AddJob(std::unique_ptr<TNetRecvData> Job) { JobQueue.Push(Job.release()); }
  // Ends the dispatcher and the workers and frees the jobs not handled.
  // Idempotent.
  void Stop() EXCLUDES(ThreadsLock_);
  int ThreadCount() const EXCLUDES(ThreadsLock_);

  std::function<void()> OnIdle;
  // Where the packets of the connections wait (not owned), or nullptr.
  TPacketInbox* Inbox = nullptr;
  // Called after a worker's DoWork, before the job is freed.
  std::function<void(const TNetRecvData& Job)> OnJobDone;
  TObjectQueue IdleQueue;  // idle workers, waiting for a job (not owned through it)
  TObjectQueue JobQueue;   // packets waiting for a worker

 protected:
  void Execute() override;

 private:
  mutable cv::TMutex ThreadsLock_;
  std::vector<std::unique_ptr<TWorkThread>> Threads_ GUARDED_BY(ThreadsLock_);
  bool Stopped_ GUARDED_BY(ThreadsLock_) = false;
  // The dispatcher's own: workers taken from IdleQueue and jobs from
  // JobQueue, not yet paired.
  std::deque<TWorkThread*> Idle_;
  TObjectChain Jobs_;
};
