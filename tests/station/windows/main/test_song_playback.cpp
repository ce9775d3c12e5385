// The song panel over fake graphs with every tick driven by hand: what one tick of the song list
// does in each state of row 1 and the music player, the spoken prompt before a song, no song over
// an announcement, the operator's pause against an announcement's, a sound output that does not
// work, cancelling, clearing, and the volumes with vs.dat.
#include "tests/station/windows/main/playback_fixture.h"

#include <QFontMetrics>
#include <QSlider>
#include <QTest>

#include <stdexcept>

#include "base/log.h"
#include "controls/label_button.h"
#include "controls/status_bar.h"
#include "station/windows/draw/lucky_draw_window.h"
#include "tests/station/windows/common/screen_shots.h"
#include "tests/station/windows/main/main_captions.h"

namespace mwtest {
namespace {

class TSongPanelTest : public TPlaybackTest {
 public:
  // Three songs of three seats, the song list shown.
  void OpenWithThreeSongs() {
    OpenWindow();
    Window->XWSkinTab1TabChangeEvent(Window->XWSkinTab1, 2);
    QApplication::processEvents();
    Request({{"A018", "A"}, {"B102", "B"}, {"C003", "C"}});
  }
  void Press(TLabelButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }
  void PressPause() { Press(Songs().LabelButton4); }
  void CancelRow(int Row) { Click(Grid(), Word(Grid(), cv::sgCancel, Row)); }
  // An announcement of one existing file, taken by the announcement player.
  void AnnouncementStarts() {
    std::ofstream(Sound("a.wav")) << "x";
    Audio->AddAnnouncement(MakeAudioChain({Sound("a.wav")}));
    AnnounceTick();
  }
  std::string PauseCaption() { return Songs().LabelButton4->Caption().toStdString(); }
};

// ---- the log ----

// The tick that drops row 1 says what became of its song, naming the seat, the title and the
// file: played, or skipped and why. A song that cannot be decoded is dropped with one line.
TEST_F(TSongPanelTest, TheTickThatDropsASongSaysWhetherItPlayed) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride guard(log);
  OpenWithThreeSongs();
  Music->FailRender.insert(SongFile("B"));
  const std::string gone = SongFile("C");
  fs::remove(gone);
  StartRow1();
  Music->Complete();
  StartRow1();  // A leaves the list; B cannot be rendered
  StartRow1();  // B leaves the list; C is missing
  Tick();
  EXPECT_TRUE(SongRows().empty());
  const std::vector<std::string> lines{
      "歌曲已播放：机器A018，A，文件" + SongFile("A"),
      "歌曲未能播放：机器B102，B，文件" + SongFile("B") + "，原因：无法解码",
      "歌曲未能播放：机器C003，C，文件" + gone + "，原因：文件不存在",
  };
  for (const std::string& l : lines) EXPECT_EQ(log->Count(cv::logRequests, {l}), 1u) << l;
  EXPECT_EQ(log->Count(cv::logRequests, {"歌曲已播放"}) + log->Count(cv::logRequests, {"歌曲未能播放"}), 3u)
      << "one line each";
}

// ---- one tick in each state ----

struct TTickCase {
  const char* Name;
  std::function<void(TSongPanelTest&)> Before;
  int Ticks;                       // song ticks run after Before
  std::vector<std::string> Rows;   // "name|play state" afterwards
  std::string Handed;              // the song whose chain the ticks handed to the player, "" none
  int MusicState;                  // once the player has had its own tick
};
void PrintTo(const TTickCase& C, std::ostream* Os) { *Os << C.Name; }

class TTickTest : public TSongPanelTest, public ::testing::WithParamInterface<TTickCase> {
 public:
  void Run() {
    const TTickCase& c = GetParam();
    OpenWithThreeSongs();
    if (c.Before) c.Before(*this);
    for (int i = 0; i < c.Ticks; ++i) Tick();
    EXPECT_EQ(SongRows(), c.Rows);
    std::vector<std::vector<std::string>> handed;
    if (!c.Handed.empty()) handed.push_back({SongFile(c.Handed)});
    EXPECT_EQ(SongsHanded(), handed);
    MusicTick();
    EXPECT_EQ(Music->State(), c.MusicState);
    // Rows and song queue entries stay together; the caption counts the rows; the tick is on.
    std::vector<std::string> names;
    for (const std::string& r : c.Rows) names.push_back(r.substr(0, r.find('|')));
    EXPECT_EQ(QueueNames(), names);
    EXPECT_EQ(Caption(2), "歌曲点播(" + std::to_string(names.size()) + ")");
    EXPECT_TRUE(Songs().Timer->Enabled());
  }
};

TEST_P(TTickTest, Tick) { Run(); }

const TTickCase kTickCases[] = {
    {"IdleWithRowsWaiting", nullptr, 1, {"A|1", "B|", "C|"}, "A", cv::gsPlaying},
    {"Playing", [](TSongPanelTest& t) { t.StartRow1(); }, 1, {"A|1", "B|", "C|"}, "", cv::gsPlaying},
    {"PausedByTheOperator",
     [](TSongPanelTest& t) {
       t.StartRow1();
       t.PressPause();
     },
     1, {"A|2", "B|", "C|"}, "", cv::gsPaused},
    // "暂停" while nothing plays holds the list: no song starts.
    {"PausedByTheOperatorWhileIdle", [](TSongPanelTest& t) { t.PressPause(); }, 1, {"A|", "B|", "C|"}, "",
     cv::gsInactive},
    {"PausedByAnAnnouncement",
     [](TSongPanelTest& t) {
       t.StartRow1();
       t.AnnouncementStarts();
     },
     1, {"A|1", "B|", "C|"}, "", cv::gsPaused},
    {"FinishedSongMakesWayForTheNextOnTheSameTick",
     [](TSongPanelTest& t) {
       t.StartRow1();
       t.Music->Complete();
     },
     1, {"B|1", "C|"}, "B", cv::gsPlaying},
    {"CancelledRow1StopsItAndTheNextStarts",
     [](TSongPanelTest& t) {
       t.StartRow1();
       t.CancelRow(1);
       EXPECT_EQ(t.Music->State(), cv::gsInactive);
     },
     1, {"B|1", "C|"}, "B", cv::gsPlaying},
    // Another customer's waiting song is cancelled: the song that plays goes on.
    {"CancelledRow3WhileRow1PlaysOn",
     [](TSongPanelTest& t) {
       t.StartRow1();
       t.CancelRow(3);
       EXPECT_EQ(t.Music->Count("stop"), 0);
     },
     1, {"A|1", "B|"}, "", cv::gsPlaying},
    // Row 1 at "2" whose player was stopped under it is not taken as finished: once the list is
    // allowed to play, its song starts over.
    {"RowLeftPausedWithTheSongStoppedStartsOver",
     [](TSongPanelTest& t) {
       t.StartRow1();
       t.PressPause();
       t.Music->SetActive(false);
       t.PressPause();  // "继续": nothing to resume
       EXPECT_EQ(t.SongRows().front(), "A|2");
     },
     1, {"A|1", "B|", "C|"}, "A", cv::gsPlaying},
    {"ClearStopsTheSongAndEmptiesTheList",
     [](TSongPanelTest& t) {
       t.StartRow1();
       t.Press(t.Songs().LabelButton3);
     },
     1, {}, "", cv::gsInactive},
    // The first tick cannot build row 1's chain; the second drops that row like a song the player
    // skipped and starts the next.
    {"ChainThatFailsToBuild",
     [](TSongPanelTest& t) {
       auto make = t.Songs().MakeSongChain;
       t.Songs().MakeSongChain = [make](const QStringList& Row) -> TAudioChain {
         if (Row.value(cv::sgName) == QLatin1String("A")) throw std::runtime_error("no chain");
         return make(Row);
       };
       t.Tick();
       EXPECT_EQ(t.SongRows().front(), "A|1");
       EXPECT_TRUE(t.Songs().Timer->Enabled());
       EXPECT_TRUE(t.SongsHanded().empty());
     },
     1, {"B|1", "C|"}, "B", cv::gsPlaying},
};

INSTANTIATE_TEST_SUITE_P(SongList, TTickTest, ::testing::ValuesIn(kTickCases),
                         [](const ::testing::TestParamInfo<TTickCase>& I) { return std::string(I.param.Name); });

// ---- around the tick ----

TEST_F(TSongPanelTest, TheTickRunsEverySecondFromTheStart) {
  OpenWithThreeSongs();
  EXPECT_TRUE(Songs().Timer->Enabled());
  EXPECT_EQ(PauseCaption(), "暂停");
  Clock->Advance(999);
  EXPECT_FALSE(Songs().Timer->Poll());
  Clock->Advance(1);
  EXPECT_TRUE(Songs().Timer->Poll());
  EXPECT_EQ(SongRows().front(), "A|1");
  // The next second counts from the end of that tick.
  Clock->Advance(999);
  EXPECT_FALSE(Songs().Timer->Poll());
}

TEST_F(TSongPanelTest, SongsPlayOneAfterTheOtherAndLeaveTheList) {
  OpenWithThreeSongs();
  for (const char* song : {"A", "B", "C"}) {
    StartRow1();
    EXPECT_EQ(Rendered().back(), song);
    Tick();  // still playing: nothing changes
    EXPECT_EQ(Rendered().size(), size_t(song[0] - 'A' + 1));
    Music->Complete();
  }
  Tick();
  EXPECT_TRUE(Grid()->IsEmptyList());
  EXPECT_EQ(Caption(2), "歌曲点播(0)");
  EXPECT_TRUE(QueueNames().empty());
  EXPECT_EQ(Rendered(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(TSongPanelTest, SpokenPromptNamesTheSeatBeforeTheSong) {
  Settings.VoiceEnabled = true;
  Settings.WavFiles[7] = Sound("提示.wav");
  Settings.WavFiles[8] = Sound("号机.wav");
  OpenWindow();
  struct TCase {
    const char* Seat;
    bool Full;
    std::vector<std::string> Characters;
  };
  const TCase cases[] = {
      {"A018", false, {"0", "1", "8"}},
      {"K018X12", false, {"0", "1", "8"}},
      {"A018", true, {"A", "0", "1", "8"}},
      {"PCX", false, {}},
      // Characters, not bytes of a code page: one file per Chinese character.
      {"吧台2", true, {"吧", "台", "2"}},
  };
  for (const TCase& c : cases) {
    Settings.SpeakFullSeatName = c.Full;
    Request({{c.Seat, "song"}});
    Tick();
    std::vector<std::string> want{Sound("提示.wav")};
    for (const std::string& ch : c.Characters) want.push_back(Sound(ch + ".wav"));
    want.push_back(Sound("号机.wav"));
    want.push_back(SongFile("song"));
    EXPECT_EQ(SongsHanded(), std::vector<std::vector<std::string>>{want}) << c.Seat << " full " << c.Full;
    Press(Songs().LabelButton3);  // clear for the next case
    EXPECT_TRUE(SongsHanded().empty()) << "a handed chain goes with the cleared list";
  }
}

TEST_F(TSongPanelTest, WithoutVoicePromptsTheChainIsTheSongAlone) {
  Settings.WavFiles[7] = Sound("提示.wav");
  OpenWithThreeSongs();
  Tick();
  EXPECT_EQ(SongsHanded(), std::vector<std::vector<std::string>>{{SongFile("A")}});
}

// "暂停" while an announcement has paused the song: the song is not started over the
// announcement, stays paused after it, and "继续" resumes it.
TEST_F(TSongPanelTest, OperatorsPauseDuringAnAnnouncementHoldsAfterIt) {
  OpenWithThreeSongs();
  StartRow1();
  AnnouncementStarts();
  ASSERT_EQ(Music->State(), cv::gsPaused);
  PressPause();
  EXPECT_EQ(PauseCaption(), "继续");
  EXPECT_EQ(Music->State(), cv::gsPaused) << "not started over the announcement";
  EXPECT_EQ(SongRows().front(), "A|2");
  Announce->Complete();
  AnnounceTick();  // the announcement is over
  EXPECT_EQ(Music->State(), cv::gsPaused);
  EXPECT_EQ(Music->Count("play"), 1);
  Tick();
  EXPECT_EQ(SongRows().front(), "A|2");
  PressPause();
  EXPECT_EQ(PauseCaption(), "暂停");
  EXPECT_EQ(Music->State(), cv::gsPlaying);
  EXPECT_EQ(SongRows().front(), "A|1");
}

// "继续" while an announcement speaks plays the song again at once.
TEST_F(TSongPanelTest, ContinueDuringAnAnnouncementResumesAtOnce) {
  OpenWithThreeSongs();
  StartRow1();
  PressPause();
  AnnouncementStarts();
  PressPause();
  EXPECT_EQ(PauseCaption(), "暂停");
  EXPECT_EQ(SongRows().front(), "A|1");
  EXPECT_EQ(Music->State(), cv::gsPlaying);
  Announce->Complete();
  AnnounceTick();
  EXPECT_EQ(Music->State(), cv::gsPlaying);
  EXPECT_EQ(Music->Count("play"), 2) << "played once more, by the operator";
}

// A one-file announcement while no song plays (a recording, a timed notice): the next song waits
// for its end instead of playing over it.
TEST_F(TSongPanelTest, NoSongStartsOverAnAnnouncement) {
  OpenWithThreeSongs();
  AnnouncementStarts();
  ASSERT_EQ(Announce->State(), cv::gsPlaying);
  Tick();
  MusicTick();
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"A|", "B|", "C|"}));
  EXPECT_TRUE(Music->Rendered().empty());
  // One still waiting to be taken holds the songs back as well.
  Announce->Complete();
  Audio->AddAnnouncement(MakeAudioChain({Sound("a.wav")}));
  Tick();
  EXPECT_EQ(SongRows().front(), "A|");
  AnnounceTick();
  Announce->Complete();
  AnnounceTick();  // nothing left
  Tick();
  EXPECT_EQ(SongRows().front(), "A|1");
  MusicTick();
  EXPECT_EQ(Music->State(), cv::gsPlaying);
  EXPECT_EQ(Rendered(), std::vector<std::string>{"A"});
}

// Without a working sound output no song is lost: row 1 stays in the list, not marked playing,
// the status bar says why while it lasts, a box says it once, the log has it; the tick asks for
// another try at once, then at gaps that double (never once a second for good), and the song
// plays as soon as a try finds the output working again.
TEST_F(TSongPanelTest, WithoutASoundOutputTheSongWaitsInTheList) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride logGuard(log);
  OpenWithThreeSongs();
  const QString before = Window->XWStatusBar1->Text();
  Music->NoOutput = true;
  StartRow1();
  std::vector<int> triedAt;  // the seconds whose tick asked for a try
  for (int second = 1; second <= 20; ++second) {
    Clock->Advance(1000);
    const size_t tries = Music->Rendered().size();
    Tick();
    EXPECT_EQ(SongRows(), (std::vector<std::string>{"A|", "B|", "C|"}));
    EXPECT_EQ(QueueNames(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Caption(2), "歌曲点播(3)");
    MusicTick();  // the try the tick asked for, if it did
    if (Music->Rendered().size() > tries) triedAt.push_back(second);
  }
  // Each gap runs from the tick that found the try failed: 2 s, then 4, then 8.
  EXPECT_EQ(triedAt, (std::vector<int>{1, 4, 9, 18}));
  EXPECT_TRUE(Window->XWStatusBar1->Text().contains(QString::fromUtf8(TSongPlayback::kNoOutputStatus)));
  // The words fit beside the version and the start time; the picture is left for a person.
  {
    const TXWStatusBar* bar = Window->XWStatusBar1;
    const QFontMetrics fm(bar->font());
    std::vector<int> widths;
    for (int i = 0; i < bar->Count(); ++i) widths.push_back(fm.horizontalAdvance(bar->PanelText(i)));
    const cv::TStatusLayout layout = cv::StatusBarLayout(widths, bar->LeftPixel(), bar->SpacePixel());
    EXPECT_LE(layout.TextX.back() + widths.back(), bar->width()) << "cut at the right";
    for (const QChar c : QString::fromUtf8(TSongPlayback::kNoOutputStatus))
      EXPECT_TRUE(fm.inFontUcs4(c.unicode())) << "no glyph for U+" << std::hex << int(c.unicode());
    cvtest::SaveScreen(*Window, QStringLiteral("main_window_no_sound_output"),
                       cvtest::StationCheck(With(SongPanelCaptions(QStringLiteral("暂停")),
                                                 {"歌曲点播(3)", QString::fromUtf8(TSongPlayback::kNoOutputStatus)})));
  }
  ASSERT_EQ(Boxes.size(), 1u) << "told once";
  EXPECT_NE(Boxes[0].Text.find("声音输出不可用：no sound device"), std::string::npos) << Boxes[0].Text;
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONWARNING);
  EXPECT_TRUE(log->Contains(cv::logRequests, "声音输出不可用：no sound device"));

