#pragma once
// The thread of one sound output: runs the work that reaches the sound device or the sound server
// (opening it, loading a file into it, running, pausing, closing it) in the order it was handed
// in. A sound server that accepts the connection and never answers holds a call for up to half a
// minute; it holds this thread then, never the caller's.
//
// Work that has started cannot be interrupted: nothing stops a call that waits on a sound server.
// The owner can only stop waiting for it: Finish gives the thread a bound to end in and otherwise
// leaves it to run its work to the end alone. So a job must own everything it touches (what it
// captures, shared with the owner through shared_ptr), never reach into its owner.
//
// Thread contract: Post, PostInstead and Finish belong to the owner's thread; the jobs run on the
// worker's thread, one at a time, each after the one handed in before it. A job must not throw.
// Ownership: the thread's queue and the jobs in it are shared by the owner and the thread and go
// with the last of them; a job is destroyed on the worker's thread once it has run (or dropped by
// PostInstead on the owner's).

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace cv {

class TOutputWorker {
 public:
  using TJob = std::function<void()>;

  // Starts the thread.
  TOutputWorker();
  // Finish without waiting, unless Finish has run.
  ~TOutputWorker();
  TOutputWorker(const TOutputWorker&) = delete;
  TOutputWorker& operator=(const TOutputWorker&) = delete;

  // Runs Job after every job handed in before it.
  void Post(TJob Job);
  // Runs Job in place of the jobs handed in that have not started yet: for work that makes
  // theirs moot (another file to load, the output to close).
  void PostInstead(TJob Job);

  // Takes no more jobs. Waits up to Bound for the thread to run those handed in and end; a
  // thread held longer (by a sound server that does not answer) runs them alone and then ends.
  // Returns whether it ended within Bound.
  bool Finish(std::chrono::milliseconds Bound);

  // Worker threads of the process that have not ended yet, the ones left to end alone included.
  static int RunningThreads();

 private:
  struct TState;
  std::shared_ptr<TState> S_;
  std::thread Thread_;
};

}  // namespace cv
