// The players over a fake graph, ticked by hand: order of a chain, skipped
// files, and the announcement player pausing and resuming the song.

#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "tests/station/audio/audio_test_util.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/audio/fake_graph.h"
#include "station/audio/audio_player.h"
#include "station/audio/announcement_schedule.h"
#include "station/audio/audio_output.h"

namespace {

namespace fs = std::filesystem;
using cv::test::TFakeGraph;

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Live = TBasePlayAudio::LiveCount();
    auto m = std::make_unique<TFakeGraph>();
    auto a = std::make_unique<TFakeGraph>();
    MusicGraph = m.get();
    AnnounceGraph = a.get();
    Music = std::make_unique<TfrmPlayAudio>(std::move(m));
    Music->Tag = 1;
    Music->Queue = &MusicQueue;
    Announce = std::make_unique<TfrmPlayAudio>(std::move(a));
    Announce->Tag = 0;
    Announce->Queue = &AnnounceQueue;
    Announce->Partner = Music.get();
  }
  void TearDown() override {
    Announce.reset();
    Music.reset();
    for (TAudioQueue* q : {&MusicQueue, &AnnounceQueue}) {
      std::lock_guard lock(*q);
      q->Clear();
    }
    EXPECT_EQ(TBasePlayAudio::LiveCount(), Live) << "a chain item was not freed";
  }

  // A regular file in the program folder; returns its full path.
  std::string File(const std::string& name) {
    fs::path p = Dir.Path() / name;
    std::ofstream(p) << "x";
    return p.string();
  }
  std::string Missing(const std::string& name) { return (Dir.Path() / name).string(); }

  static TAudioChain Chain(const std::vector<std::string>& files) { return MakeAudioChain(files); }
  static void Add(TAudioQueue& q, TAudioChain chain) {
    std::lock_guard lock(q);
    q.Add(std::move(chain));
  }
  void StartSong() {
    MusicGraph->SetActive(true);
    MusicGraph->Play();
    MusicGraph->Log.clear();
  }
  // Ticks the announcement player, completing each file it plays, until it
  // has nothing left; returns the number of ticks.
  int RunAnnouncer(int maxTicks = 50) {
    int ticks = 0;
    while (ticks < maxTicks) {
      ++ticks;
      Announce->TimerTimer();
      if (!Announce->Timer->isActive() && AnnounceGraph->State() == cv::gsPlaying) {
        AnnounceGraph->Complete();
      }
      if (Announce->CurrentChain == nullptr && Announce->Timer->isActive() && QueuedAnnouncements() == 0 &&
          !Announce->PausedPartner) {
        break;
      }
    }
    return ticks;
  }
  int QueuedAnnouncements() {
    std::lock_guard lock(AnnounceQueue);
    return AnnounceQueue.Count();
  }

  long Live = 0;
  cv::test::TTempProgramDir Dir;
  TAudioQueue MusicQueue, AnnounceQueue;
  TFakeGraph* MusicGraph = nullptr;
  TFakeGraph* AnnounceGraph = nullptr;
  std::unique_ptr<TfrmPlayAudio> Music, Announce;
};

TEST_F(PlayerTest, FiveFileChainPlaysInOrderOneFileAtATime) {
  const std::vector<std::string> files{File("请网管到.wav"), File("A.wav"), File("0.wav"),
                                       File("7.wav"), File("号机.wav")};
  Add(AnnounceQueue, Chain(files));
  for (size_t i = 0; i < files.size(); ++i) {
    Announce->TimerTimer();
    // While a file plays the timer is off and nothing else starts.
    EXPECT_FALSE(Announce->Timer->isActive());
    EXPECT_EQ(AnnounceGraph->State(), cv::gsPlaying);
    ASSERT_EQ(AnnounceGraph->Rendered().size(), i + 1);
    EXPECT_EQ(AnnounceGraph->Rendered().back(), files[i]);
    AnnounceGraph->Complete();
    EXPECT_TRUE(Announce->Timer->isActive());
    EXPECT_EQ(AnnounceGraph->State(), cv::gsStopped);
  }
  EXPECT_EQ(Announce->CurrentChain, nullptr);
  EXPECT_EQ(TBasePlayAudio::LiveCount(), Live);
  Announce->TimerTimer();
  EXPECT_EQ(AnnounceGraph->Rendered().size(), files.size());
}