  // The output is back: the song plays from the next try on and is shown playing.
  Music->NoOutput = false;
  Clock->Advance(TSongPlayback::kLongestRetryGapMs);
  Tick();
  MusicTick();
  EXPECT_EQ(Music->State(), cv::gsPlaying);
  Tick();
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"A|1", "B|", "C|"}));
  EXPECT_EQ(Window->XWStatusBar1->Text(), before);
  EXPECT_TRUE(log->Contains(cv::logRequests, "声音输出已恢复"));
  Music->Complete();
  Tick();
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"B|1", "C|"}));
  EXPECT_EQ(Boxes.size(), 1u);
}

// A song the operator paused whose output is lost is held back like any other: after 继续 and
// the output's return it plays again once, and then the next song comes.
TEST_F(TSongPanelTest, APausedSongWhoseOutputIsLostPlaysOnceMore) {
  OpenWithThreeSongs();
  StartRow1();
  PressPause();
  ASSERT_EQ(SongRows().front(), "A|2");
  Music->LoseDevice();  // the output fails while the operator's pause holds the song
  PressPause();         // continue
  Tick();               // asks for another try
  MusicTick();          // A plays again from its start
  ASSERT_EQ(Music->State(), cv::gsPlaying);
  Tick();
  EXPECT_EQ(SongRows().front(), "A|1");
  Music->Complete();
  Tick();
  MusicTick();
  EXPECT_EQ(SongRows().front(), "B|1");
  EXPECT_EQ(Rendered(), (std::vector<std::string>{"A", "A", "B"}));
}

