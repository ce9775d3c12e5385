#include "station/audio/audio_player.h"

#include <QTimer>

#include <filesystem>
#include <utility>

#include "base/lock_guard.h"
#include "base/log.h"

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
  CurrentChain.reset();
  FWaiting = false;
}

bool TfrmPlayAudio::Playing() const {
  return FStarted && FilterGraph->Active() && FilterGraph->State() == cv::gsPlaying;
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
  // The song is the operator's from now on: the end of the announcement has nothing to resume.
  PausedPartner = false;
  ResumePartner();
}

void TfrmPlayAudio::ResumePartner() {
  if (!Partner->FilterGraph->Active()) return;
  try {
    Partner->FilterGraph->Play();
  } catch (const cv::ENoSoundOutput& e) {
    // The song the output lost is held back like one it could not start.
    Partner->FileFailed(Partner->PlayingAgain(), true, e.what());
  } catch (const cv::EFilterGraph& e) {
    // A song that cannot run again is dropped like a file that failed, so
    // the music player goes on instead of staying paused.
    Partner->FileFailed(nullptr, false, e.what());
  }
}

void TfrmPlayAudio::TimerTimer() {
  if (FWaiting) return;
  if (CurrentChain == nullptr && Queue != nullptr) {
    cv::TLockGuard lock(*Queue);
    if (Queue->Count() > 0) {
      CurrentChain = Queue->Extract(0);
      FChainSeat = CurrentChain->Seat;
      FChainTitle = CurrentChain->Name;
      FChainReported = false;
      FLast = TOutcome();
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
  TAudioChain item = std::move(CurrentChain);
  CurrentChain = std::move(item->Next);  // the item is freed on its own once given to the graph
  FLastItem = CurrentChain == nullptr;
  if (!IsPlayableFile(item->FileName)) {
    std::error_code ec;
    Skipped(item->FileName, std::filesystem::exists(item->FileName, ec) ? kNotAFile : kMissing);
    Timer->start();
    return;
  }
  // Known before the graph answers: an output that does not take the file holds it back whole.
  FStarted = false;
  FPlayingFile = item->FileName;
  FPlayingName = item->Name;
  try {
    if (!FilterGraph->Active()) FilterGraph->SetActive(true);
    FilterGraph->ClearGraph();
    FilterGraph->RenderFile(item->FileName);
    FilterGraph->Play();
  } catch (const cv::ENoSoundOutput& e) {
    FileFailed(std::move(item), true, e.what());
  } catch (const cv::EFilterGraph& e) {
    FileFailed(nullptr, false, e.what());
  }
  // Otherwise the graph tells how the output took the file: EC_STARTED, or a failure.
}

void TfrmPlayAudio::FileFailed(TAudioChain Item, bool NoOutput, const std::string& Fault, const char* Why) {
  FilterGraph->SetActive(false);
  FilterGraph->ClearGraph();
  FStarted = false;
  const std::string file = std::exchange(FPlayingFile, std::string());
  FPlayingName.clear();
  const bool held = NoOutput && WaitForOutput && Item != nullptr;
  if (NoOutput) ReportOutput(Fault);
  if (held) {
    Item->Next = std::move(CurrentChain);
    CurrentChain = std::move(Item);
    FWaiting = true;
  } else {
    Skipped(file, NoOutput ? kNoOutput : Why);
  }
  Timer->start();
}

void TfrmPlayAudio::Skipped(const std::string& File, const char* Why) {
  if (FLastItem) FLast = TOutcome{false, File, Why};
  if (File.empty() || FChainReported) return;
  FChainReported = true;
  if (OnChainSkipped) OnChainSkipped(FChainSeat, FChainTitle, File, Why);
}

TAudioChain TfrmPlayAudio::PlayingAgain() const {
  if (FPlayingFile.empty()) return nullptr;
  TAudioChain again = NewBasePlayAudio();
  again->FileName = FPlayingFile;
  again->Name = FPlayingName;
  return again;
}

void TfrmPlayAudio::ReportOutput(const std::string& Fault) {
  if (OnOutputState) OnOutputState(Fault);
}

void TfrmPlayAudio::FilterGraphDSEvent(int EventCode, intptr_t, intptr_t) {
  if (EventCode == cv::EC_STARTED) {
    FStarted = true;
    if (FLastItem) FLast = TOutcome{true, FPlayingFile, std::string()};
    ReportOutput(std::string());
  } else if (EventCode == cv::EC_COMPLETE) {
    FilterGraph->Stop();
    FStarted = false;
    FPlayingFile.clear();
    FPlayingName.clear();
    Timer->start();
  } else if (EventCode == cv::EC_ERRORABORT) {
    FileFailed(nullptr, false, std::string());
  } else if (EventCode == cv::EC_FORMAT_REFUSED) {
    // The output answered that it takes sound: it works, only not for this file.
    ReportOutput(std::string());
    FileFailed(nullptr, false, std::string(), kFormatRefused);
  } else if (EventCode == cv::EC_DEVICE_LOST) {
    const std::string& why = FilterGraph->DeviceFault();
    FileFailed(PlayingAgain(), true, why.empty() ? "the sound output failed" : why);
  }
}

std::string TfrmPlayAudio::DescribeFile(const std::string& Seat, const std::string& Title, const std::string& File,
                                        const std::string& Why) {
  std::string text;
  if (!Seat.empty()) text += "机器" + cv::EscapeForLog(Seat) + "，";
  if (!Title.empty()) text += cv::EscapeForLog(Title) + "，";
  text += "文件" + cv::EscapeForLog(File, 1024);
  if (!Why.empty()) text += "，原因：" + Why;
  return text;
}
