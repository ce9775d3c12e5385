#pragma once
// Events as the platform had them (manual- and auto-reset), used by the
// object queues and the threads that wait on them.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace cv {

constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

enum class TWaitResult { wrSignaled, wrTimeout };

// An event as the platform had it: a manual-reset event stays signalled until
// ResetEvent; an auto-reset event releases one waiter and resets itself.
// Safe from any thread. Waits use the real (steady) clock.
class TEvent {
 public:
  explicit TEvent(bool ManualReset = true, bool InitialState = false);
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // Waits up to TimeoutMs milliseconds (INFINITE: no limit).
  TWaitResult WaitFor(std::uint32_t TimeoutMs);
  bool IsSignaled();

 private:
  std::mutex Mutex_;
  std::condition_variable Cond_;
  bool ManualReset_;
  bool Signaled_;
};

}  // namespace cv