// A held-back song that plays and ends before the next tick could mark it leaves the list.
TEST_F(TSongPanelTest, AHeldBackSongThatEndsBeforeTheNextTickIsNotPlayedAgain) {
  OpenWithThreeSongs();
  Music->NoOutput = true;
  StartRow1();
  Tick();
  Music->NoOutput = false;
  Tick();       // retry asked
  MusicTick();  // A plays
  Music->Complete();  // ends before the next second
  Tick();
  MusicTick();
  EXPECT_EQ(Rendered(), (std::vector<std::string>{"A", "A", "B"}));
}

// The outage box waits for the operator with the song tick running: the output that comes back
// meanwhile is tried and the song plays.
TEST_F(TSongPanelTest, TheOutputIsTriedAgainWhileItsBoxWaits) {
  OpenWithThreeSongs();
  Music->NoOutput = true;
  bool enabled = true;
  size_t rendered = 0;
  Answer = [&](const TBox& Box) {
    // The output comes back while the box waits for the operator; seconds go by.
    Music->NoOutput = false;
    for (int i = 0; i < 5; ++i) {
      Clock->Advance(1000);
      Songs().Timer->Poll();
      MusicTick();
    }
    enabled = Songs().Timer->Enabled();
    rendered = Music->Rendered().size();
    return cv::DefaultButtonOf(Box.Flags);
  };
  StartRow1();  // the first try fails
  Tick();       // the box
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_TRUE(enabled) << "the song tick is off while the box is up";
  EXPECT_GT(rendered, 1u) << "no try while the box is up";
}

