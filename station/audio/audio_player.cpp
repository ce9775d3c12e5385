#include "station/audio/audio_player.h"

#include <QTimer>

#include <filesystem>

namespace {

// Only a regular file can be played: an empty prompt setting names the
// program folder itself, which must be skipped like a missing file.
bool IsPlayableFile(const std::string& FileName) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(FileName), ec);
}

}  // namespace

TfrmPlayAudio::TfrmPlayAudio(std::unique_ptr<cv::IFilterGraph> Graph, QObject* Owner)
    : QObject(Owner), FilterGraph(std::move(Graph)), Timer(new QTimer(this)) {
  // A 10 ms tick keeps the gap between two files short; coarse timers may
  // fire several milliseconds late.
  Timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  FilterGraph->OnDSEvent = [this](int code, intptr_t p1, intptr_t p2) {
    FilterGraphDSEvent(code, p1, p2);
  };
}

TfrmPlayAudio::~TfrmPlayAudio() {
  Timer->stop();
  FilterGraph->OnDSEvent = nullptr;
  FilterGraph->ClearGraph();
  ClearChain();
}

void TfrmPlayAudio::ClearChain() {
  FreeAudioChain(CurrentChain);
  CurrentChain = nullptr;
}

bool TfrmPlayAudio::Busy() const {
  const int state = FilterGraph->State();
  if (state == cv::gsPaused || state == cv::gsPlaying || CurrentChain != nullptr) return true;
  if (Queue == nullptr) return false;
  cv::TLockGuard lock(*Queue);
  return Queue->Count() > 0;
}

void TfrmPlayAudio::OperatorPause() {
  if (Partner == nullptr) return;
  PausedPartner = false;
  if (Partner->FilterGraph->Active() && Partner->FilterGraph->State() == cv::gsPlaying) Partner->FilterGraph->Pause();
}

void TfrmPlayAudio::OperatorContinue() {
  if (Partner == nullptr || !Partner->FilterGraph->Active() || Partner->FilterGraph->State() != cv::gsPaused) return;
  if (Busy()) {
    PausedPartner = true;
    return;
  }
  ResumePartner();
}

void TfrmPlayAudio::ResumePartner() {
  if (!Partner->FilterGraph->Active()) return;
  try {
    Partner->FilterGraph->Play();
  } catch (const cv::EFilterGraph&) {
    // A song that cannot run again is dropped like a file that failed, so
    // the music player goes on instead of staying paused.
    Partner->FilterGraph->SetActive(false);
    Partner->FilterGraph->ClearGraph();
    Partner->Timer->start();
  }
}

void TfrmPlayAudio::TimerTimer() {
  if (CurrentChain == nullptr && Queue != nullptr) {
    cv::TLockGuard lock(*Queue);
    if (Queue->Count() > 0) {
      CurrentChain = static_cast<TBasePlayAudio*>(Queue->Get(0));
      Queue->Delete(0);
    }
  }
  const bool announcer = Tag == 0 && Partner != nullptr;
  if (CurrentChain == nullptr) {
    if (announcer && PausedPartner) ResumePartner();
    PausedPartner = false;
    return;
  }
  if (announcer && !PausedPartner) {
    // Only a song that is playing is paused (and later resumed): a song the
    // operator paused stays paused.
    PausedPartner =
        Partner->FilterGraph->Active() && Partner->FilterGraph->State() == cv::gsPlaying;
    if (PausedPartner) Partner->FilterGraph->Pause();
  }

  Timer->stop();
  TBasePlayAudio* item = CurrentChain;
  CurrentChain = item->Next;
  if (IsPlayableFile(item->FileName)) {
    try {
      if (!FilterGraph->Active()) FilterGraph->SetActive(true);
      FilterGraph->ClearGraph();
      FilterGraph->RenderFile(item->FileName);
      FilterGraph->Play();
    } catch (const cv::EFilterGraph&) {
      FilterGraph->SetActive(false);
      FilterGraph->ClearGraph();
      Timer->start();
    }
  } else {
    Timer->start();
  }
  delete item;
}

void TfrmPlayAudio::FilterGraphDSEvent(int EventCode, intptr_t, intptr_t) {
  if (EventCode == cv::EC_COMPLETE) {
    FilterGraph->Stop();
    Timer->start();
  } else if (EventCode == cv::EC_ERRORABORT) {
    FilterGraph->SetActive(false);
    FilterGraph->ClearGraph();
    Timer->start();
  }
}
