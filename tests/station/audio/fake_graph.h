#pragma once
// A filter graph that only keeps the state the players read and records what
// they ask of it; the test delivers completion and errors itself. It answers
// a try of the output at once (EC_STARTED from Play, or ENoSoundOutput from
// RenderFile), or, Deferred, only when the test says, as the real graph does
// when a sound server keeps it waiting.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "station/audio/filter_graph.h"

namespace cv::test {

class TFakeGraph final : public IFilterGraph {
 public:
  // Log lines: "render <file>", "play", "pause", "stop", "active 0/1", "clear".
  std::vector<std::string> Log;
  std::set<std::string> FailRender;  // files whose rendering throws
  bool FailPlay = false;
  bool NoOutput = false;  // rendering throws ENoSoundOutput, as with no sound device
  bool Deferred = false;  // a try is answered by the test (Answer...), not at once
  uint64_t Progress = 0;  // what OutputProgress says: the test moves it

  bool Active() const override { return Active_; }
  void SetActive(bool v) override {
    Log.push_back(v ? "active 1" : "active 0");
    Active_ = v;
    State_ = v ? gsStopped : gsInactive;
  }
  int State() const override { return State_; }
  void ClearGraph() override {
    if (!Active_) return;
    Log.push_back("clear");
    State_ = gsStopped;
  }
  void RenderFile(const std::string& f) override {
    Log.push_back("render " + f);
    if (!Active_ || FailRender.count(f) != 0) throw EFilterGraph("cannot render " + f);
    if (NoOutput && !Deferred) throw ENoSoundOutput("no sound device");
    State_ = gsStopped;
  }
  void Play() override {
    Log.push_back("play");
    if (!Active_ || FailPlay) throw EFilterGraph("cannot run");
    State_ = gsPlaying;
    if (!Deferred && OnDSEvent) OnDSEvent(EC_STARTED, 0, 0);
  }
  void Pause() override {
    if (!Active_) return;
    Log.push_back("pause");
    State_ = gsPaused;
  }
  void Stop() override {
    if (!Active_) return;
    Log.push_back("stop");
    State_ = gsStopped;
  }
  int Volume() const override { return Volume_; }
  void SetVolume(int v) override { Volume_ = v; }
  uint64_t OutputProgress() const override { return Progress; }

  void Complete() { OnDSEvent(EC_COMPLETE, 0, 0); }
  void FailWhilePlaying() { OnDSEvent(EC_ERRORABORT, 0, 0); }
  // The output works but refuses the sound of the file loaded.
  void RefuseFormat() { OnDSEvent(EC_FORMAT_REFUSED, 0, 0); }
  void LoseDevice(const std::string& Why = "connection to the sound server lost") {
    FDeviceFault = Why;
    OnDSEvent(EC_DEVICE_LOST, 0, 0);
  }
  // The answers to a deferred try: the output took the file, or it did not.
  void AnswerStarted() { OnDSEvent(EC_STARTED, 0, 0); }
  void AnswerNoOutput(const std::string& Why = "no sound device") { LoseDevice(Why); }
  int Count(const std::string& line) const {
    int n = 0;
    for (const auto& l : Log) n += l == line;
    return n;
  }
  std::vector<std::string> Rendered() const {
    std::vector<std::string> r;
    for (const auto& l : Log)
      if (l.rfind("render ", 0) == 0) r.push_back(l.substr(7));
    return r;
  }

 private:
  bool Active_ = false;
  int State_ = gsInactive;
  int Volume_ = 10000;
};

}  // namespace cv::test