// A sound server that keeps each try of the output waiting: the song tick goes on meanwhile, starts
// no second try on top of the first, and shows the song as waiting (not playing) until the output
// has taken it.
TEST_F(TSongPanelTest, ATryOfTheOutputThatWaitsIsWaitedForByTheTick) {
  OpenWithThreeSongs();
  Music->Deferred = true;
  StartRow1();  // handed to the player, which gives it to its graph
  Music->AnswerNoOutput("Failed to connect: Timeout");
  Tick();       // the outage: row 1 waits, another try is asked for
  MusicTick();  // that try waits on the server
  for (int i = 0; i < 5; ++i) {
    Tick();
    MusicTick();
    EXPECT_EQ(SongRows(), (std::vector<std::string>{"A|", "B|", "C|"})) << "not playing while the try waits";
  }
  EXPECT_EQ(Rendered(), (std::vector<std::string>{"A", "A"})) << "one try at a time";
  EXPECT_TRUE(Window->XWStatusBar1->Text().contains(QString::fromUtf8(TSongPlayback::kNoOutputStatus)));
  Music->AnswerStarted();  // the output takes it at last
  Tick();
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"A|1", "B|", "C|"}));
  EXPECT_FALSE(Window->XWStatusBar1->Text().contains(QString::fromUtf8(TSongPlayback::kNoOutputNoSongStatus)));
  Music->Complete();
  Tick();
  MusicTick();
  Music->AnswerStarted();
  EXPECT_EQ(Rendered(), (std::vector<std::string>{"A", "A", "B"}));
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"B|1", "C|"}));
}

