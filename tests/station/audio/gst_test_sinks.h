#pragma once
// Faults of a sound output played by a fakesink, for the tests of the graph and of the song road:
// an output that is slow to take each file, and one that stops taking sound. Each hooks a signal
// of every fakesink of the process while it lives, so a test makes one at a time; the graphs'
// sinks are made with kSink, which emits the signals. What a hook uses is its own (freed once the
// hook is gone and no sink is inside it), so the fault may go before the graphs.

#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace cv::test {

// The signal Name of the fakesink (its plugin loaded, GStreamer started if it was not).
inline guint FakeSinkSignal(const char* Name) {
  gst_init(nullptr, nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  const guint signal = sink != nullptr ? g_signal_lookup(Name, G_OBJECT_TYPE(sink)) : 0;
  if (sink != nullptr) gst_object_unref(sink);
  return signal;
}

// Hooks Signal of every fakesink with State's OnSignal until destroyed.
template <class TState>
class TFakeSinkHook {
 public:
  TFakeSinkHook(const char* Signal, std::shared_ptr<TState> State) : Signal_(FakeSinkSignal(Signal)) {
    Hook_ = g_signal_add_emission_hook(
        Signal_, 0,
        [](GSignalInvocationHint*, guint, const GValue*, gpointer Data) -> gboolean {
          (*static_cast<std::shared_ptr<TState>*>(Data))->OnSignal();
          return TRUE;
        },
        new std::shared_ptr<TState>(std::move(State)),
        [](gpointer Data) { delete static_cast<std::shared_ptr<TState>*>(Data); });
  }
  ~TFakeSinkHook() { g_signal_remove_emission_hook(Signal_, Hook_); }
  TFakeSinkHook(const TFakeSinkHook&) = delete;
  TFakeSinkHook& operator=(const TFakeSinkHook&) = delete;

 private:
  guint Signal_;
  gulong Hook_ = 0;
};

// Every preroll waits Delay in the sink before it is done, as a sound server's sink waits for the
// streams it asks for when the server answers each late.
class TSlowPreroll {
 public:
  static constexpr const char* kSink = "fakesink sync=true signal-handoffs=true";

  explicit TSlowPreroll(std::chrono::milliseconds Delay)
      : Hook_("preroll-handoff", std::make_shared<TState>(TState{Delay})) {}

 private:
  struct TState {
    std::chrono::milliseconds Delay;
    void OnSignal() const { std::this_thread::sleep_for(Delay); }
  };
  TFakeSinkHook<TState> Hook_;
};

// The sink takes its first After buffers and then no more until released (or destroyed), as a
// sound server that stops taking sound once its stream is open.
class TStallingSink {
 public:
  static constexpr const char* kSink = "fakesink sync=true signal-handoffs=true";

  explicit TStallingSink(int After) : State_(std::make_shared<TState>(After)), Hook_("handoff", State_) {}
  ~TStallingSink() { Release(); }

  // Whether a buffer waits in the sink.
  bool Stalled() const { return State_->Stalled.load(); }
  void Release() {
    std::lock_guard lock(State_->Mutex);
    State_->Released = true;
    State_->Wake.notify_all();
  }

 private:
  struct TState {
    explicit TState(int N) : After(N) {}
    void OnSignal() {
      if (Seen.fetch_add(1) < After) return;
      std::unique_lock lock(Mutex);
      Stalled.store(true);
      Wake.wait(lock, [this] { return Released; });
    }
    const int After;
    std::atomic<int> Seen{0};
    std::atomic<bool> Stalled{false};
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Released = false;
  };
  std::shared_ptr<TState> State_;
  TFakeSinkHook<TState> Hook_;
};

}  // namespace cv::test
