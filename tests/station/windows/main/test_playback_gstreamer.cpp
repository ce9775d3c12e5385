// The whole road of a requested song on real GStreamer players into a clocked fakesink: a seat
// requests two songs over loopback, the main window plays the first, then the second, and a
// staff call pauses the second song and lets it go on from where it stopped. And a sound output
// that does not work: a sink that cannot open (the song stays in the list), a sound server that
// accepts the connection and never answers (the window works on and the station stops at once),
// and an outage that ends (the songs play once each, in order, with one log line at each end).
// And a file the output refuses, which is dropped while the song after it plays, and an output
// that is slow to take each song, which plays them all.
#include "tests/station/windows/main/main_window_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/log.h"
#include "controls/label_button.h"
#include "controls/status_bar.h"
#include "station/audio/audio_output.h"
#include "station/audio/output_worker.h"
#include "station/windows/common/clock_timer.h"
#include "station/windows/main/request_rows.h"
#include "station/windows/main/song_playback.h"
#include "station/windows/main/staff_calls.h"
#include "tests/station/audio/audio_test_util.h"
#include "tests/station/audio/gst_test_sinks.h"
#include "tests/station/audio/silent_sound_server.h"

namespace mwtest {
namespace {

namespace fs = std::filesystem;

class TGstPlaybackTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    TMainWindowTest::TearDown();
    OwnAudio.reset();  // a test's own sound output goes after the window that plays on it
  }
  cv::TFilterGraph& Graph(TfrmPlayAudio* Player) { return dynamic_cast<cv::TFilterGraph&>(*Player->FilterGraph); }
  std::string Row1() {
    const TListGrid* g = Window->GrdSong;
    return g->Cells(cv::sgName, 1).toStdString() + "|" + g->Cells(cv::sgState, 1).toStdString();
  }
  // Songs of the library (T4), each a short tone in the program folder.
  fs::path LibrarySongs(const std::vector<std::string>& Names, int Ms = 300) {
    const fs::path songs = ProgramDir() / "歌曲";
    fs::create_directories(songs);
    for (const std::string& n : Names) {
      cv::test::WriteWav(songs / (n + ".wav"), Ms, 330);
      Exec("INSERT INTO T4(F1, F2, F3) VALUES('" + n + "', '歌曲', '" + (songs / (n + ".wav")).string() + "');");
    }
    return songs;
  }
  static bool RequestSong(svctest::TSeatSocket& Seat, const std::string& SeatName, const fs::path& Songs,
                          const std::string& Name) {
    return Seat.Send(cmdRequestSong, "\r\n[[Inf]]\r\nsCom=" + SeatName + "\r\nsName=" + Name + "\r\nsFile=" +
                                         (Songs / (Name + ".wav")).string() + "\r\nsType=流行\r\n");
  }
  // The song tick follows the fake clock, which moves on as much as real time has since the last
  // look: the station's other clocks (a seat's idle time) keep their real pace.
  void Step() {
    if (!Real.isValid()) Real.start();
    const qint64 now = Real.elapsed();
    if (now > Stepped) Clock->Advance(static_cast<uint32_t>(now - Stepped));
    Stepped = now;
    Window->SongPlayback->Timer->Poll();
  }
  // Steps for Ms of real time.
  void StepFor(qint64 Ms) {
    if (!Real.isValid()) Real.start();
    const qint64 until = Real.elapsed() + Ms;
    cv::test::RunUntil(
        [&] {
          Step();
          return Real.elapsed() >= until;
        },
        static_cast<int>(Ms) + 30000);
  }
  // Reads what has arrived for Seat, whole messages only.
  static std::vector<svctest::TMessage> Arrived(svctest::TSeatSocket& Seat) {
    std::vector<svctest::TMessage> r;
    while (!Seat.Quiet(0)) {
      auto m = Seat.Receive();
      if (!m) break;
      r.push_back(std::move(*m));
    }
    return r;
  }
  // Steps until the song list is empty, for up to Ms; whether it became empty.
  bool StepUntilTheListIsEmpty(int Ms) {
    return cv::test::RunUntil(
        [&] {
          Step();
          return Window->GrdSong->IsEmptyList();
        },
        Ms);
  }
  // The sound server goes (a try it holds ends at once) and a working output takes its place
  // (Sink is what the test's graphs are made with); true once the song list has played out (the
  // next try may come up to half a minute after the last).
  bool PlayOutOnAWorkingOutput(cv::test::TSilentSoundServer& Server, std::string& Sink) {
    Server.Close();
    Sink = "fakesink sync=true";
    return StepUntilTheListIsEmpty(60000);
  }
  std::string Status() const { return Window->XWStatusBar1->Text().toStdString(); }
  // The log's lines of the songs and the output, for a failure's message.
  static std::string SongLines(cv::TMemoryLogWriter& Log) {
    std::string text;
    for (const std::string& l : Log.Lines(cv::logRequests))
      if (l.find("歌曲") != std::string::npos || l.find("声音输出") != std::string::npos) text += "\n  " + l;
    return text;
  }
  // Requests of seats for songs of Folder (each <song>.wav there), taken in by the window.
  void RequestSongs(const fs::path& Folder, const std::vector<std::pair<std::string, std::string>>& SeatAndSong) {
    {
      std::lock_guard lock(*RequestTexts);
      for (const auto& [seat, song] : SeatAndSong)
        RequestTexts->Add("\r\n[[Inf]]\r\nsCom=" + seat + "\r\nsName=" + song + "\r\nsFile=" +
                          (Folder / (song + ".wav")).string() +
                          "\r\nsType=流行\r\nCmd=10203\r\ndtNow=2026-12-14 09:30:00:000\r\n");
    }
    Window->WMRequestArrived();
  }
  int SongRowCount() const {
    int n = 0;
    for (int r = 1; r < Window->GrdSong->RowCount(); ++r) n += Window->GrdSong->Occupied(r) ? 1 : 0;
    return n;
  }

