#pragma once
// The thread class of both programs (Execute/Terminate/WaitFor, started in a
// second phase) and the thread that can wait in an object queue.

#include <atomic>
#include <mutex>
#include <thread>

namespace cv {

// A thread whose work is the virtual Execute. Built in two phases: the
// constructor only prepares, Start() launches Execute on a new thread, so a
// derived class is complete before its Execute can run. After Execute returns
// DoTerminate runs on the same thread.
//
// Thread contract: Start, Terminate, Terminated, Finished and WaitFor may be
// called from any thread; WaitFor must not be called from the thread itself
// (it throws std::logic_error). The owner calls Terminate and WaitFor before
// destroying the object (a derived destructor should do it first thing): the
// base destructor joins a thread still running only as a last resort, when
// the derived parts are already gone. The object is never destroyed from its
// own thread.
class TThread {
 public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Launches Execute once; later calls do nothing. Throws std::system_error
  // when no thread can be made.
  void Start();
  // Asks Execute to end; it polls Terminated().
  void Terminate() { Terminated_.store(true); }
  bool Terminated() const { return Terminated_.load(); }
  bool Started() const { return Started_.load(); }
  bool Finished() const { return Finished_.load(); }
  // Waits until the thread has ended and returns ReturnValue(); returns at
  // once when it was never started.
  int WaitFor();
  int ReturnValue() const { return ReturnValue_.load(); }

 protected:
  virtual void Execute() = 0;
  virtual void DoTerminate() {}
  void SetReturnValue(int Value) { ReturnValue_.store(Value); }

 private:
  void Run();

  std::mutex JoinMutex_;
  std::thread Thread_;
  std::atomic<std::thread::id> OwnId_{};
  std::atomic<bool> Started_{false};
  std::atomic<bool> Terminated_{false};
  std::atomic<bool> Finished_{false};
  std::atomic<int> ReturnValue_{0};
};

}  // namespace cv

// A thread that can wait in a TObjectQueue (idle workers of a pool).
class TThreadObject : public cv::TThread {
 public:
  TThreadObject* NextThread = nullptr;
};
