#pragma once
// Helpers for the sound tests and the gap benchmark: short wav files written
// on the spot, a graph that records what a player does with it, and running
// the Qt event loop until a condition holds.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "station/audio/filter_graph.h"

namespace cv::test {

// A mono 16-bit PCM wav of a sine tone.
inline void WriteWav(const std::filesystem::path& Path, int DurationMs, int Hz = 440,
                     int Rate = 22050) {
  const uint32_t samples = static_cast<uint32_t>(static_cast<int64_t>(Rate) * DurationMs / 1000);
  const uint32_t dataBytes = samples * 2;
  std::ofstream f(Path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(Rate));
  u32(static_cast<uint32_t>(Rate) * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (uint32_t i = 0; i < samples; ++i) {
    const double v = 0.3 * std::sin(2 * M_PI * Hz * i / Rate);
    u16(static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
  }
}

// A silent 16-bit PCM wav of Channels channels in an extensible header whose channel mask names
// no usable speaker positions: none (0), or all 32 bits for more channels than that (which
// GStreamer warns about on every load). A sink that takes any format plays it; a sound server
// that takes at most 32 channels cannot, and a converter cannot mix channels without positions.
inline void WriteUnpositionedWav(const std::filesystem::path& Path, int DurationMs, int Channels,
                                 uint32_t ChannelMask = 0, int Rate = 22050) {
  const uint32_t frames = static_cast<uint32_t>(static_cast<int64_t>(Rate) * DurationMs / 1000);
  const uint32_t frameBytes = static_cast<uint32_t>(Channels) * 2;
  const uint32_t dataBytes = frames * frameBytes;
  std::ofstream f(Path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(4 + 8 + 40 + 8 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(40);
  u16(0xFFFE);  // extensible
  u16(static_cast<uint16_t>(Channels));
  u32(static_cast<uint32_t>(Rate));
  u32(static_cast<uint32_t>(Rate) * frameBytes);
  u16(static_cast<uint16_t>(frameBytes));
  u16(16);
  u16(22);  // the extension's size
  u16(16);  // valid bits
  u32(ChannelMask);
  // The PCM sub-format.
  static const unsigned char kPcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  f.write(reinterpret_cast<const char*>(kPcm), sizeof(kPcm));
  f.write("data", 4);
  u32(dataBytes);
  const std::vector<char> silence(frameBytes * 1024, 0);
  for (uint32_t left = dataBytes; left > 0;) {
    const uint32_t n = std::min<uint32_t>(left, static_cast<uint32_t>(silence.size()));
    f.write(silence.data(), n);
    left -= n;
  }
}

// Runs the event loop until Done() or TimeoutMs; returns Done().
inline bool RunUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!Done()) {
    if (t.elapsed() > TimeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// One thing a player did with its graph, with its time on a steady clock.
struct TGraphStep {
  std::string What;  // "render <file>", "play", "pause", "stop", "started", "complete", "error"
  double AtMs;
  int64_t PositionMs;  // of the real graph at that moment (-1 for a fake)
};

inline double SteadyMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Forwards to a real TFilterGraph and records every step into a shared log.
class TRecordingGraph final : public IFilterGraph {
 public:
  TRecordingGraph(std::string Sink, std::shared_ptr<std::vector<TGraphStep>> Log,
                  std::string Label)
      : Inner(std::move(Sink)), Log_(std::move(Log)), Label_(std::move(Label)) {
    Inner.OnDSEvent = [this](int code, intptr_t a, intptr_t b) {
      Note(code == EC_COMPLETE ? "complete" : code == EC_STARTED ? "started" : "error");
      if (OnDSEvent) OnDSEvent(code, a, b);
    };
  }
  bool Active() const override { return Inner.Active(); }
  void SetActive(bool v) override { Inner.SetActive(v); }
  int State() const override { return Inner.State(); }
  void ClearGraph() override { Inner.ClearGraph(); }
  void RenderFile(const std::string& f) override {
    Note("render " + std::filesystem::path(f).filename().string());
    Inner.RenderFile(f);
  }
  void Play() override {
    Note("play");
    Inner.Play();
  }
  void Pause() override {
    Note("pause");
    Inner.Pause();
  }
  void Stop() override {
    Note("stop");
    Inner.Stop();
  }
  int Volume() const override { return Inner.Volume(); }
  void SetVolume(int v) override { Inner.SetVolume(v); }
  uint64_t OutputProgress() const override { return Inner.OutputProgress(); }

  TFilterGraph Inner;

 private:
  void Note(const std::string& what) {
    Log_->push_back({Label_ + " " + what, SteadyMs(), Inner.PositionMs()});
  }
  std::shared_ptr<std::vector<TGraphStep>> Log_;
  std::string Label_;
};

}  // namespace cv::test
