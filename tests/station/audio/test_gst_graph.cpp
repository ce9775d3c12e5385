// The GStreamer filter graph on its own: states, volume, render failures and
// the events of a file, into a fakesink; a sound output that does not work
// (a sink that cannot open, the default output without a device, a sound
// server that never answers); an output that refuses one file's sound, one
// that is slow to take a file, one that stops taking sound; files that are
// not regular files.

#include <gst/gst.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/station/audio/audio_test_util.h"
#include "tests/station/audio/gst_test_sinks.h"
#include "tests/station/audio/silent_sound_server.h"
#include "tests/station/db/db_fixture.h"
#include "station/audio/filter_graph.h"
#include "station/audio/output_worker.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSink = "fakesink sync=true";

class GstGraphTest : public ::testing::Test {
 protected:
  cv::test::TTempProgramDir Dir;
  fs::path Path(const std::string& name) { return Dir.Path() / name; }
};

// The events a graph delivers, in order.
class TEvents {
 public:
  explicit TEvents(cv::IFilterGraph& G) { G.OnDSEvent = [this](int Code, intptr_t, intptr_t) { Codes.push_back(Code); }; }
  // Waits for the event after the first From; 0 when none came.
  int Next(size_t From) {
    cv::test::RunUntil([&] { return Codes.size() > From; }, 30000);  // a loaded machine starts graphs slowly
    return Codes.size() > From ? Codes[From] : 0;
  }
  std::vector<int> Codes;
};

// Loads File and runs it; the graph's answer: EC_STARTED, EC_DEVICE_LOST or EC_ERRORABORT.
int TryFile(cv::IFilterGraph& G, TEvents& Events, const std::string& File) {
  const size_t from = Events.Codes.size();
  if (!G.Active()) G.SetActive(true);
  G.ClearGraph();
  G.RenderFile(File);
  G.Play();
  return Events.Next(from);
}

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
  TEvents events(g);
  EXPECT_EQ(TryFile(g, events, Path("junk.wav").string()), cv::EC_ERRORABORT);
  EXPECT_THROW(g.RenderFile(Path("missing.wav").string()), cv::EFilterGraph) << "known at once";
  // The junk file is told of once: its errors never reach the handler afterwards. Events reach
  // the graph's thread in the order they were posted, so once the completion of a good file
  // played after it has arrived, any of its own would have arrived before it.
  cv::test::WriteWav(Path("good.wav"), 60);
  EXPECT_EQ(TryFile(g, events, Path("good.wav").string()), cv::EC_STARTED);
  EXPECT_EQ(events.Next(2), cv::EC_COMPLETE);
  EXPECT_EQ(events.Codes, (std::vector<int>{cv::EC_ERRORABORT, cv::EC_STARTED, cv::EC_COMPLETE}));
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
  ASSERT_TRUE(cv::test::RunUntil([&] { return codes.size() >= 2; }, 30000));
  EXPECT_EQ(codes, (std::vector<int>{cv::EC_STARTED, cv::EC_COMPLETE}));
  // A file stopped before its end reports nothing, even once it would have ended: a longer file
  // started after it on a second graph ends later, and its completion arrives after anything
  // the first could have posted.
  codes.clear();
  cv::test::WriteWav(Path("longer.wav"), 400);
  cv::TFilterGraph marker(kSink);
  marker.SetActive(true);
  bool markerDone = false;
  marker.OnDSEvent = [&](int Code, intptr_t, intptr_t) { markerDone = markerDone || Code == cv::EC_COMPLETE; };
  g.RenderFile(Path("b.wav").string());
  g.Play();
  g.Stop();
  marker.RenderFile(Path("longer.wav").string());
  marker.Play();
  ASSERT_TRUE(cv::test::RunUntil([&] { return markerDone; }, 30000));
  EXPECT_TRUE(codes.empty());
}

// A file on a sink that keeps no time ends as soon as it runs, maybe before the graph's thread has
// told that it started: it is still heard to start first, then to end.
TEST_F(GstGraphTest, AFileThatEndsAtOnceIsHeardToStartFirst) {
  cv::test::WriteWav(Path("t.wav"), 300);
  cv::TFilterGraph g("fakesink");
  TEvents events(g);
  for (int i = 0; i < 20; ++i) {
    const size_t from = events.Codes.size();
    ASSERT_EQ(TryFile(g, events, Path("t.wav").string()), cv::EC_STARTED) << "file " << i;
    ASSERT_EQ(events.Next(from + 1), cv::EC_COMPLETE) << "file " << i;
  }
}