TEST_F(PlayerTest, MissingFoldersAndFailingFilesAreSkipped) {
  const std::string bad = File("bad.wav");
  AnnounceGraph->FailRender.insert(bad);
  Add(AnnounceQueue, Chain({File("1.wav"), Missing("none.wav"), Dir.Path().string(),
                            Dir.Path().string() + "/", bad, File("2.wav")}));
  RunAnnouncer();
  EXPECT_EQ(AnnounceGraph->Rendered(),
            (std::vector<std::string>{Dir.Path() / "1.wav", bad, Dir.Path() / "2.wav"}));
  // The failed file left the graph inactive; the next file made it active again.
  EXPECT_EQ(AnnounceGraph->Count("active 0"), 1);
  EXPECT_TRUE(AnnounceGraph->Active());
  EXPECT_TRUE(Announce->Timer->isActive());
}

TEST_F(PlayerTest, FileFailingWhilePlayingIsSkippedAndTheSongResumes) {
  StartSong();
  Add(AnnounceQueue, Chain({File("a.wav"), File("b.wav")}));
  Announce->TimerTimer();
  EXPECT_EQ(MusicGraph->State(), cv::gsPaused);
  AnnounceGraph->FailWhilePlaying();
  EXPECT_FALSE(AnnounceGraph->Active());
  EXPECT_TRUE(Announce->Timer->isActive());
  RunAnnouncer();
  EXPECT_EQ(AnnounceGraph->Rendered().back(), (Dir.Path() / "b.wav").string());
  EXPECT_EQ(MusicGraph->State(), cv::gsPlaying);
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play"}));
}

TEST_F(PlayerTest, SongIsPausedOnceAndResumedOnceAfterTheLastChain) {
  StartSong();
  Add(AnnounceQueue, Chain({File("a.wav"), File("b.wav")}));
  Add(AnnounceQueue, Chain({File("c.wav")}));
  Announce->TimerTimer();
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause"}));
  EXPECT_TRUE(Announce->PausedPartner);
  for (int i = 0; i < 2; ++i) {  // a, b; then the second chain starts at once
    AnnounceGraph->Complete();
    Announce->TimerTimer();
  }
  EXPECT_EQ(AnnounceGraph->Rendered().back(), (Dir.Path() / "c.wav").string());
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause"}));  // not resumed between chains
  AnnounceGraph->Complete();
  Announce->TimerTimer();
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play"}));
  EXPECT_FALSE(Announce->PausedPartner);
  Announce->TimerTimer();
  Announce->TimerTimer();
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play"}));
}

TEST_F(PlayerTest, SongPausedByTheOperatorStaysPaused) {
  StartSong();
  MusicGraph->Pause();
  MusicGraph->Log.clear();
  Add(AnnounceQueue, Chain({File("a.wav")}));
  RunAnnouncer();
  EXPECT_EQ(AnnounceGraph->Rendered().size(), 1u);
  EXPECT_TRUE(MusicGraph->Log.empty());
  EXPECT_EQ(MusicGraph->State(), cv::gsPaused);
}

// The operator pauses a song that an announcement has paused: the pause is his from then on and
// holds after the announcement; his "continue" plays it again.
TEST_F(PlayerTest, OperatorsPauseDuringAnAnnouncementOutlastsIt) {
  StartSong();
  Add(AnnounceQueue, Chain({File("a.wav"), File("b.wav")}));
  Announce->TimerTimer();
  ASSERT_TRUE(Announce->PausedPartner);
  Announce->OperatorPause();
  EXPECT_FALSE(Announce->PausedPartner);
  EXPECT_EQ(MusicGraph->State(), cv::gsPaused);
  AnnounceGraph->Complete();
  RunAnnouncer();
  EXPECT_EQ(AnnounceGraph->Rendered().size(), 2u);
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause"})) << "not resumed by the announcement";
  EXPECT_EQ(MusicGraph->State(), cv::gsPaused);
  Announce->OperatorContinue();
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play"}));
  EXPECT_EQ(MusicGraph->State(), cv::gsPlaying);
}