  std::unique_ptr<TAudioPlayAuto> OwnAudio;
  QElapsedTimer Real;
  qint64 Stepped = 0;
};

// The longest time between two ticks of a 20 ms timer of the calling thread (the window's),
// from its start.
class TThreadPace {
 public:
  TThreadPace() {
    Clock_.start();
    QObject::connect(&Timer_, &QTimer::timeout, [this] {
      Longest_ = std::max(Longest_, Clock_.elapsed() - Last_);
      Last_ = Clock_.elapsed();
    });
    Timer_.start(20);
  }
  qint64 LongestMs() const { return std::max(Longest_, Clock_.elapsed() - Last_); }

 private:
  QElapsedTimer Clock_;
  QTimer Timer_;
  qint64 Last_ = 0, Longest_ = 0;
};

// A graph whose sound output can come back: it plays on a real GStreamer graph made for the sink
// that *Sink names whenever it is activated anew, so a test changes the sink while the output is
// away (the player makes its graph inactive after each failed try) and the next try finds the
// output working. Played gets the file of each load that the output took. PrerollBound is the
// first bound of the sound server's graphs (a pulse sink); a working output gets the usual one, so
// that a loaded machine's slow start of a graph is not taken for another outage.
class TComingBackGraph final : public cv::IFilterGraph {
 public:
  TComingBackGraph(const std::string& Sink, std::vector<std::string>& Played,
                   std::chrono::milliseconds PrerollBound = cv::TFilterGraph::kPrerollBound)
      : Sink_(Sink), Played_(Played), PrerollBound_(PrerollBound) {}
  bool Active() const override { return Inner_ && Inner_->Active(); }
  void SetActive(bool V) override {
    if (V && !Active() && (!Inner_ || InnerSink_ != Sink_)) {
      Inner_ = std::make_unique<cv::TFilterGraph>(
          Sink_, Sink_.rfind("pulsesink", 0) == 0 ? PrerollBound_ : cv::TFilterGraph::kPrerollBound);
      InnerSink_ = Sink_;
      Inner_->SetVolume(Volume_);
      Inner_->OnDSEvent = [this](int Code, intptr_t A, intptr_t B) {
        FDeviceFault = Inner_->DeviceFault();
        if (Code == cv::EC_STARTED && !Loaded_.empty()) Played_.push_back(std::exchange(Loaded_, std::string()));
        if (OnDSEvent) OnDSEvent(Code, A, B);
      };
    }
    if (Inner_) Inner_->SetActive(V);
  }
  int State() const override { return Inner_ ? Inner_->State() : cv::gsInactive; }
  void ClearGraph() override {
    if (Inner_) Inner_->ClearGraph();
  }
  void RenderFile(const std::string& F) override {
    if (!Inner_) throw cv::EFilterGraph("the filter graph is not active");
    Loaded_ = fs::path(F).filename().string();
    Inner_->RenderFile(F);
  }
  void Play() override {
    if (!Inner_) throw cv::EFilterGraph("the filter graph is not active");
    Inner_->Play();
  }
  void Pause() override {
    if (Inner_) Inner_->Pause();
  }
  void Stop() override {
    if (Inner_) Inner_->Stop();
  }
  int Volume() const override { return Volume_; }
  void SetVolume(int V) override {
    Volume_ = V;
    if (Inner_) Inner_->SetVolume(V);
  }
  uint64_t OutputProgress() const override { return Inner_ ? Inner_->OutputProgress() : 0; }

