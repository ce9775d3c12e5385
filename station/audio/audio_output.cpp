/*
 * Builds and wires the station's two players over their own queues. The constructor makes the
 * music side first, then the announcement queue, the schedule and the schedule thread, then the
 * announcement player, whose Partner is the music player. Both players report output faults into
 * one shared field. Each Add method locks a single queue for one append.
 */
#include "station/audio/audio_output.h"

#include <QTimer>

#include <stdexcept>

#include "base/lock_guard.h"
#include "base/log.h"
#include "station/audio/announcement_schedule.h"
#include "station/db/station_settings.h"

namespace {

constexpr int kTickMs = 10;

}  // namespace

TAudioPlayAuto::TAudioPlayAuto(std::string ProgramDir, TGraphFactory MakeGraph)
    : ProgramDir(std::move(ProgramDir)) {
  // An empty factory is replaced here, so every player gets a graph.
  if (!MakeGraph) MakeGraph = [] { return std::make_unique<cv::TFilterGraph>(); };
  // Both players write this one field, so OutputFault holds whichever report came last.
  auto report = [this](const std::string& Fault) { FOutputFault = Fault; };

  MusicQueue = std::make_unique<TAudioQueue>();
  MusicPlayer = std::make_unique<TfrmPlayAudio>(MakeGraph());
  MusicPlayer->Tag = 1;
  MusicPlayer->Queue = MusicQueue.get();
  // Only the announcement player gets a Partner; the music player has none.
  MusicPlayer->Partner = nullptr;
  // A requested song is never lost to a missing sound output: it waits for it.
  MusicPlayer->WaitForOutput = true;
  MusicPlayer->OnOutputState = report;
  MusicPlayer->Timer->setInterval(kTickMs);
  MusicPlayer->Timer->start();

  AnnounceQueue = std::make_unique<TAudioQueue>();
  Schedule = std::make_unique<TAudioSchedule>();
  // this-> is needed because the parameter of the same name has already been moved from.
  Engine = std::make_unique<TPlayAudioEngine>(SoundFolderOf(this->ProgramDir), Schedule.get(), AnnounceQueue.get());

  AnnouncePlayer = std::make_unique<TfrmPlayAudio>(MakeGraph());
  AnnouncePlayer->Tag = 0;
  AnnouncePlayer->Queue = AnnounceQueue.get();
  AnnouncePlayer->Partner = MusicPlayer.get();
  AnnouncePlayer->OnOutputState = report;
  // An announcement that does not play whole leaves one line; a song is the song list's to tell.
  AnnouncePlayer->OnChainSkipped = [](const std::string& Seat, const std::string& Title, const std::string& File,
                                      const std::string& Why) {
    WriteLog("播音未能完整播放：" + TfrmPlayAudio::DescribeFile(Seat, Title, File, Why), cv::logRequests);
  };
  AnnouncePlayer->Timer->setInterval(kTickMs);
  AnnouncePlayer->Timer->start();
}

TAudioPlayAuto::~TAudioPlayAuto() {
  Engine.reset();  // ends the thread before the lists it uses go
  // Each player goes before the queue it reads from, so it never outlives that queue.
  AnnouncePlayer.reset();
  Schedule.reset();
  AnnounceQueue.reset();
  MusicPlayer.reset();
  MusicQueue.reset();
}

void TAudioPlayAuto::LoadSchedule() {
  // The check comes before LoadScheduleFrom, so without a module the schedule is not touched.
  if (StnDataModule == nullptr) throw std::logic_error("LoadSchedule: no database module");
  LoadScheduleFrom(*StnDataModule, ProgramDir, *Schedule);
}

void TAudioPlayAuto::AddAnnouncement(TAudioChain Chain) {
  // An empty chain returns before the lock is taken.
  if (Chain == nullptr) return;
  cv::TLockGuard lock(*AnnounceQueue);
  AnnounceQueue->Add(std::move(Chain));
}

void TAudioPlayAuto::AddSong(TAudioChain Chain) {
  if (Chain == nullptr) return;
  cv::TLockGuard lock(*MusicQueue);
  MusicQueue->Add(std::move(Chain));
}

bool TAudioPlayAuto::AddPrompt(const std::string& Seat, const std::string& Kind, std::vector<TAudioChain> Copies) {
  return QueuePrompt(*AnnounceQueue, Seat, Kind, std::move(Copies));
}