// The operator's "continue" while an announcement speaks plays the song at once; the
// announcement's next file pauses it again, as any file does, and its end resumes it.
TEST_F(PlayerTest, OperatorsContinueDuringAnAnnouncementPlaysAtOnce) {
  StartSong();
  Announce->OperatorPause();
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause"}));
  Add(AnnounceQueue, Chain({File("a.wav"), File("b.wav")}));
  Announce->TimerTimer();
  EXPECT_FALSE(Announce->PausedPartner) << "the announcement found the song paused already";
  Announce->OperatorContinue();
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play"}));
  EXPECT_EQ(MusicGraph->State(), cv::gsPlaying) << "at once, not after the announcement";
  AnnounceGraph->Complete();
  Announce->TimerTimer();  // b
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play", "pause"}));
  RunAnnouncer();
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play", "pause", "play"}));
  EXPECT_EQ(MusicGraph->State(), cv::gsPlaying);
}

TEST_F(PlayerTest, OperatorsContinueWhileSilentPlaysAtOnce) {
  StartSong();
  Announce->OperatorPause();
  Announce->OperatorContinue();
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play"}));
  EXPECT_FALSE(Announce->PausedPartner);
}

TEST_F(PlayerTest, BusyWhileAFileIsLoadedOrMoreIsToCome) {
  EXPECT_FALSE(Music->Busy());
  Add(MusicQueue, Chain({File("a.wav"), File("b.wav")}));
  EXPECT_TRUE(Music->Busy()) << "a chain waits to be taken";
  Music->TimerTimer();
  EXPECT_TRUE(Music->Busy());
  MusicGraph->Complete();
  EXPECT_TRUE(Music->Busy()) << "b is still to come";
  Music->TimerTimer();
  MusicGraph->Pause();
  EXPECT_TRUE(Music->Busy()) << "paused";
  MusicGraph->Play();
  MusicGraph->Complete();
  EXPECT_FALSE(Music->Busy());
}

TEST_F(PlayerTest, ChainOfMissingFilesPassesQuicklyAndLeavesTheSongPlaying) {
  StartSong();
  Add(AnnounceQueue, Chain({Missing("x.wav"), Missing("y.wav"), Missing("z.wav")}));
  EXPECT_LE(RunAnnouncer(), 5);
  EXPECT_TRUE(AnnounceGraph->Rendered().empty());
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play"}));
  EXPECT_EQ(MusicGraph->State(), cv::gsPlaying);
}

TEST_F(PlayerTest, SongThatCannotRunAgainIsDroppedNotLeftPaused) {
  StartSong();
  Add(AnnounceQueue, Chain({File("a.wav")}));
  MusicGraph->FailPlay = true;
  RunAnnouncer();
  EXPECT_FALSE(MusicGraph->Active());
  EXPECT_TRUE(Music->Timer->isActive());
}

TEST_F(PlayerTest, ClearChainFreesTheRestButTheFilePlayingPlaysOn) {
  Add(MusicQueue, Chain({File("a.wav"), File("b.wav"), File("c.wav")}));
  Music->TimerTimer();
  EXPECT_EQ(TBasePlayAudio::LiveCount(), Live + 2);
  Music->ClearChain();
  EXPECT_EQ(Music->CurrentChain, nullptr);
  EXPECT_EQ(TBasePlayAudio::LiveCount(), Live);
  EXPECT_EQ(MusicGraph->State(), cv::gsPlaying);
  // The music player never touches a partner.
  Music->TimerTimer();
  EXPECT_TRUE(MusicGraph->Log.back() == "play");
}

// ---- what the log is told ----