 private:
  const std::string& Sink_;
  std::vector<std::string>& Played_;
  const std::chrono::milliseconds PrerollBound_;
  std::unique_ptr<cv::TFilterGraph> Inner_;
  std::string InnerSink_, Loaded_;
  int Volume_ = 10000;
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
        // Playing: the output has taken the second song (a position read before may be the first's).
        return Row1() == "second|1" && StnAudio->MusicPlayer->Playing() && music.PositionMs() > 300;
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
        // The pause reaches the pipeline a moment after the call (on the graph's thread): where the
        // song stands is the furthest it is seen while paused.
        if (music.State() == cv::gsPaused) pausedAt = std::max(pausedAt, music.PositionMs());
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

// A song whose file the output refuses while it takes sound (40 channels, where the output takes
// at most 32, as a sound server does): that file is to blame, not the output. Its row leaves the
// list with one line naming the seat, the title, the file and why, the song after it plays, and
// nothing says the output is away.
TEST_F(TGstPlaybackTest, AFileTheOutputRefusesIsDroppedAndTheNextSongPlays) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride logGuard(log);
  const fs::path songs = ProgramDir() / "歌曲";
  fs::create_directories(songs);
  const std::string bad = (songs / "forty.wav").string(), good = (songs / "good.wav").string();
  cv::test::WriteUnpositionedWav(bad, 300, 40);
  cv::test::WriteWav(good, 300, 330);
  AudioSink = "capsfilter caps=audio/x-raw,channels=[1,32] ! fakesink sync=true";
  Open();
  ASSERT_NE(StnAudio, nullptr);
  RequestSongs(songs, {{"A018", "forty"}, {"B102", "good"}});
  ASSERT_EQ(SongRowCount(), 2);
  ASSERT_TRUE(StepUntilTheListIsEmpty(60000)) << "still in the list: " << Row1() << SongLines(*log);
  EXPECT_EQ(log->Count(cv::logRequests, {"歌曲未能播放：机器A018，forty，文件" + bad + "，原因：" +
                                         TfrmPlayAudio::kFormatRefused}),
            1u);
  EXPECT_EQ(log->Count(cv::logRequests, {"歌曲已播放：机器B102，good"}), 1u);
  EXPECT_EQ(log->Count(cv::logRequests, {"声音输出不可用"}), 0u);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Status().find("声音输出不可用"), std::string::npos);
}

// A sound output that is slow to take each song (a sound server that answers each stream request
// late), here 3 s against a first bound of 2 s: it is slow, not gone. The first try runs out its
// bound and the log says so once; the next tries wait longer, and the songs play in order.
TEST_F(TGstPlaybackTest, ASlowOutputPlaysTheSongs) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride logGuard(log);
  cv::test::TSlowPreroll slow(std::chrono::milliseconds(3000));
  OwnAudio = std::make_unique<TAudioPlayAuto>(ProgramDir().string(), [] {
    return std::make_unique<cv::TFilterGraph>(cv::test::TSlowPreroll::kSink, std::chrono::milliseconds(2000));
  });
  Adjust = [&](TMainStationContext& c) { c.Audio = OwnAudio.get(); };
  const fs::path songs = LibrarySongs({"first", "second", "third"});
  Open();
  RequestSongs(songs, {{"A018", "first"}, {"B102", "second"}, {"C003", "third"}});
  ASSERT_EQ(SongRowCount(), 3);
  ASSERT_TRUE(StepUntilTheListIsEmpty(90000)) << "still in the list: " << SongRowCount() << SongLines(*log);
  const std::vector<std::string> played = log->Lines(cv::logRequests);
  std::vector<std::string> order;
  for (const std::string& l : played)
    for (const char* song : {"first", "second", "third"})
      if (l.find("歌曲已播放") != std::string::npos && l.find(std::string("，") + song + "，") != std::string::npos)
        order.push_back(song);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"})) << SongLines(*log);
  EXPECT_LE(log->Count(cv::logRequests, {"声音输出不可用"}), 1u) << SongLines(*log);
  EXPECT_EQ(log->Count(cv::logRequests, {"歌曲未能播放"}), 0u) << SongLines(*log);
}

