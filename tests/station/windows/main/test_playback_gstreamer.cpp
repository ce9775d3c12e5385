// The whole road of a requested song on real GStreamer players into a clocked fakesink: a seat
// requests two songs over loopback, the main window plays the first, then the second, and a
// staff call pauses the second song and lets it go on from where it stopped. And a sound output
// whose sink cannot open: the song stays in the list.
#include "tests/station/windows/main/main_window_fixture.h"

#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <filesystem>

#include "base/log.h"
#include "controls/label_button.h"
#include "controls/status_bar.h"
#include "station/audio/audio_output.h"
#include "station/windows/common/clock_timer.h"
#include "station/windows/main/request_rows.h"
#include "station/windows/main/song_playback.h"
#include "station/windows/main/staff_calls.h"
#include "tests/station/audio/audio_test_util.h"

namespace mwtest {
namespace {

namespace fs = std::filesystem;

class TGstPlaybackTest : public TMainWindowTest {
 protected:
  cv::TFilterGraph& Graph(TfrmPlayAudio* Player) { return dynamic_cast<cv::TFilterGraph&>(*Player->FilterGraph); }
  std::string Row1() {
    const TListGrid* g = Window->GrdSong;
    return g->Cells(cv::sgName, 1).toStdString() + "|" + g->Cells(cv::sgState, 1).toStdString();
  }
};

TEST_F(TGstPlaybackTest, RequestedSongsPlayInTurnAndAStaffCallPausesTheSecond) {
  const fs::path songs = ProgramDir() / "歌曲";
  const fs::path sounds = ProgramDir() / "其它播音";
  fs::create_directories(songs);
  fs::create_directories(sounds);
  cv::test::WriteWav(songs / "first.wav", 500, 330);
  cv::test::WriteWav(songs / "second.wav", 1500, 440);
  for (const char* f : {"请网管到.wav", "1.wav", "2.wav", "号机.wav"}) cv::test::WriteWav(sounds / f, 120, 600);
  Exec("INSERT INTO T4(F1, F2, F3) VALUES('first', '歌曲', '" + (songs / "first.wav").string() + "'), ('second', '歌曲', '" +
       (songs / "second.wav").string() + "');");
  AudioSink = "fakesink sync=true";
  Open();
  ASSERT_NE(StnAudio, nullptr);
  // The song tick follows the fake clock: it moves on 20 ms at each look, so the tick comes
  // round every fifty looks.
  auto step = [&] {
    Clock->Advance(20);
    Window->SongPlayback->Timer->Poll();
  };
  cv::TFilterGraph& music = Graph(StnAudio->MusicPlayer.get());
  cv::TFilterGraph& announce = Graph(StnAudio->AnnouncePlayer.get());

  // Each song as row 1 is given to the player, in order (recorded as it happens, so a busy
  // machine cannot make the test miss a short song).
  std::vector<std::string> started;
  QObject::connect(Window->GrdSong->model(), &QAbstractItemModel::dataChanged, [&] {
    if (Window->GrdSong->Cells(cv::sgState, 1) == QLatin1String("1") && (started.empty() || started.back() != Row1()))
      started.push_back(Row1());
  });

  auto seat = Seat("A018");
  for (const char* song : {"first", "second"}) {
    const std::string text = "\r\n[[Inf]]\r\nsCom=A018\r\nsName=" + std::string(song) + "\r\nsFile=" +
                             (songs / (std::string(song) + ".wav")).string() + "\r\nsType=流行\r\n";
    ASSERT_TRUE(seat->Send(cmdRequestSong, text));
  }

  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        step();
        return Row1() == "second|1" && music.State() == cv::gsPlaying && music.PositionMs() > 300;
      },
      10000))
      << Row1();
  EXPECT_EQ(started, (std::vector<std::string>{"first|1", "second|1"}));
  EXPECT_EQ(Caption(2), "歌曲点播(1)");

  // A staff call while the second song plays.
  Window->StaffCalls->Edit1->setText(QStringLiteral("12"));
  QTest::mouseClick(Window->StaffCalls->LabelButton1, Qt::LeftButton);
  int64_t pausedAt = -1;
  bool announced = false;
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        step();
        if (pausedAt < 0 && music.State() == cv::gsPaused) pausedAt = music.PositionMs();
        announced = announced || announce.State() == cv::gsPlaying;
        return pausedAt >= 0 && announced && music.State() == cv::gsPlaying && !StnAudio->AnnouncePlayer->Busy();
      },
      10000));
  const int64_t resumedFrom = music.PositionMs();
  std::printf("second song paused at %lld ms, going on from %lld ms\n", static_cast<long long>(pausedAt),
              static_cast<long long>(resumedFrom));
  EXPECT_GE(pausedAt, 300);
  EXPECT_GE(resumedFrom, pausedAt - 30) << "the song goes on rather than starting over";
  EXPECT_EQ(Row1(), "second|1");

  // It plays to its end and leaves the list.
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        step();
        return Window->GrdSong->IsEmptyList();
      },
      10000));
  EXPECT_EQ(Caption(2), "歌曲点播(0)");
  std::lock_guard lock(*SongQueue);
  EXPECT_EQ(SongQueue->Count(), 0);
}