// A chain that does not play whole is told once, at its first skipped file, with its head's seat
// and title and why; the files after it play on. A file left without a name is not told.
TEST_F(PlayerTest, AChainThatDoesNotPlayWholeIsToldOnceWithWhy) {
  enum TFault { kNone, kRender, kWhilePlaying, kLost, kNoOutput, kRefused };
  struct TCase {
    std::string file;
    TFault fault;
    const char* why;
  };
  const std::string bad = File("bad.wav");
  const std::vector<TCase> cases{
      {Missing("none.wav"), kNone, TfrmPlayAudio::kMissing},
      {Dir.Path().string(), kNone, TfrmPlayAudio::kNotAFile},
      {bad, kRender, TfrmPlayAudio::kCannotDecode},
      {bad, kWhilePlaying, TfrmPlayAudio::kCannotDecode},
      {bad, kLost, TfrmPlayAudio::kNoOutput},
      {bad, kNoOutput, TfrmPlayAudio::kNoOutput},
      {bad, kRefused, TfrmPlayAudio::kFormatRefused},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file + " " + c.why);
    std::vector<std::vector<std::string>> told;
    Announce->OnChainSkipped = [&](const std::string& Seat, const std::string& Title, const std::string& F,
                                   const std::string& Why) { told.push_back({Seat, Title, F, Why}); };
    AnnounceGraph->FailRender.clear();
    if (c.fault == kRender) AnnounceGraph->FailRender.insert(bad);
    TAudioChain chain = Chain({"", File("a.wav"), c.file, Missing("later.wav"), File("b.wav")});
    chain->Seat = "A018";
    chain->Name = "请服务员到";
    Add(AnnounceQueue, std::move(chain));
    for (int i = 0; i < 30 && (Announce->CurrentChain != nullptr || QueuedAnnouncements() > 0 ||
                               AnnounceGraph->State() == cv::gsPlaying);
         ++i) {
      AnnounceGraph->NoOutput = c.fault == kNoOutput && !AnnounceGraph->Rendered().empty() &&
                                AnnounceGraph->Rendered().back() == (Dir.Path() / "a.wav").string();
      Announce->TimerTimer();
      if (AnnounceGraph->State() != cv::gsPlaying) continue;
      const bool atFault = AnnounceGraph->Rendered().back() == c.file;
      if (atFault && c.fault == kWhilePlaying)
        AnnounceGraph->FailWhilePlaying();
      else if (atFault && c.fault == kLost)
        AnnounceGraph->LoseDevice();
      else if (atFault && c.fault == kRefused)
        AnnounceGraph->RefuseFormat();
      else
        AnnounceGraph->Complete();
    }
    EXPECT_EQ(told, (std::vector<std::vector<std::string>>{{"A018", "请服务员到", c.file, c.why}}));
    EXPECT_EQ(AnnounceGraph->Rendered().back(), (Dir.Path() / "b.wav").string()) << "the rest plays on";
    AnnounceGraph->Log.clear();
    AnnounceGraph->NoOutput = false;
  }
}

// The music player keeps what became of the last file of its chain (the song after its prompt):
// whether the output took it, or why it was skipped.
TEST_F(PlayerTest, TheLastFileOfAChainIsKnownToHavePlayedOrWhyNot) {
  const std::string song = File("song.mp3");
  Add(MusicQueue, Chain({Missing("提示.wav"), song}));
  Music->TimerTimer();
  Music->TimerTimer();
  EXPECT_TRUE(Music->LastFileOutcome().Played);
  EXPECT_EQ(Music->LastFileOutcome().File, song);
  MusicGraph->Complete();
  MusicGraph->FailRender.insert(song);
  Add(MusicQueue, Chain({song}));
  Music->TimerTimer();
  EXPECT_FALSE(Music->LastFileOutcome().Played);
  EXPECT_EQ(Music->LastFileOutcome().File, song);
  EXPECT_EQ(Music->LastFileOutcome().Why, TfrmPlayAudio::kCannotDecode);
  Add(MusicQueue, Chain({File("提示.wav"), Missing("gone.mp3")}));
  Music->TimerTimer();
  EXPECT_EQ(Music->LastFileOutcome().File, "") << "not tried yet";
  MusicGraph->Complete();
  Music->TimerTimer();
  EXPECT_EQ(Music->LastFileOutcome().File, Missing("gone.mp3"));
  EXPECT_EQ(Music->LastFileOutcome().Why, TfrmPlayAudio::kMissing);
}

// ---- a sound output that does not work ----

