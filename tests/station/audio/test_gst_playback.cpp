// The two players over real GStreamer graphs into a clocked fakesink: a song
// plays, an announcement of three files pauses it, plays in order and the
// song goes on from where it stopped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/station/audio/audio_test_util.h"
#include "tests/station/db/db_fixture.h"
#include "station/audio/audio_output.h"

namespace {

namespace fs = std::filesystem;
using cv::test::TGraphStep;

TEST(GstPlayback, AnnouncementPausesTheSongAndItResumesWhereItStopped) {
  cv::test::TTempProgramDir dir;
  auto path = [&](const char* n) { return (dir.Path() / n).string(); };
  cv::test::WriteWav(path("song.wav"), 3000, 330);
  cv::test::WriteWav(path("a1.wav"), 150, 500);
  cv::test::WriteWav(path("a2.wav"), 150, 600);
  cv::test::WriteWav(path("a3.wav"), 150, 700);
  std::ofstream(path("broken.wav")) << "not a sound";

  auto log = std::make_shared<std::vector<TGraphStep>>();
  std::vector<cv::test::TRecordingGraph*> graphs;
  const char* labels[] = {"music", "announce"};
  TAudioPlayAuto audio(dir.Path().string(), [&] {
    auto g = std::make_unique<cv::test::TRecordingGraph>("fakesink sync=true", log,
                                                         labels[graphs.size()]);
    graphs.push_back(g.get());
    return g;
  });
  cv::test::TRecordingGraph& music = *graphs[0];

  audio.AddSong(MakeAudioChain({path("song.wav")}));
  ASSERT_TRUE(cv::test::RunUntil([&] { return music.Inner.PositionMs() > 400; }, 30000));

  audio.AddAnnouncement(MakeAudioChain({path("a1.wav"), path("broken.wav"), path("a2.wav"), path("a3.wav")}));
  const size_t from = log->size();
  // The pause reaches the pipeline a moment after it is asked for (on the graph's thread): where
  // the song stopped is the furthest it is seen while paused.
  int64_t stoppedAt = -1;
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        if (music.State() == cv::gsPaused) stoppedAt = std::max(stoppedAt, music.Inner.PositionMs());
        for (size_t i = from; i < log->size(); ++i)
          if ((*log)[i].What == "music play") return true;
        return false;
      },
      30000));  // generous: a loaded machine starts GStreamer graphs slowly

  // What happened after the announcement was queued, in order.
  std::vector<std::string> steps;
  int64_t pausedAt = -1, resumedFrom = -1;
  double lastEnd = 0;
  std::vector<double> gaps;
  for (size_t i = from; i < log->size(); ++i) {
    const TGraphStep& s = (*log)[i];
    if (s.What == "music pause") pausedAt = s.PositionMs;
    if (s.What == "music play") resumedFrom = s.PositionMs;
    if (s.What == "announce complete") lastEnd = s.AtMs;
    if (s.What == "announce play" && lastEnd > 0) gaps.push_back(s.AtMs - lastEnd);
    if (s.What.find("render") != std::string::npos || s.What == "music pause" ||
        s.What == "music play") {
      steps.push_back(s.What);
    }
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"music pause", "announce render a1.wav",
                                             "announce render broken.wav",
                                             "announce render a2.wav",
                                             "announce render a3.wav", "music play"}));
  ASSERT_GE(pausedAt, 400);
  EXPECT_GE(stoppedAt, pausedAt);
  EXPECT_LE(std::llabs(resumedFrom - stoppedAt), 30) << "stopped at " << stoppedAt
                                                     << " ms, resumed from " << resumedFrom;
  std::printf("song paused at %lld ms (stopped at %lld ms), resumed from %lld ms\n",
              static_cast<long long>(pausedAt), static_cast<long long>(stoppedAt),
              static_cast<long long>(resumedFrom));
  // The first gap includes the broken file that was tried and skipped.
  for (double g : gaps) std::printf("gap between announcement files: %.1f ms\n", g);

  // And the song goes on from there rather than from its start.
  const int64_t before = music.Inner.PositionMs();
  EXPECT_TRUE(cv::test::RunUntil([&] { return music.Inner.PositionMs() > before; }, 30000));
  EXPECT_EQ(music.State(), cv::gsPlaying);
}

}  // namespace