// One outage is one log line at its start and one at its end, however its cause reads on the
// way: lost in the middle of a song, then refused, then timed out.
TEST_F(TSongPanelTest, OneOutageLogsOneLineAtEachEnd) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride logGuard(log);
  OpenWithThreeSongs();
  Music->Deferred = true;
  StartRow1();
  Music->AnswerStarted();
  Tick();
  ASSERT_EQ(SongRows().front(), "A|1");
  Music->LoseDevice("Connection terminated");
  // A tick finds the song held back, and the one after the longest gap asks for the try.
  auto retry = [&] {
    Tick();
    Clock->Advance(TSongPlayback::kLongestRetryGapMs);
    Tick();
    MusicTick();
  };
  for (const char* why : {"Connection refused", "Timeout", "Connection refused"}) {
    retry();
    Music->AnswerNoOutput(why);
  }
  retry();
  Music->AnswerStarted();
  Tick();
  EXPECT_EQ(SongRows().front(), "A|1");
  int lost = 0, back = 0;
  for (const std::string& l : log->Lines(cv::logRequests)) {
    lost += l.find("声音输出不可用") != std::string::npos ? 1 : 0;
    back += l.find("声音输出已恢复") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(Boxes.size(), 1u);
}

// A song that plays while its output stands still (a sound server that stopped taking sound) gets
// one line after a minute, naming it; nothing times it out: it stays in the list, playing. Once
// the output has moved again and stands still anew, another line. A song an announcement pauses
// is not standing still.
TEST_F(TSongPanelTest, ASongWhoseOutputStandsStillGetsOneLineAndPlaysOn) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride logGuard(log);
  OpenWithThreeSongs();
  StartRow1();
  auto seconds = [&](int N) {
    for (int i = 0; i < N; ++i) {
      Clock->Advance(1000);
      Tick();
    }
  };
  auto lines = [&] { return log->Count(cv::logRequests, {"秒没有进展"}); };
  seconds(59);
  EXPECT_EQ(lines(), 0u);
  seconds(2);
  ASSERT_EQ(lines(), 1u);
  EXPECT_TRUE(log->Contains(cv::logRequests, "声音输出60秒没有进展，歌曲仍在播放：机器A018，A，文件" + SongFile("A")));
  seconds(120);
  EXPECT_EQ(lines(), 1u) << "one line for one standstill";
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"A|1", "B|", "C|"}));
  EXPECT_EQ(Music->State(), cv::gsPlaying);
  EXPECT_EQ(Rendered(), std::vector<std::string>{"A"});

  Music->Progress += 10;  // it moves again
  seconds(30);
  EXPECT_EQ(lines(), 1u);
  seconds(31);
  EXPECT_EQ(lines(), 2u) << "a new standstill";

  Music->Progress += 10;
  seconds(1);
  AnnouncementStarts();  // pauses the song
  ASSERT_EQ(Music->State(), cv::gsPaused);
  seconds(120);
  EXPECT_EQ(lines(), 2u) << "a paused song does not move";
}