// The music player holds a song back while there is no sound output: nothing is dropped, nothing
// is tried again until it is asked to, and the song starts once the output works.
TEST_F(PlayerTest, MusicPlayerHoldsTheSongBackUntilTheOutputWorks) {
  std::vector<std::string> reports;
  Music->WaitForOutput = true;
  Music->OnOutputState = [&](const std::string& Fault) { reports.push_back(Fault); };
  const std::string prompt = File("提示.wav"), song = File("song.mp3");
  MusicGraph->NoOutput = true;
  Add(MusicQueue, Chain({prompt, song}));
  Music->TimerTimer();
  EXPECT_TRUE(Music->WaitingForOutput());
  EXPECT_TRUE(Music->Busy());
  EXPECT_EQ(reports, std::vector<std::string>{"no sound device"});
  EXPECT_EQ(TBasePlayAudio::LiveCount(), Live + 2) << "both items kept";
  EXPECT_TRUE(Music->Timer->isActive());
  for (int i = 0; i < 5; ++i) Music->TimerTimer();
  EXPECT_EQ(MusicGraph->Rendered(), std::vector<std::string>{prompt}) << "no try before it is asked for";
  Music->RetryOutput();
  Music->TimerTimer();
  EXPECT_EQ(MusicGraph->Rendered(), (std::vector<std::string>{prompt, prompt}));
  EXPECT_TRUE(Music->WaitingForOutput());
  MusicGraph->NoOutput = false;
  Music->RetryOutput();
  Music->TimerTimer();
  EXPECT_FALSE(Music->WaitingForOutput());
  EXPECT_EQ(MusicGraph->State(), cv::gsPlaying);
  EXPECT_EQ(reports.back(), "") << "the output works again";
  MusicGraph->Complete();
  Music->TimerTimer();
  EXPECT_EQ(MusicGraph->Rendered(), (std::vector<std::string>{prompt, prompt, prompt, song}));
}

// A song the output loses part-way is held back whole and starts over once the output works.
TEST_F(PlayerTest, SongTheOutputLosesStartsOverOnceItWorks) {
  Music->WaitForOutput = true;
  const std::string song = File("song.mp3");
  Add(MusicQueue, Chain({song}));
  Music->TimerTimer();
  ASSERT_EQ(MusicGraph->State(), cv::gsPlaying);
  MusicGraph->LoseDevice();
  EXPECT_FALSE(MusicGraph->Active());
  EXPECT_TRUE(Music->WaitingForOutput());
  ASSERT_NE(Music->CurrentChain, nullptr);
  EXPECT_EQ(Music->CurrentChain->FileName, song);
  Music->RetryOutput();
  Music->TimerTimer();
  EXPECT_EQ(MusicGraph->Rendered(), (std::vector<std::string>{song, song}));
  EXPECT_EQ(MusicGraph->State(), cv::gsPlaying);
  // Dropping the song (a cancel) ends the wait as well.
  MusicGraph->LoseDevice();
  ASSERT_TRUE(Music->WaitingForOutput());
  Music->ClearChain();
  EXPECT_FALSE(Music->WaitingForOutput());
  EXPECT_FALSE(Music->Busy());
}

