// The GStreamer filter graph on its own: states, volume, render failures and
// the completion event, into a fakesink.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/station/audio/audio_test_util.h"
#include "tests/station/db/db_fixture.h"
#include "station/audio/filter_graph.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSink = "fakesink sync=true";

class GstGraphTest : public ::testing::Test {
 protected:
  cv::test::TTempProgramDir Dir;
  fs::path Path(const std::string& name) { return Dir.Path() / name; }
};

TEST_F(GstGraphTest, LogicalStatesFollowTheCalls) {
  cv::TFilterGraph g(kSink);
  EXPECT_FALSE(g.Active());
  EXPECT_EQ(g.State(), cv::gsInactive);
  EXPECT_THROW(g.RenderFile(Path("x.wav").string()), cv::EFilterGraph);
  cv::test::WriteWav(Path("t.wav"), 300);
  g.SetActive(true);
  EXPECT_EQ(g.State(), cv::gsStopped);
  g.RenderFile(Path("t.wav").string());
  EXPECT_EQ(g.State(), cv::gsStopped);
  g.Play();
  EXPECT_EQ(g.State(), cv::gsPlaying);
  g.Pause();
  EXPECT_EQ(g.State(), cv::gsPaused);
  g.Stop();
  EXPECT_EQ(g.State(), cv::gsStopped);
  g.ClearGraph();
  EXPECT_EQ(g.State(), cv::gsStopped);
  g.SetActive(false);
  EXPECT_EQ(g.State(), cv::gsInactive);
}

TEST_F(GstGraphTest, VolumeIsKeptInRange) {
  cv::TFilterGraph g(kSink);
  g.SetVolume(12000);
  EXPECT_EQ(g.Volume(), 10000);
  g.SetVolume(-5);
  EXPECT_EQ(g.Volume(), 0);
  g.SetVolume(5000);
  g.SetActive(true);  // applied to a graph made later
  EXPECT_EQ(g.Volume(), 5000);
}

TEST_F(GstGraphTest, FilesThatCannotBeDecodedDoNotRender) {
  std::ofstream(Path("junk.wav")) << "this is not a sound file at all";
  cv::TFilterGraph g(kSink);
  g.SetActive(true);
  int events = 0;
  g.OnDSEvent = [&](int, intptr_t, intptr_t) { ++events; };
  EXPECT_THROW(g.RenderFile(Path("junk.wav").string()), cv::EFilterGraph);
  EXPECT_THROW(g.RenderFile(Path("missing.wav").string()), cv::EFilterGraph);
  // The errors of those failures never reach the handler afterwards.
  cv::test::RunUntil([] { return false; }, 100);
  EXPECT_EQ(events, 0);
}

TEST_F(GstGraphTest, BadSinkDescriptionIsReportedWhenActivated) {
  cv::TFilterGraph g("no-such-element-here");
  EXPECT_THROW(g.SetActive(true), cv::EFilterGraph);
  EXPECT_FALSE(g.Active());
}

TEST_F(GstGraphTest, CompletionArrivesOnTheOwnThreadAndOnlyForTheCurrentFile) {
  cv::test::WriteWav(Path("a.wav"), 120);
  cv::test::WriteWav(Path("b.wav"), 120);
  cv::TFilterGraph g(kSink);
  g.SetActive(true);
  std::vector<int> codes;
  g.OnDSEvent = [&](int code, intptr_t, intptr_t) { codes.push_back(code); };
  g.RenderFile(Path("a.wav").string());
  g.Play();
  ASSERT_TRUE(cv::test::RunUntil([&] { return !codes.empty(); }, 3000));
  EXPECT_EQ(codes, std::vector<int>{cv::EC_COMPLETE});
  // A file stopped before its end reports nothing, even once it would have ended.
  codes.clear();
  g.RenderFile(Path("b.wav").string());
  g.Play();
  g.Stop();
  cv::test::RunUntil([] { return false; }, 250);
  EXPECT_TRUE(codes.empty());
}

}  // namespace