// A sink that cannot open is a sound output that does not work, not a broken file.
TEST_F(GstGraphTest, ASinkThatCannotOpenIsNoSoundOutput) {
  cv::test::WriteWav(Path("t.wav"), 300);
  cv::TFilterGraph g("pulsesink server=/nonexistent");
  TEvents events(g);
  EXPECT_EQ(TryFile(g, events, Path("t.wav").string()), cv::EC_DEVICE_LOST);
  EXPECT_FALSE(g.DeviceFault().empty()) << "the output says why";
  // Tried again, it is still no output, and told once per try.
  g.SetActive(false);
  EXPECT_EQ(TryFile(g, events, Path("t.wav").string()), cv::EC_DEVICE_LOST);
  // A broken file on a working sink is still a broken file.
  std::ofstream(Path("junk.wav")) << "this is not a sound file at all";
  cv::TFilterGraph ok(kSink);
  TEvents okEvents(ok);
  EXPECT_EQ(TryFile(ok, okEvents, Path("junk.wav").string()), cv::EC_ERRORABORT) << "not blamed on the output";
  EXPECT_EQ(events.Codes.size(), 2u);
}

// Leaves the system's default output nothing that can open while it lives: every audio sink but
// the pulse sink is ranked out of the automatic choice, and the pulse sink is pointed at a
// server that does not exist. The default output then stands in a silent sink, as on a station
// without a sound card or with its sound server out of reach.
class TNoSoundDevice {
 public:
  TNoSoundDevice() {
    cv::TFilterGraph init(kSink);  // GStreamer is started by the first graph
    if (const char* s = std::getenv("PULSE_SERVER")) OldServer_ = s, HadServer_ = true;
    setenv("PULSE_SERVER", "/nonexistent", 1);
    GList* list = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    for (GList* l = list; l != nullptr; l = l->next) {
      auto* f = GST_ELEMENT_FACTORY(l->data);
      const std::string name = GST_OBJECT_NAME(f);
      if (name == "pulsesink" || name == "fakesink" ||
          !gst_element_factory_list_is_type(f, GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO))
        continue;
      Ranks_.emplace_back(name, gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(f)));
      gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(f), GST_RANK_NONE);
    }
    gst_plugin_feature_list_free(list);
  }
  ~TNoSoundDevice() {
    for (const auto& [name, rank] : Ranks_)
      if (GstPluginFeature* f = gst_registry_lookup_feature(gst_registry_get(), name.c_str())) {
        gst_plugin_feature_set_rank(f, rank);
        gst_object_unref(f);
      }
    if (HadServer_)
      setenv("PULSE_SERVER", OldServer_.c_str(), 1);
    else
      unsetenv("PULSE_SERVER");
  }

 private:
  std::vector<std::pair<std::string, guint>> Ranks_;
  std::string OldServer_;
  bool HadServer_ = false;
};

// The default output that finds no device plays into a silent stand-in "in real time": that is
// no output, and the file is not played.
TEST_F(GstGraphTest, DefaultOutputWithoutADeviceIsNoSoundOutput) {
  cv::test::WriteWav(Path("t.wav"), 300);
  TNoSoundDevice none;
  cv::TFilterGraph g("");
  TEvents events(g);
  EXPECT_EQ(TryFile(g, events, Path("t.wav").string()), cv::EC_DEVICE_LOST);
  EXPECT_FALSE(g.DeviceFault().empty());
  // A sink chosen by name is taken at its word, a fake one included.
  cv::TFilterGraph chosen("fakesink");
  TEvents chosenEvents(chosen);
  EXPECT_EQ(TryFile(chosen, chosenEvents, Path("t.wav").string()), cv::EC_STARTED);
}

// A named pipe is never opened: opening it would wait for a writer, for good. It is refused at
// once, on the caller's thread, before any job could reach it.
TEST_F(GstGraphTest, ANamedPipeIsRefusedWithoutBeingOpened) {
  const std::string pipe = Path("pipe.mp3").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  cv::TFilterGraph g(kSink);
  g.SetActive(true);
  EXPECT_THROW(g.RenderFile(pipe), cv::EFilterGraph);
  EXPECT_THROW(g.RenderFile(Dir.Path().string()), cv::EFilterGraph) << "a folder";
}

gboolean PostResourceWarning(GSignalInvocationHint*, guint, const GValue* Params, gpointer) {
  auto* el = GST_ELEMENT(g_value_get_object(&Params[0]));
  GError* err = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_SETTINGS, "Unable to set buffer time");
  gst_element_post_message(el, gst_message_new_warning(GST_OBJECT(el), err, "a sink that then works"));
  g_error_free(err);
  return TRUE;
}

