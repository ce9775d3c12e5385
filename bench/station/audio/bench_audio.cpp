// Gaps in sound output with real GStreamer graphs into a clocked fakesink:
// the silence between two files of a chain (from the end of one file to the
// start of the next, as the graph tells it: the output has taken the file)
// and the time from handing in a chain to its first file playing. Both should
// stay well under 50 ms.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <numeric>

#include "tests/station/audio/audio_test_util.h"
#include "tests/station/db/db_fixture.h"
#include "station/audio/audio_player.h"

namespace {

using cv::test::TGraphStep;

struct TRig {
  cv::test::TTempProgramDir Dir;
  std::shared_ptr<std::vector<TGraphStep>> Log = std::make_shared<std::vector<TGraphStep>>();
  TAudioQueue Queue;
  std::unique_ptr<TfrmPlayAudio> Player;
  std::vector<std::string> Files;

  explicit TRig(int files) {
    for (int i = 0; i < files; ++i) {
      Files.push_back((Dir.Path() / ("f" + std::to_string(i) + ".wav")).string());
      cv::test::WriteWav(Files.back(), 80, 400 + 50 * i);
    }
    Player = std::make_unique<TfrmPlayAudio>(
        std::make_unique<cv::test::TRecordingGraph>("fakesink sync=true", Log, "p"));
    Player->Queue = &Queue;
    Player->Timer->setInterval(10);
    Player->Timer->start();
  }
  ~TRig() { Player.reset(); }
  // Plays the whole chain; returns false when it did not finish in time.
  bool PlayChain() {
    Log->clear();
    {
      std::lock_guard lock(Queue);
      Queue.Add(MakeAudioChain(Files));
    }
    Log->push_back({"queued", cv::test::SteadyMs(), -1});
    const size_t want = Files.size();
    return cv::test::RunUntil(
        [&] {
          return std::count_if(Log->begin(), Log->end(),
                               [](const TGraphStep& s) { return s.What == "p complete"; }) ==
                 static_cast<long>(want);
        },
        10000);
  }
};

void BM_GapBetweenFilesOfAChain(benchmark::State& state) {
  TRig rig(static_cast<int>(state.range(0)));
  std::vector<double> gaps, starts;
  for (auto _ : state) {
    if (!rig.PlayChain()) {
      state.SkipWithError("the chain did not finish");
      return;
    }
    // The first start of a pass follows the hand-over; each later one follows
    // the previous file's end.
    double queued = 0, lastEnd = -1;
    for (const TGraphStep& s : *rig.Log) {
      if (s.What == "queued") queued = s.AtMs;
      if (s.What == "p complete") lastEnd = s.AtMs;
      if (s.What == "p started") {
        if (lastEnd < 0) {
          starts.push_back(s.AtMs - queued);
        } else {
          gaps.push_back(s.AtMs - lastEnd);
        }
      }
    }
  }
  auto mean = [](const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / v.size();
  };
  auto max = [](const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
  };
  state.counters["gap_mean_ms"] = mean(gaps);
  state.counters["gap_max_ms"] = max(gaps);
  state.counters["start_mean_ms"] = mean(starts);
  state.counters["start_max_ms"] = max(starts);
}
BENCHMARK(BM_GapBetweenFilesOfAChain)->Arg(5)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