// The status bar says what is true: once no song waits (the list cleared, the last song
// cancelled) it no longer says that songs wait for the output; a song requested again does.
TEST_F(TSongPanelTest, TheOutageStatusSaysWhetherSongsWait) {
  OpenWithThreeSongs();
  Music->NoOutput = true;
  StartRow1();
  Tick();
  const QString waiting = QString::fromUtf8(TSongPlayback::kNoOutputStatus);
  const QString away = QString::fromUtf8(TSongPlayback::kNoOutputNoSongStatus);
  ASSERT_TRUE(Window->XWStatusBar1->Text().contains(waiting));
  Press(Songs().LabelButton3);  // "清空"
  EXPECT_FALSE(Window->XWStatusBar1->Text().contains(waiting)) << Window->XWStatusBar1->Text().toStdString();
  EXPECT_TRUE(Window->XWStatusBar1->Text().contains(away)) << "the output is still away";
  Tick();
  EXPECT_FALSE(Window->XWStatusBar1->Text().contains(waiting));
  Request({{"D004", "D"}});
  Tick();
  EXPECT_TRUE(Window->XWStatusBar1->Text().contains(waiting));
  CancelRow(1);
  EXPECT_FALSE(Window->XWStatusBar1->Text().contains(waiting));
  cvtest::SaveScreen(*Window, QStringLiteral("main_window_no_sound_output_no_song"),
                     cvtest::StationCheck(With(SongPanelCaptions(QStringLiteral("暂停")),
                                               {QString::fromUtf8(TSongPlayback::kNoOutputNoSongStatus)})));
}