// A try of the output that nobody answers yet (a sound server that keeps it waiting): the song is
// given to the graph, the player is busy but nothing plays, and no second try starts on top of it.
// Each answer is taken as it comes: no output holds the song back, the next try that the output
// takes plays it.
TEST_F(PlayerTest, ATryOfTheOutputThatWaitsStartsNothingElse) {
  std::vector<std::string> reports;
  Music->WaitForOutput = true;
  Music->OnOutputState = [&](const std::string& Fault) { reports.push_back(Fault); };
  MusicGraph->Deferred = true;
  const std::string prompt = File("提示.wav"), song = File("song.mp3");
  Add(MusicQueue, Chain({prompt, song}));
  // Ticks as the player's own timer gives them.
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i)
      if (Music->Timer->isActive()) Music->TimerTimer();
  };
  Music->TimerTimer();
  ticks(5);
  EXPECT_EQ(MusicGraph->Rendered(), std::vector<std::string>{prompt}) << "one try at a time";
  EXPECT_TRUE(Music->Busy());
  EXPECT_FALSE(Music->Playing());
  EXPECT_FALSE(Music->WaitingForOutput());
  EXPECT_TRUE(reports.empty()) << "nothing is known of the output yet";
  MusicGraph->AnswerNoOutput("Failed to connect: Timeout");
  EXPECT_TRUE(Music->WaitingForOutput());
  EXPECT_EQ(reports, std::vector<std::string>{"Failed to connect: Timeout"});
  EXPECT_EQ(TBasePlayAudio::LiveCount(), Live + 2) << "the prompt and the song are kept";
  ticks(5);
  EXPECT_EQ(MusicGraph->Rendered(), std::vector<std::string>{prompt}) << "no try before it is asked for";
  Music->RetryOutput();
  ticks(5);
  EXPECT_FALSE(Music->Playing());
  MusicGraph->AnswerStarted();
  EXPECT_TRUE(Music->Playing());
  EXPECT_EQ(reports.back(), "");
  MusicGraph->Complete();
  ticks(5);
  MusicGraph->AnswerStarted();
  EXPECT_EQ(MusicGraph->Rendered(), (std::vector<std::string>{prompt, prompt, song}));
  EXPECT_TRUE(Music->Playing());
}

// A file whose sound the output refuses while it takes sound (more channels than it takes) is the
// file's fault: the music player drops it rather than holding it for the output, which counts as
// working (it ends an outage), and the next song plays.
TEST_F(PlayerTest, AFileTheOutputRefusesIsDroppedAndTheOutputWorks) {
  std::vector<std::string> reports;
  Music->WaitForOutput = true;
  Music->OnOutputState = [&](const std::string& Fault) { reports.push_back(Fault); };
  MusicGraph->Deferred = true;
  const std::string bad = File("forty.wav"), good = File("song.mp3");
  Add(MusicQueue, Chain({bad}));
  Add(MusicQueue, Chain({good}));
  Music->TimerTimer();
  MusicGraph->AnswerNoOutput();  // an outage first: the file is held for the output
  ASSERT_TRUE(Music->WaitingForOutput());
  Music->RetryOutput();
  Music->TimerTimer();
  MusicGraph->RefuseFormat();  // the output is back, and refuses this file's sound
  EXPECT_FALSE(Music->WaitingForOutput());
  EXPECT_EQ(reports, (std::vector<std::string>{"no sound device", ""}));
  EXPECT_FALSE(Music->LastFileOutcome().Played);
  EXPECT_EQ(Music->LastFileOutcome().File, bad);
  EXPECT_EQ(Music->LastFileOutcome().Why, TfrmPlayAudio::kFormatRefused);
  EXPECT_FALSE(MusicGraph->Active());
  EXPECT_TRUE(Music->Timer->isActive());
  Music->TimerTimer();
  MusicGraph->AnswerStarted();
  EXPECT_TRUE(Music->Playing());
  EXPECT_EQ(MusicGraph->Rendered(), (std::vector<std::string>{bad, bad, good}));
}

// The announcement player does not wait: without an output its chains pass (they are of the
// moment), it says so, and the song it paused is given back.
TEST_F(PlayerTest, AnnouncementsPassWhenThereIsNoOutput) {
  std::vector<std::string> reports;
  Announce->OnOutputState = [&](const std::string& Fault) { reports.push_back(Fault); };
  StartSong();
  AnnounceGraph->NoOutput = true;
  Add(AnnounceQueue, Chain({File("a.wav"), File("b.wav")}));
  RunAnnouncer();
  EXPECT_FALSE(Announce->WaitingForOutput());
  EXPECT_FALSE(Announce->Busy());
  EXPECT_EQ(AnnounceGraph->Rendered().size(), 2u);
  EXPECT_EQ(reports, (std::vector<std::string>{"no sound device", "no sound device"}));
  EXPECT_EQ(MusicGraph->Log, (std::vector<std::string>{"pause", "play"}));
}