// A working sink that posts a resource warning while it prerolls (as alsasink does when the
// device refuses the buffer time it asked for and it goes on without it) plays the file.
TEST_F(GstGraphTest, ASinkThatWarnsAboutItsDeviceAndThenWorksPlays) {
  cv::test::WriteWav(Path("t.wav"), 300);
  cv::TFilterGraph g("fakesink sync=true signal-handoffs=true");
  g.SetActive(true);
  const guint sig = g_signal_lookup("preroll-handoff", g_type_from_name("GstFakeSink"));
  ASSERT_NE(sig, 0u);
  const gulong hook = g_signal_add_emission_hook(sig, 0, &PostResourceWarning, nullptr, nullptr);
  TEvents events(g);
  EXPECT_EQ(TryFile(g, events, Path("t.wav").string()), cv::EC_STARTED);
  g_signal_remove_emission_hook(sig, hook);
  EXPECT_EQ(g.State(), cv::gsPlaying);
}

// A sound server that accepts the connection and never answers holds a try of the output for up
// to half a minute. It holds the graph's own thread, never the caller's: every call returns at
// once, a timer of the caller's thread keeps its pace, and the try's answer comes when the server
// gives up (here: when it closes). A graph that goes while its try is held does not wait for it
// beyond a short bound; its thread closes the output once the server lets it go, and ends.
TEST_F(GstGraphTest, ASilentSoundServerHoldsNoCallersThread) {
  cv::test::WriteWav(Path("t.wav"), 300);
  // A graph of an earlier test whose thread a loaded machine kept closing its output may still
  // end during this one: the count starts once no graph is alive.
  ASSERT_TRUE(cv::test::RunUntil([] { return cv::TOutputWorker::RunningThreads() == 0; }, 30000))
      << "an earlier graph's thread never ended";
  auto server = std::make_unique<cv::test::TSilentSoundServer>();
  auto g = std::make_unique<cv::TFilterGraph>(server->SinkDescription());
  TEvents events(*g);
  g->SetActive(true);  // makes the pipeline (GStreamer loads its plugins) and opens nothing
  EXPECT_EQ(server->Accepted(), 0);
  // The caller's thread: a 20 ms timer, and the longest it went without its tick.
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.elapsed(), longest = 0;
  QTimer pace;
  QObject::connect(&pace, &QTimer::timeout, [&] {
    longest = std::max(longest, clock.elapsed() - last);
    last = clock.elapsed();
  });
  pace.start(20);
  g->RenderFile(Path("t.wav").string());
  g->Play();
  EXPECT_LT(clock.elapsed(), 2000) << "the calls waited for the sound server";
  // The try reaches the server; the caller's thread goes on meanwhile, with no answer.
  ASSERT_TRUE(cv::test::RunUntil([&] { return server->Accepted() > 0; }, 30000));
  const qint64 reached = clock.elapsed();
  ASSERT_TRUE(cv::test::RunUntil([&] { return clock.elapsed() - reached > 1500; }, 30000));
  EXPECT_LT(longest, 2000) << "the caller's thread was held";
  EXPECT_TRUE(events.Codes.empty()) << "an answer from a server that said nothing";
  // The server gives up: the answer is no output.
  server->Close();
  EXPECT_EQ(events.Next(0), cv::EC_DEVICE_LOST);
  EXPECT_FALSE(g->DeviceFault().empty());

  // Again, and this time the graph goes while its try is held.
  server = std::make_unique<cv::test::TSilentSoundServer>();
  g = std::make_unique<cv::TFilterGraph>(server->SinkDescription());
  TEvents again(*g);
  g->SetActive(true);
  g->RenderFile(Path("t.wav").string());
  g->Play();
  ASSERT_TRUE(cv::test::RunUntil([&] { return server->Accepted() > 0; }, 30000));
  clock.restart();
  g.reset();
  EXPECT_LT(clock.elapsed(), 3000) << "the graph waited for the sound server as it went";
  EXPECT_GT(cv::TOutputWorker::RunningThreads(), 0) << "its thread is still held";
  server->Close();
  EXPECT_TRUE(cv::test::RunUntil([] { return cv::TOutputWorker::RunningThreads() == 0; }, 30000))
      << "the thread left to close the output never ended";
  pace.stop();
}