// A station whose sound output cannot open (here a pulse sink pointed at a sound server that
// does not exist): a requested song is not played into nothing and dropped. It stays in the list,
// not marked playing; the status bar and the log say why, a box says it once.
TEST_F(TGstPlaybackTest, ASongWaitsInTheListWhileTheSinkCannotOpen) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride logGuard(log);
  const fs::path songs = ProgramDir() / "歌曲";
  fs::create_directories(songs);
  const std::string song = (songs / "first.wav").string();
  cv::test::WriteWav(song, 500, 330);
  AudioSink = "pulsesink server=/nonexistent";
  Open();
  ASSERT_NE(StnAudio, nullptr);
  {
    std::lock_guard lock(*RequestTexts);
    RequestTexts->Add("\r\n[[Inf]]\r\nsCom=A018\r\nsName=first\r\nsFile=" + song +
                      "\r\nsType=流行\r\nCmd=10203\r\ndtNow=2026-12-14 09:30:00:000\r\n");
  }
  Window->WMRequestArrived();
  ASSERT_EQ(Row1(), "first|");
  auto step = [&] {
    Clock->Advance(20);
    Window->SongPlayback->Timer->Poll();
  };
  const QString outage = QStringLiteral("声音输出不可用");
  // Ten seconds of the song tick (on the fake clock) and of the players' own timers.
  int ticks = 0;
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        step();
        return ++ticks >= 500 && Window->XWStatusBar1->Text().contains(outage);
      },
      60000))
      << Window->XWStatusBar1->Text().toStdString();
  EXPECT_EQ(Row1(), "first|") << "in the list, not playing";
  // The player retries the output between ticks; the song is never shown as playing meanwhile.
  int retries = 0;
  bool waited = true;
  std::string shown;
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        step();
        const bool waiting = Window->Context().Audio->MusicPlayer->WaitingForOutput();
        if (waited && !waiting) ++retries;
        waited = waiting;
        if (Row1() != "first|") shown = Row1();
        return !shown.empty() || retries >= 5;
      },
      60000));
  EXPECT_EQ(shown, "") << "shown while the output was retried";
  EXPECT_EQ(Caption(2), "歌曲点播(1)");
  {
    std::lock_guard lock(*SongQueue);
    EXPECT_EQ(SongQueue->Count(), 1);
  }
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("声音输出不可用"), std::string::npos) << Boxes[0].Text;
  EXPECT_TRUE(log->Contains(cv::logRequests, "声音输出不可用")) << "the log says so";
}

}  // namespace
}  // namespace mwtest