TEST_F(TSongPanelTest, TwoCancelsWithin800MsCancelOneSong) {
  OpenWithThreeSongs();
  StartRow1();
  CancelRow(2);
  Clock->Advance(500);
  CancelRow(2);
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"A|1", "C|"}));
  Clock->Advance(400);
  CancelRow(2);
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"A|1"}));
  EXPECT_EQ(QueueNames(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(Music->State(), cv::gsPlaying);
}

TEST_F(TSongPanelTest, ClearKeepsThePauseFlag) {
  OpenWithThreeSongs();
  PressPause();
  Press(Songs().LabelButton3);
  EXPECT_EQ(Songs().PauseFlag(), 1);
  EXPECT_EQ(PauseCaption(), "继续");
  Request({{"D004", "D"}});
  Tick();
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"D|"}));
}

// ---- volumes ----

class TVolumeTest : public TSongPanelTest {
 protected:
  void WriteVs(const std::string& Bytes) { std::ofstream(ProgramDir() / "vs.dat", std::ios::binary) << Bytes; }
  std::string ReadVs() {
    std::ifstream f(ProgramDir() / "vs.dat", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  QSlider* SongVolume() { return Songs().EdClockVol; }
  QSlider* CallVolume() { return Songs().TrackBar1; }
};

TEST_F(TVolumeTest, StartUpTakesTheFileWithoutRewritingIt) {
  WriteVs("70");
  OpenWindow();
  EXPECT_EQ(SongVolume()->value(), 70);
  EXPECT_EQ(CallVolume()->value(), 100);
  EXPECT_EQ(Music->Volume(), 7000);
  EXPECT_EQ(Announce->Volume(), 10000);
  EXPECT_EQ(ReadVs(), "70");
  CallVolume()->setFocus();
  QTest::keyClick(CallVolume(), Qt::Key_Home);  // to 0
  for (int i = 0; i < 40; ++i) QTest::keyClick(CallVolume(), Qt::Key_Right);
  EXPECT_EQ(CallVolume()->value(), 40);
  EXPECT_EQ(Announce->Volume(), 4000);
  EXPECT_EQ(ReadVs(), "70\r\n40\r\n");
  EXPECT_TRUE(Boxes.empty());
}

// The lucky draw silences the station and brings it back through the same two controls: the
// players and vs.dat follow as if the operator had moved them.
TEST_F(TVolumeTest, TheLuckyDrawTurnsTheSameControls) {
  WriteVs("70\r\n85\r\n");
  OpenWindow();
  const TLuckDrawVolumes v = TLuckDrawVolumes::OfMainWindow(Window.get());
  EXPECT_EQ(v.SongVolume(), 70);
  EXPECT_EQ(v.AnnounceVolume(), 85);
  v.SetSongVolume(0);
  v.SetAnnounceVolume(0);
  EXPECT_EQ(Music->Volume(), 0);
  EXPECT_EQ(Announce->Volume(), 0);
  EXPECT_EQ(ReadVs(), "0\r\n0\r\n");
  v.SetSongVolume(70);
  v.SetAnnounceVolume(85);
  EXPECT_EQ(Music->Volume(), 7000);
  EXPECT_EQ(Announce->Volume(), 8500);
  EXPECT_EQ(ReadVs(), "70\r\n85\r\n");
}

TEST_F(TVolumeTest, AMissingFileGivesTheDefaultsAndIsMadeByTheFirstChange) {
  OpenWindow();
  EXPECT_EQ(SongVolume()->value(), 50);
  EXPECT_EQ(Music->Volume(), 5000);
  EXPECT_FALSE(fs::exists(ProgramDir() / "vs.dat"));
  SongVolume()->setFocus();
  QTest::keyClick(SongVolume(), Qt::Key_Right);
  EXPECT_EQ(ReadVs(), "51\r\n\r\n");
}

TEST_F(TVolumeTest, ExtraLinesSurviveAndADragIsSavedWhenLetGo) {
  WriteVs("30\r\n60\r\nkeep me\r\n\xB2\xE2\xCA\xD4\r\n");  // a GB18030 line stays as it was
  OpenWindow();
  SongVolume()->setSliderDown(true);
  for (int v : {31, 40, 55}) SongVolume()->setValue(v);
  EXPECT_EQ(Music->Volume(), 5500) << "the player follows the drag";
  EXPECT_EQ(ReadVs(), "30\r\n60\r\nkeep me\r\n\xB2\xE2\xCA\xD4\r\n");
  SongVolume()->setSliderDown(false);  // let go
  EXPECT_EQ(ReadVs(), "55\r\n60\r\nkeep me\r\n\xB2\xE2\xCA\xD4\r\n");
}

TEST_F(TVolumeTest, AFileThatCannotBeWrittenIsReportedOncePerChange) {
  // A link into a folder that does not exist: read as a missing file, never written.
  fs::create_symlink(ProgramDir() / "missing" / "vs.dat", ProgramDir() / "vs.dat");
  OpenWindow();
  EXPECT_TRUE(Boxes.empty());
  SongVolume()->setSliderDown(true);
  for (int v = 10; v <= 30; ++v) SongVolume()->setValue(v);
  SongVolume()->setSliderDown(false);
  ASSERT_EQ(Boxes.size(), 1u) << "one box for one drag";
  EXPECT_NE(Boxes[0].Text.find("vs.dat"), std::string::npos) << Boxes[0].Text;
  EXPECT_EQ(Music->Volume(), 3000) << "the running volume changed all the same";
  CallVolume()->setFocus();
  QTest::keyClick(CallVolume(), Qt::Key_Left);
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Announce->Volume(), 9900);
}

}  // namespace
}  // namespace mwtest