// A sound server that answers the handshake and never opens the stream asked for: the file was
// decoded for the output, which never took it. That is the output's fault, told once the preroll
// bound has passed (not after the half minute the close waits for the server), as is an output
// that refuses decoded sound; a file that cannot be decoded is still the file's.
TEST_F(GstGraphTest, AnOutputThatNeverOpensItsStreamIsNoSoundOutput) {
  cv::test::WriteWav(Path("t.wav"), 300);
  std::ofstream(Path("junk.wav")) << "this is not a sound file at all";
  auto server = std::make_unique<cv::test::TSilentSoundServer>(cv::test::TSilentSoundServer::kHandshake);
  auto g = std::make_unique<cv::TFilterGraph>(server->SinkDescription(), std::chrono::milliseconds(1000));
  TEvents events(*g);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(TryFile(*g, events, Path("t.wav").string()), cv::EC_DEVICE_LOST);
  EXPECT_LT(clock.elapsed(), 20000) << "told only when the sound server gave up";
  EXPECT_GT(server->Unanswered(), 0) << "the stream was asked for";
  EXPECT_NE(g->DeviceFault().find("did not take the file"), std::string::npos) << g->DeviceFault();
  server->Close();  // lets the close that waits for it go
  // An output that refuses decoded sound (as a sound server does once it has gone) is no output
  // either.
  g = std::make_unique<cv::TFilterGraph>("capsfilter caps=video/x-raw ! fakesink");
  TEvents refused(*g);
  EXPECT_EQ(TryFile(*g, refused, Path("t.wav").string()), cv::EC_DEVICE_LOST);
  EXPECT_NE(g->DeviceFault().find("refused"), std::string::npos) << g->DeviceFault();
  g = std::make_unique<cv::TFilterGraph>(kSink, std::chrono::milliseconds(1000));
  TEvents junk(*g);
  EXPECT_EQ(TryFile(*g, junk, Path("junk.wav").string()), cv::EC_ERRORABORT);
}

// An output that takes sound, only not the sound one file decodes to (40 channels without
// positions, where it takes at most 32, as a sound server does): that file is to blame, not the
// output. The same output plays another file; a sink that takes anything plays the same file.
TEST_F(GstGraphTest, AnOutputThatTakesSoundButNotThisFilesBlamesTheFile) {
  cv::test::WriteUnpositionedWav(Path("forty.wav"), 300, 40);
  cv::test::WriteWav(Path("mono.wav"), 300);
  cv::TFilterGraph g("capsfilter caps=audio/x-raw,channels=[1,32] ! fakesink sync=true");
  TEvents events(g);
  EXPECT_EQ(TryFile(g, events, Path("forty.wav").string()), cv::EC_FORMAT_REFUSED);
  EXPECT_EQ(TryFile(g, events, Path("mono.wav").string()), cv::EC_STARTED) << "the output works";
  cv::TFilterGraph any(kSink);
  TEvents anyEvents(any);
  EXPECT_EQ(TryFile(any, anyEvents, Path("forty.wav").string()), cv::EC_STARTED);
}

// An output that takes longer to take a file than the first bound allows is slow, not gone: the
// first try runs out its bound and says so, the next has a longer one and plays.
TEST_F(GstGraphTest, ASlowOutputIsGivenLongerOnTheNextTry) {
  cv::test::WriteWav(Path("t.wav"), 200);
  cv::test::TSlowPreroll slow(std::chrono::milliseconds(3000));
  cv::TFilterGraph g(cv::test::TSlowPreroll::kSink, std::chrono::milliseconds(2000));
  TEvents events(g);
  EXPECT_EQ(TryFile(g, events, Path("t.wav").string()), cv::EC_DEVICE_LOST);
  EXPECT_NE(g.DeviceFault().find("within 2000 ms"), std::string::npos) << g.DeviceFault();
  EXPECT_EQ(TryFile(g, events, Path("t.wav").string()), cv::EC_STARTED);
}

// The output's progress grows while a file plays and stands still once the output stops taking
// sound; nothing times the file out meanwhile, and it ends once the output takes sound again.
TEST_F(GstGraphTest, TheOutputsProgressStandsStillWhileItTakesNoSound) {
  cv::test::WriteWav(Path("t.wav"), 1500);
  cv::test::TStallingSink stalling(3);
  cv::TFilterGraph g(cv::test::TStallingSink::kSink);
  TEvents events(g);
  ASSERT_EQ(TryFile(g, events, Path("t.wav").string()), cv::EC_STARTED);
  ASSERT_TRUE(cv::test::RunUntil([&] { return stalling.Stalled(); }, 30000));
  const uint64_t progress = g.OutputProgress();
  EXPECT_GE(progress, 3u) << "the buffers it took";
  const size_t told = events.Codes.size();
  QElapsedTimer clock;
  clock.start();
  cv::test::RunUntil([&] { return clock.elapsed() > 1000; }, 30000);
  EXPECT_EQ(g.OutputProgress(), progress) << "moved while the sink took nothing";
  EXPECT_EQ(events.Codes.size(), told) << "a stalled file was timed out";
  EXPECT_EQ(g.State(), cv::gsPlaying);
  stalling.Release();
  EXPECT_EQ(events.Next(told), cv::EC_COMPLETE);
  EXPECT_GT(g.OutputProgress(), progress);
}

}  // namespace
