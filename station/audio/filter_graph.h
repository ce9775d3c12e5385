#pragma once
// The filter graph the players drive: load one sound file, run, pause, stop,
// a linear volume, and events when the file starts, ends or fails.
// IFilterGraph is what the players need of it, so that their tests can hand
// them a fake; TFilterGraph is the real one, over a GStreamer playbin (audio
// only).
//
// Thread contract: every member, and the OnDSEvent callback, belongs to the
// thread that created the graph (the user-interface thread), which must run
// a Qt event loop for events to arrive. The work that reaches the sound
// output runs elsewhere (see TFilterGraph), so no call here waits on it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace cv {

// Event codes delivered through OnDSEvent.
inline constexpr int EC_COMPLETE = 1;        // the file played to its end
inline constexpr int EC_ERRORABORT = 3;      // the file could not be loaded or run, or failed part-way
inline constexpr int EC_DEVICE_LOST = 0x1F;  // the sound output did not work: it would not open or
                                             // take the file, or failed while the file played
inline constexpr int EC_STARTED = 0x100;     // the file plays: the sound output opened and took it
inline constexpr int EC_FORMAT_REFUSED = 0x101;  // the sound output works (it takes sound) but refused
                                                 // the sound this file decodes to: the file's fault

// Logical states, as State() reports them.
inline constexpr int gsInactive = 0;
inline constexpr int gsStopped = 1;
inline constexpr int gsPaused = 2;
inline constexpr int gsPlaying = 3;

// Raised by RenderFile and Play when a file cannot be loaded or run.
class EFilterGraph : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by RenderFile and Play when the sound output is not a working device: its sink cannot
// open or reports a device fault, or the system's default output fell back to a silent stand-in.
// The file is not to blame: it may play once the output works again. The text says why.
class ENoSoundOutput : public EFilterGraph {
 public:
  using EFilterGraph::EFilterGraph;
};

class IFilterGraph {
 public:
  using TDSEvent = std::function<void(int EventCode, intptr_t Param1, intptr_t Param2)>;

  virtual ~IFilterGraph() = default;

  // Whether a graph exists. Making it inactive drops the loaded file.
  virtual bool Active() const = 0;
  virtual void SetActive(bool Value) = 0;
  // gsInactive, gsStopped, gsPaused or gsPlaying.
  virtual int State() const = 0;
  // Drops the loaded file; the graph stays active (state gsStopped).
  virtual void ClearGraph() = 0;
  // Loads a file, ready to run (state gsStopped), and Play runs it. What can
  // be told at once is thrown: EFilterGraph when the graph is inactive or the
  // file is not a regular file (a pipe or a device is never opened: it could
  // block for good). What needs the sound output may come later, as an event
  // (a graph may also throw it at once): EC_STARTED once the file plays,
  // EC_DEVICE_LOST (or ENoSoundOutput) when the output does not work (it
  // would not open, or took nothing of a file that was decoded for it),
  // EC_FORMAT_REFUSED when the output takes sound but not the sound of this
  // file, EC_ERRORABORT (or EFilterGraph) when the file cannot be decoded or
  // run. The state follows the calls, not those events.
  virtual void RenderFile(const std::string& FileName) = 0;
  virtual void Play() = 0;
  // Both do nothing on an inactive graph.
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  // 0 (silent) to 10000 (full), linear; kept while inactive.
  virtual int Volume() const = 0;
  virtual void SetVolume(int Value) = 0;

  // How much sound the output has taken so far, in units of the graph's
  // choosing: it grows while the output moves and stands still while it does
  // not (paused, or a sound server that stopped taking sound). Only its
  // changes mean something.
  virtual uint64_t OutputProgress() const = 0;

  // Called on the graph's thread for EC_STARTED, EC_COMPLETE, EC_ERRORABORT,
  // EC_FORMAT_REFUSED and EC_DEVICE_LOST of the file loaded now; an event of a
  // file that was stopped, cleared or replaced in the meantime is never
  // delivered.
  TDSEvent OnDSEvent;

  // Why the sound output did not work, for the EC_DEVICE_LOST delivered last.
  const std::string& DeviceFault() const { return FDeviceFault; }

 protected:
  std::string FDeviceFault;
};

// The GStreamer graph. The sink is a gst-launch description of the audio
// output ("fakesink sync=true" in tests), taken as it is; empty means the
// system's default output (autoaudiosink), which counts as not working when
// it finds no device and stands in a silent sink. Logical state is kept
// here, not read back from GStreamer, so it changes only through the calls
// above.
//
// Every state change of the GStreamer pipeline runs on the graph's own
// thread (cv::TOutputWorker), in the order of the calls: opening the output,
// prerolling a file, running, pausing, closing. A sound server that accepts
// the connection and never answers holds that thread for as long as it
// likes; the caller's thread goes on, and hears how the try went through
// OnDSEvent. The pipeline and its sink are made once, at the first
// activation, and kept until the graph goes: making the graph inactive only
// closes the output, so retrying an output that does not work costs no new
// objects. Destroying the graph closes the output on its thread and waits
// for that half a second at most; a thread still held by the sound server
// then is left to close it alone, and ends when the server lets it go.
//
// The output is always closed in two steps, first to READY (which stops
// every streaming thread of the pipeline), then to NULL: a sound server's
// sink that is closed while a streaming thread of the same pipeline can
// still ask it something (its formats) has its client library abort the
// process.
class TFilterGraph final : public IFilterGraph {
 public:
  // How long a file may take to preroll into the output at first: a local file takes
  // milliseconds, a working sound server a fraction of a second for each of the two streams a
  // sink asks of it.
  static constexpr std::chrono::milliseconds kPrerollBound{5000};
  // The longest the bound grows to: a sound server's client gives up on a request after half a
  // minute.
  static constexpr std::chrono::milliseconds kLongestPrerollBound{30000};

  // PrerollBound: how long a load waits for the file to preroll. A file that does not within it
  // is one that cannot be decoded, unless it was decoded as far as the output, which then is at
  // fault (EC_DEVICE_LOST). A slow output is slow, not gone: each load that the output did not
  // take in time doubles the bound of the next (up to kLongestPrerollBound, or PrerollBound when
  // that is longer); a load that prerolls sets it to twice what that load took, never below
  // PrerollBound.
  explicit TFilterGraph(std::string AudioSink = ConfiguredAudioSink(),
                        std::chrono::milliseconds PrerollBound = kPrerollBound);
  ~TFilterGraph() override;
  TFilterGraph(const TFilterGraph&) = delete;
  TFilterGraph& operator=(const TFilterGraph&) = delete;

  bool Active() const override;
  void SetActive(bool Value) override;
  int State() const override;
  void ClearGraph() override;
  void RenderFile(const std::string& FileName) override;
  void Play() override;
  void Pause() override;
  void Stop() override;
  int Volume() const override;
  void SetVolume(int Value) override;
  // The buffers of sound that have reached the audio sink: a sink that stops taking sound stops
  // the stream before it, so the count stands still. Read without asking GStreamer anything.
  uint64_t OutputProgress() const override;

  // Playing position of the loaded file in milliseconds, -1 when unknown. For tests only: unlike
  // every other call it queries the pipeline from the caller's thread, not through the graph's
  // own, so a sink that hangs could hold the caller; the players never call it.
  int64_t PositionMs() const;

  // The audio sink of the configuration: environment variable CV_AUDIO_SINK,
  // empty (the default output) when it is not set.
  static std::string ConfiguredAudioSink();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> d;
};

}  // namespace cv
