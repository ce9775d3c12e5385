#include "station/audio/audio_output.h"

#include <QTimer>

#include <stdexcept>

#include "station/audio/announcement_schedule.h"
#include "station/db/station_settings.h"

namespace {

constexpr int kTickMs = 10;

void FreeQueue(TSyncList* List) {
  if (List == nullptr) return;
  {
    cv::TLockGuard lock(*List);
    FreeChainList(*List);
  }
  delete List;
}

}  // namespace

TAudioPlayAuto::TAudioPlayAuto(std::string ProgramDir, TGraphFactory MakeGraph)
    : ProgramDir(std::move(ProgramDir)) {
  if (!MakeGraph) MakeGraph = [] { return std::make_unique<cv::TFilterGraph>(); };
  try {
    Build(MakeGraph);
  } catch (...) {
    Release();  // frees what was made before the failure
    throw;
  }
}

void TAudioPlayAuto::Build(const TGraphFactory& MakeGraph) {

  MusicQueue = new TSyncList;
  MusicPlayer = new TfrmPlayAudio(MakeGraph());
  MusicPlayer->Tag = 1;
  MusicPlayer->Queue = MusicQueue;
  MusicPlayer->Partner = nullptr;
  MusicPlayer->Timer->setInterval(kTickMs);
  MusicPlayer->Timer->start();

  AnnounceQueue = new TSyncList;
  Schedule = new TSyncList;
  Engine = new TPlayAudioEngine(SoundFolderOf(this->ProgramDir), Schedule, AnnounceQueue);

  AnnouncePlayer = new TfrmPlayAudio(MakeGraph());
  AnnouncePlayer->Tag = 0;
  AnnouncePlayer->Queue = AnnounceQueue;
  AnnouncePlayer->Partner = MusicPlayer;
  AnnouncePlayer->Timer->setInterval(kTickMs);
  AnnouncePlayer->Timer->start();
}

TAudioPlayAuto::~TAudioPlayAuto() { Release(); }

void TAudioPlayAuto::Release() {
  delete Engine;  // ends the thread before the lists it uses go
  delete AnnouncePlayer;
  FreeQueue(Schedule);
  FreeQueue(AnnounceQueue);
  delete MusicPlayer;
  FreeQueue(MusicQueue);
  Engine = nullptr;
  AnnouncePlayer = nullptr;
  Schedule = AnnounceQueue = MusicQueue = nullptr;
  MusicPlayer = nullptr;
}

void TAudioPlayAuto::LoadSchedule() {
  if (StnDataModule == nullptr) throw std::logic_error("LoadSchedule: no database module");
  LoadScheduleFrom(*StnDataModule, ProgramDir, *Schedule);
}

void TAudioPlayAuto::AddAnnouncement(TBasePlayAudio* Chain) {
  if (Chain == nullptr) return;
  cv::TLockGuard lock(*AnnounceQueue);
  AnnounceQueue->Add(Chain);
}

void TAudioPlayAuto::AddSong(TBasePlayAudio* Chain) {
  if (Chain == nullptr) return;
  cv::TLockGuard lock(*MusicQueue);
  MusicQueue->Add(Chain);
}