// The audio output with fake graphs, run by its own 10 ms timers.
class AudioOutputTest : public ::testing::Test {
 protected:
  TAudioPlayAuto::TGraphFactory Factory() {
    return [this] {
      auto g = std::make_unique<TFakeGraph>();
      Graphs.push_back(g.get());
      return g;
    };
  }
  std::string File(const std::string& name) {
    fs::path p = Dir.Path() / name;
    std::ofstream(p) << "x";
    return p.string();
  }
  cv::test::TTempProgramDir Dir;
  std::vector<TFakeGraph*> Graphs;  // music, announcement
};

TEST_F(AudioOutputTest, AnnouncementWhileASongPlaysPausesAndResumesIt) {
  const long live = TBasePlayAudio::LiveCount();
  {
    TAudioPlayAuto audio(Dir.Path().string(), Factory());
    ASSERT_EQ(Graphs.size(), 2u);
    TFakeGraph& music = *Graphs[0];
    TFakeGraph& announce = *Graphs[1];

    // The players go by themselves: a song handed in plays, on the music player's graph.
    audio.AddSong(MakeAudioChain({File("song.mp3")}));
    ASSERT_TRUE(cv::test::RunUntil([&] { return music.State() == cv::gsPlaying; }, 10000));
    EXPECT_EQ(music.Rendered(), std::vector<std::string>{File("song.mp3")});

    for (const char* f : {"a.wav", "b.wav"}) audio.AddAnnouncement(MakeAudioChain({File(f)}));  // two prompts
    ASSERT_TRUE(cv::test::RunUntil(
        [&] {
          if (announce.State() == cv::gsPlaying) announce.Complete();
          return announce.Rendered().size() == 2 && music.State() == cv::gsPlaying &&
                 !audio.AnnouncePlayer->Busy();
        },
        10000));
    // The song stopped for both prompts at once (not between them) and went on after them.
    EXPECT_EQ(music.Log, (std::vector<std::string>{"active 1", "clear", "render " + File("song.mp3"), "play", "pause",
                                                   "play"}));
    EXPECT_EQ(announce.Rendered(), (std::vector<std::string>{File("a.wav"), File("b.wav")}));

    // Chains still waiting when the output goes are freed with it.
    audio.AddSong(MakeAudioChain({File("c.mp3"), File("d.mp3")}));
    audio.AddAnnouncement(MakeAudioChain({File("c.wav")}));
  }
  EXPECT_EQ(TBasePlayAudio::LiveCount(), live);
}

// Without a sound output a song waits for it and an announcement passes (it is of the moment);
// the output's state is what the players last found, whichever of them tried.
TEST_F(AudioOutputTest, WithoutAnOutputTheSongWaitsAndTheAnnouncementPasses) {
  TAudioPlayAuto audio(Dir.Path().string(), Factory());
  TFakeGraph& music = *Graphs[0];
  TFakeGraph& announce = *Graphs[1];
  for (TfrmPlayAudio* p : {audio.MusicPlayer.get(), audio.AnnouncePlayer.get()}) p->Timer->stop();
  EXPECT_EQ(audio.OutputFault(), "");
  music.NoOutput = announce.NoOutput = true;
  audio.AddAnnouncement(MakeAudioChain({File("a.wav")}));
  audio.AddSong(MakeAudioChain({File("song.mp3")}));
  audio.AnnouncePlayer->TimerTimer();
  EXPECT_EQ(audio.OutputFault(), "no sound device");
  audio.MusicPlayer->TimerTimer();
  EXPECT_TRUE(audio.MusicPlayer->WaitingForOutput()) << "the song is held for the output";
  EXPECT_FALSE(audio.AnnouncePlayer->Busy()) << "the announcement is gone";
  music.NoOutput = announce.NoOutput = false;
  audio.AnnouncePlayer->TimerTimer();
  EXPECT_EQ(announce.Rendered(), std::vector<std::string>{File("a.wav")}) << "not tried again";
  audio.MusicPlayer->RetryOutput();
  audio.MusicPlayer->TimerTimer();
  EXPECT_EQ(audio.OutputFault(), "") << "the music player found it working";
  EXPECT_TRUE(audio.MusicPlayer->Playing());
  EXPECT_EQ(music.Rendered(), (std::vector<std::string>{File("song.mp3"), File("song.mp3")}));
}

}  // namespace