// A sound server that accepts the connection and never answers keeps each try of the output
// waiting for up to half a minute. The window works on meanwhile: its thread keeps its pace, a
// second request is in the list at once (the window's and the one a seat receives), and the
// station stops at once, leaving the held try to end by itself.
TEST_F(TGstPlaybackTest, ASilentSoundServerHoldsNeitherTheWindowNorTheStop) {
  // A graph of an earlier test whose thread a loaded machine kept closing its output may still
  // end during this one: the count starts once no graph is alive.
  ASSERT_TRUE(cv::test::RunUntil([] { return cv::TOutputWorker::RunningThreads() == 0; }, 30000))
      << "an earlier graph's thread never ended";
  auto server = std::make_unique<cv::test::TSilentSoundServer>();
  const fs::path songs = LibrarySongs({"first", "second"});
  AudioSink = server->SinkDescription();
  Open();
  ASSERT_NE(StnAudio, nullptr);
  auto seat = Seat("A018");
  ASSERT_TRUE(RequestSong(*seat, "A018", songs, "first"));
  // The first song's try of the output reaches the server, which keeps it waiting.
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        Step();
        return server->Accepted() > 0;
      },
      30000));
  TThreadPace pace;
  ASSERT_TRUE(RequestSong(*seat, "A018", songs, "second"));
  bool seatSees = false;
  QElapsedTimer heartbeat;
  heartbeat.start();
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        Step();
        if (heartbeat.elapsed() >= 100) {  // the seat's heartbeat brings it the song list
          heartbeat.restart();
          seat->Send(cmdHeartbeat, "");
        }
        for (const svctest::TMessage& m : Arrived(*seat))
          seatSees = seatSees || (m.Command() == cmdSongs && m.Text.find("second") != std::string::npos);
        return seatSees && SongRowCount() == 2;
      },
      30000))
      << "seat sees it: " << seatSees << ", rows " << SongRowCount();
  StepFor(1500);  // song ticks go by for a while longer with the try held
  EXPECT_LT(pace.LongestMs(), 2000) << "the window's thread was held";
  EXPECT_EQ(server->Accepted(), 1) << "one try at a time";
  EXPECT_EQ(Window->GrdSong->Cells(cv::sgName, 1).toStdString(), "first");
  EXPECT_EQ(Status().find("声音输出不可用"), std::string::npos) << "nothing is known of the output yet";

  // Stopping the station does not wait for the server.
  const auto stopAt = std::chrono::steady_clock::now();
  StopStationServer();
  const double stopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopAt).count();
  std::printf("the station stopped in %.0f ms with a try held by the sound server\n", stopMs);
  EXPECT_LT(stopMs, 5000);
  // The try left behind ends once the server lets it go, and its thread with it.
  server->Close();
  EXPECT_TRUE(cv::test::RunUntil([] { return cv::TOutputWorker::RunningThreads() == 0; }, 30000))
      << "the thread left to close the output never ended";
}

