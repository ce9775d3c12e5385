#pragma once
// The main window with a sound output of its own over fake graphs: the window's one-second tick
// (on the fake clock) and both players' 10 ms ticks (their timers set never to fire) are driven
// by hand, so a test says exactly when the song tick runs and when a player takes what it was
// handed. Song files and the sound folder's files exist in the temporary program folder.

#include <QTimer>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "station/audio/announcement_schedule.h"
#include "station/audio/audio_output.h"
#include "station/windows/common/clock_timer.h"
#include "station/windows/main/song_playback.h"
#include "station/windows/main/staff_calls.h"
#include "station/windows/main/recordings.h"
#include "station/windows/main/request_rows.h"
#include "tests/station/audio/fake_graph.h"
#include "tests/station/windows/main/main_window_fixture.h"

namespace mwtest {

namespace fs = std::filesystem;

// A timer interval that never comes within a test.
inline constexpr int kNeverMs = 24 * 3600 * 1000;

// A song request text as the service queues it for the window.
inline std::string SongText(const std::string& Seat, const std::string& Name, const std::string& File,
                            const std::string& Time = "2026-12-14 09:30:00:000") {
  return "\r\n[[Inf]]\r\nsCom=" + Seat + "\r\nsName=" + Name + "\r\nsFile=" + File + "\r\nsType=流行\r\nCmd=10203\r\ndtNow=" +
         Time + "\r\n";
}

// The file names of a chain.
inline std::vector<std::string> ChainFiles(const TBasePlayAudio* Chain) {
  std::vector<std::string> files;
  for (const TBasePlayAudio* p = Chain; p != nullptr; p = p->Next.get()) files.push_back(p->FileName);
  return files;
}

class TPlaybackTest : public TMainWindowTest {
 public:
  void SetUp() override {
    TMainWindowTest::SetUp();
    fs::create_directories(SoundDir());
    fs::create_directories(ProgramDir() / "songs");
    Audio = std::make_unique<TAudioPlayAuto>(ProgramDir().string(), [this] {
      auto g = std::make_unique<cv::test::TFakeGraph>();
      Graphs.push_back(g.get());
      return g;
    });
    Music = Graphs.at(0);
    Announce = Graphs.at(1);
    for (TfrmPlayAudio* p : {Audio->MusicPlayer.get(), Audio->AnnouncePlayer.get()}) p->Timer->setInterval(kNeverMs);
    Adjust = [this](TMainStationContext& c) {
      c.Audio = Audio.get();
      c.Settings = &Settings;
      c.ChooseSoundFile = [this](QWidget*, const std::string& Folder) {
        ChooserFolders.push_back(Folder);
        return Chosen;
      };
      c.OpenFolder = [this](const std::string& Folder) { OpenedFolders.push_back(Folder); };
    };
  }

  void TearDown() override {
    TMainWindowTest::TearDown();
    Audio.reset();
  }

  // Opens the window; its tick follows the fake clock, which only the test moves.
  void OpenWindow() { Open(); }

  fs::path SoundDir() const { return ProgramDir() / "其它播音"; }
  std::string Sound(const std::string& Name) const { return (SoundDir() / Name).string(); }
  // A song file that exists (the player skips missing files).
  std::string SongFile(const std::string& Name) {
    const fs::path p = ProgramDir() / "songs" / (Name + ".mp3");
    std::ofstream(p) << "x";
    return p.string();
  }
  // Requests of seat Seats[i] for song Names[i], taken in by the window.
  void Request(const std::vector<std::pair<std::string, std::string>>& SeatAndName) {
    std::vector<std::string> texts;
    for (const auto& [seat, name] : SeatAndName) texts.push_back(SongText(seat, name, SongFile(name)));
    Queue(texts);
    Window->WMRequestArrived();
  }

  TSongPlayback& Songs() { return *Window->SongPlayback; }
  TListGrid* Grid() { return Window->GrdSong; }
  void Tick() { Songs().TimerTimer(); }
  // The music player's own tick: takes what it was handed and starts it.
  void MusicTick() { Audio->MusicPlayer->TimerTimer(); }
  void AnnounceTick() { Audio->AnnouncePlayer->TimerTimer(); }
  // The song tick, then the player taking the song: row 1 plays.
  void StartRow1() {
    Tick();
    MusicTick();
  }

  // "name|state" of every data row.
  std::vector<std::string> SongRows() {
    std::vector<std::string> r;
    for (int row = 1; row < Grid()->RowCount(); ++row)
      if (Grid()->Occupied(row))
        r.push_back(Grid()->Cells(cv::sgName, row).toStdString() + "|" + Grid()->Cells(cv::sgState, row).toStdString());
    return r;
  }
  // The names of the song queue's entries.
  std::vector<std::string> QueueNames() {
    std::vector<std::string> r;
    std::lock_guard lock(*SongQueue);
    for (int i = 0; i < SongQueue->Count(); ++i) r.push_back(SongQueue->Get(i)->Name);
    return r;
  }
  // The chains waiting in a player's queue, each as its file names.
  static std::vector<std::vector<std::string>> Waiting(TAudioQueue& Q) {
    std::vector<std::vector<std::string>> r;
    std::lock_guard lock(Q);
    for (int i = 0; i < Q.Count(); ++i) r.push_back(ChainFiles(Q.Get(i)));
    return r;
  }
  std::vector<std::vector<std::string>> SongsHanded() { return Waiting(*Audio->MusicQueue); }
  std::vector<std::vector<std::string>> Announcements() { return Waiting(*Audio->AnnounceQueue); }
  // Drops what waits in the announcement queue (after a test has read it).
  void DropAnnouncements() {
    std::lock_guard lock(*Audio->AnnounceQueue);
    Audio->AnnounceQueue->Clear();
  }
  // The files the music player has rendered, by name without folder.
  std::vector<std::string> Rendered() {
    std::vector<std::string> r;
    for (const std::string& f : Music->Rendered()) r.push_back(fs::path(f).stem().string());
    return r;
  }

  std::unique_ptr<TAudioPlayAuto> Audio;
  std::vector<cv::test::TFakeGraph*> Graphs;
  cv::test::TFakeGraph* Music = nullptr;
  cv::test::TFakeGraph* Announce = nullptr;
  TStationSettings Settings;
  std::string Chosen;  // what the file chooser answers
  std::vector<std::string> ChooserFolders, OpenedFolders;
};

}  // namespace mwtest