// An outage of the sound output from its start to its end, on real GStreamer graphs: the sound
// server keeps the first try waiting, then goes away (every try fails), then a working output is
// there again. The songs stay in the list, in order, the whole time; the status bar and the log
// say what is true; once the output works each song plays once, in order.
TEST_F(TGstPlaybackTest, AnOutageAndItsEndPlayEachSongOnceInOrder) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride logGuard(log);
  cv::test::TSilentSoundServer server;
  std::string sink = server.SinkDescription();
  std::vector<std::string> played;
  OwnAudio = std::make_unique<TAudioPlayAuto>(ProgramDir().string(), [&]() -> std::unique_ptr<cv::IFilterGraph> {
    return std::make_unique<TComingBackGraph>(sink, played);
  });
  Adjust = [&](TMainStationContext& c) { c.Audio = OwnAudio.get(); };
  const fs::path songs = LibrarySongs({"first", "second", "third"});
  Open();
  // Three customers, a song each, one after the other.
  std::vector<std::unique_ptr<svctest::TSeatSocket>> seats;
  for (const auto& [name, song] : {std::pair{"A018", "first"}, {"B102", "second"}, {"C003", "third"}}) {
    seats.push_back(Seat(name));
    ASSERT_TRUE(RequestSong(*seats.back(), name, songs, song));
    const int rows = static_cast<int>(seats.size());
    ASSERT_TRUE(cv::test::RunUntil(
        [&] {
          Step();
          return SongRowCount() == rows;
        },
        30000))
        << song << " is not in the list";
  }
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        Step();
        return server.Accepted() > 0;
      },
      30000));

  // The server goes away: the try held fails, and so does every try after it.
  server.Close();
  const std::string waiting = TSongPlayback::kNoOutputStatus;
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        Step();
        return Status().find(waiting) != std::string::npos;
      },
      30000))
      << Status();
  StepFor(3000);  // three seconds of ticks: more tries, all failing
  EXPECT_EQ(Row1(), "first|") << "waiting, not playing";
  EXPECT_EQ(SongRowCount(), 3);
  EXPECT_TRUE(played.empty());

  // A working output again.
  ASSERT_TRUE(PlayOutOnAWorkingOutput(server, sink)) << "still in the list: " << SongRowCount();
  EXPECT_EQ(played, (std::vector<std::string>{"first.wav", "second.wav", "third.wav"})) << SongLines(*log);
  EXPECT_EQ(Status().find("声音输出不可用"), std::string::npos) << Status();
  int lost = 0, back = 0;
  for (const std::string& l : log->Lines(cv::logRequests)) {
    lost += l.find("声音输出不可用") != std::string::npos ? 1 : 0;
    back += l.find("声音输出已恢复") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(lost, 1) << "one line at the outage's start";
  EXPECT_EQ(back, 1) << "one line at its end";
  ASSERT_EQ(Boxes.size(), 1u);
  {
    std::lock_guard lock(*SongQueue);
    EXPECT_EQ(SongQueue->Count(), 0);
  }
}

// A sound server that answers the handshake and never opens the stream a song asks for: each try
// runs out the preroll bound (a second here). That is an outage of the output, not three broken
// files: the songs stay in the list, in order, waiting; the status bar and one log line say so,
// the box once. Once a working output is there, each song plays once, in order.
TEST_F(TGstPlaybackTest, AnOutputThatNeverOpensAStreamKeepsTheSongs) {
  auto log = std::make_shared<cv::TMemoryLogWriter>(4);
  cv::TLogWriterOverride logGuard(log);
  cv::test::TSilentSoundServer server(cv::test::TSilentSoundServer::kHandshake);
  std::string sink = server.SinkDescription();
  std::vector<std::string> played;
  OwnAudio = std::make_unique<TAudioPlayAuto>(ProgramDir().string(), [&]() -> std::unique_ptr<cv::IFilterGraph> {
    return std::make_unique<TComingBackGraph>(sink, played, std::chrono::milliseconds(1000));
  });
  Adjust = [&](TMainStationContext& c) { c.Audio = OwnAudio.get(); };
  const fs::path songs = LibrarySongs({"first", "second", "third"});
  Open();
  RequestSongs(songs, {{"A018", "first"}, {"B102", "second"}, {"C003", "third"}});
  ASSERT_EQ(SongRowCount(), 3);
  const std::string waiting = TSongPlayback::kNoOutputStatus;
  ASSERT_TRUE(cv::test::RunUntil(
      [&] {
        Step();
        return Status().find(waiting) != std::string::npos || SongRowCount() < 3;
      },
      60000))
      << Status();
  StepFor(1500);  // ticks go by with the output down
  EXPECT_GT(server.Unanswered(), 0) << "the stream was asked for";
  EXPECT_EQ(SongRowCount(), 3) << "a song was taken for a broken file";
  EXPECT_EQ(Row1(), "first|") << "waiting, not playing";
  EXPECT_NE(Status().find(waiting), std::string::npos) << Status();
  EXPECT_EQ(log->Count(cv::logRequests, {"声音输出不可用"}), 1u);
  EXPECT_EQ(log->Count(cv::logRequests, {"歌曲未能播放"}), 0u);
  ASSERT_EQ(Boxes.size(), 1u);

  // A working output takes the sound server's place.
  ASSERT_TRUE(PlayOutOnAWorkingOutput(server, sink)) << "still in the list: " << SongRowCount();
  EXPECT_EQ(played, (std::vector<std::string>{"first.wav", "second.wav", "third.wav"})) << SongLines(*log);
  EXPECT_EQ(log->Count(cv::logRequests, {"声音输出已恢复"}), 1u) << SongLines(*log);
  EXPECT_EQ(log->Count(cv::logRequests, {"歌曲已播放"}), 3u);
}

}  // namespace
}  // namespace mwtest
