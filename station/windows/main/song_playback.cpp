#include "station/windows/main/song_playback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "base/clock.h"
#include "base/lock_guard.h"
#include "base/log.h"
#include "base/message_box.h"
#include "controls/label_button.h"
#include "controls/status_bar.h"
#include "desktop/error_boundary.h"
#include "station/audio/announcement_schedule.h"
#include "station/audio/audio_output.h"
#include "station/db/station_settings.h"
#include "station/service/seat_request_handlers.h"
#include "station/service/station_globals.h"
#include "station/windows/common/clock_timer.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/main/main_station_window.h"
#include "station/windows/main/request_rows.h"
#include "station/windows/main/volume_file.h"

namespace cv {

std::vector<std::string> SongChainFiles(const TStationSettings& Settings, const std::string& ProgramDir,
                                        const std::string& Seat, const std::string& SongFile) {
  if (!Settings.VoiceEnabled) return {SongFile};
  std::vector<std::string> files{Settings.WavFiles[7]};
  const std::string spoken = TNBStnCommSvrDispose::SpokenSeatName(Seat, Settings.SpeakFullSeatName);
  for (std::string& f : CharacterSoundFiles(SoundFolderOf(ProgramDir), spoken)) files.push_back(std::move(f));
  files.push_back(Settings.WavFiles[8]);
  files.push_back(SongFile);
  return files;
}

}  // namespace cv

namespace {

constexpr int kTickMs = 1000;

// The bar above the song list: light grey with a darker 2-pixel line along its top.
class TSongBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE6, 0xE6, 0xE6));
    p.fillRect(QRect(0, 0, width(), 2), QColor(0xCE, 0xCE, 0xCE));
  }
};

TLabelButton* BarButton(const char* Caption, const char* Name, QWidget* Parent) {
  auto* b = new TLabelButton(Parent);
  b->setObjectName(QString::fromLatin1(Name));
  b->SetCaption(QString::fromUtf8(Caption));
  b->setFixedSize(45, 25);
  return b;
}

QSlider* VolumeSlider(const char* Name, int Position, QWidget* Parent) {
  auto* s = new QSlider(Qt::Horizontal, Parent);
  s->setObjectName(QString::fromLatin1(Name));
  s->setRange(0, 100);
  s->setTickPosition(QSlider::NoTicks);
  s->setFixedWidth(75);
  s->setValue(Position);
  return s;
}

QLabel* BarLabel(const char* Text, QWidget* Parent) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

TSongPlayback::TSongPlayback(TfrmMainStation& Window) : QObject(nullptr), W(Window) {
  Panel2 = new TSongBar(W.pnlSong);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setFixedHeight(38);
  auto* row = new QHBoxLayout(Panel2);
  row->setContentsMargins(5, 2, 4, 0);
  row->setSpacing(3);
  Label1 = BarLabel("下表是点歌列表，右边为控制栏", Panel2);
  QPalette green = Label1->palette();
  green.setColor(QPalette::WindowText, QColor(0, 128, 0));
  Label1->setPalette(green);
  Label1->setMinimumWidth(Label1->sizeHint().width());
  row->addWidget(Label1);
  row->addStretch(1);
  LabelButton3 = BarButton("清空", "LabelButton3", Panel2);
  LabelButton4 = BarButton("暂停", "LabelButton4", Panel2);
  row->addWidget(LabelButton3);
  row->addWidget(LabelButton4);
  row->addSpacing(3);
  row->addWidget(BarLabel("歌曲音量：", Panel2));
  EdClockVol = VolumeSlider("EdClockVol", cv::kDefaultSongVolume, Panel2);
  row->addWidget(EdClockVol);
  row->addSpacing(3);
  row->addWidget(BarLabel("呼叫音量：", Panel2));
  TrackBar1 = VolumeSlider("TrackBar1", cv::kDefaultCallVolume, Panel2);
  row->addWidget(TrackBar1);
  W.SongPanelBar->insertWidget(0, Panel2);

  cv::GuardedConnect(LabelButton3, &TLabelButton::OnClick, this, &TSongPlayback::LabelButton3Click);
  cv::GuardedConnect(LabelButton4, &TLabelButton::OnClick, this, &TSongPlayback::LabelButton4Click);
  cv::GuardedConnect(EdClockVol, &QSlider::valueChanged, this, &TSongPlayback::EdClockVolChange);
  cv::GuardedConnect(TrackBar1, &QSlider::valueChanged, this, &TSongPlayback::TrackBar1Change);
  cv::GuardedConnect(EdClockVol, &QSlider::sliderReleased, this, [this] { SaveVolume(0, EdClockVol); });
  cv::GuardedConnect(TrackBar1, &QSlider::sliderReleased, this, [this] { SaveVolume(1, TrackBar1); });
  cv::GuardedConnect(W.GrdSong, &TListGrid::ActionReleased, this, &TSongPlayback::GrdSongAction);

  MakeSongChain = [this](const QStringList& Row) {
    static const TStationSettings kNoSettings;
    const TStationSettings& s = W.Context().Settings ? *W.Context().Settings : kNoSettings;
    return MakeAudioChain(cv::SongChainFiles(s, W.Context().ProgramDir, Row.value(cv::sgSeat).toStdString(),
                                             Row.value(cv::sgFile).toStdString()));
  };

  Timer = new TClockTimer(kTickMs, this);
  Timer->setObjectName(QStringLiteral("Timer"));
  cv::GuardedConnect(Timer, &TClockTimer::Timeout, this, &TSongPlayback::TimerTimer);
  Timer->SetEnabled(true);
}

TSongPlayback::~TSongPlayback() = default;

void TSongPlayback::TimerTimer() {
  Timer->SetEnabled(false);
  std::string box;
  try {
    box = ShowOutputState();
    WatchProgress();
    Tick();
  } catch (const std::exception& e) {
    // Row 1 stays marked as handed over, so the next tick drops it like a song the player
    // skipped and goes on with the next one.
    WriteLog(std::string("歌曲播放失败：") + e.what(), cv::logRequests);
  } catch (...) {
    WriteLog("歌曲播放失败", cv::logRequests);
  }
  Timer->SetEnabled(true);
  // Shown with the tick running: while the box waits for the operator, the songs go on by
  // themselves as soon as the output works again.
  if (!box.empty() && !FBoxOpen) {
    FBoxOpen = true;
    ShowMessageBox(box, cv::MB_ICONWARNING);
    FBoxOpen = false;
  }
}

void TSongPlayback::Tick() {
  TAudioPlayAuto* audio = W.Context().Audio;
  if (audio == nullptr) return;
  TfrmPlayAudio& music = *audio->MusicPlayer;
  TListGrid* grid = W.GrdSong;
  const QString state = grid->Cells(cv::sgState, 1);
  if (music.WaitingForOutput()) {
    // Row 1's song waits in the player until the sound output works: it is neither playing nor
    // paused.
    if (!state.isEmpty()) SetPlayState("");
    if (grid->Occupied(1)) FHeldBack = true;
    if (FPauseFlag == 0 && !audio->AnnouncePlayer->Busy() && RetryDue()) music.RetryOutput();
    return;
  }
  FRetryPlanned = false;
  if (FPauseFlag == 1) return;
  // A song never starts over an announcement: it waits for the end of it.
  if (music.Busy() || audio->AnnouncePlayer->Busy()) {
    // The song that waited for the output is marked again once it really plays: while the
    // player only tries the output (however long a silent sound server keeps that try) it is
    // still waiting.
    if (state.isEmpty() && music.Playing()) {
      SetPlayState("1");
      FHeldBack = false;
    }
    return;
  }
  if (grid->IsEmptyList()) return;
  if (state == QLatin1String("1") || FHeldBack) {
    FHeldBack = false;
    LogSongOutcome(grid->RowValues(1), music.LastFileOutcome());
    RemoveSong(1);
    grid->SetRow(1);
    if (grid->IsEmptyList()) return;
  }
  SetPlayState("1");
  audio->AddSong(MakeSongChain(grid->RowValues(1)));
}

bool TSongPlayback::RetryDue() {
  const uint32_t now = cv::GetTickCount();
  if (!FRetryPlanned) {
    FRetryPlanned = true;
    FRetryAt = now + FRetryGapMs;
  }
  if (static_cast<int32_t>(now - FRetryAt) < 0) return false;
  FRetryPlanned = false;
  FRetryGapMs = FRetryGapMs == 0 ? kFirstRetryGapMs : std::min(2 * FRetryGapMs, kLongestRetryGapMs);
  return true;
}

void TSongPlayback::WatchProgress() {
  const TAudioPlayAuto* audio = W.Context().Audio;
  if (audio == nullptr || !audio->MusicPlayer->Playing()) {
    FWatching = false;
    return;
  }
  const uint32_t now = cv::GetTickCount();
  const uint64_t progress = audio->MusicPlayer->FilterGraph->OutputProgress();
  if (!FWatching || progress != FProgress) {
    FWatching = true;
    FProgress = progress;
    FProgressAt = now;
    FStillTold = false;
    return;
  }
  if (FStillTold || now - FProgressAt < kStillOutputMs) return;
  FStillTold = true;
  const QStringList row = W.GrdSong->RowValues(1);
  WriteLog("声音输出" + std::to_string(kStillOutputMs / 1000) + "秒没有进展，歌曲仍在播放：" +
               TfrmPlayAudio::DescribeFile(row.value(cv::sgSeat).toStdString(), row.value(cv::sgName).toStdString(),
                                           row.value(cv::sgFile).toStdString(), ""),
           cv::logRequests);
}

std::string TSongPlayback::ShowOutputState() {
  const TAudioPlayAuto* audio = W.Context().Audio;
  const std::string fault = audio != nullptr ? audio->OutputFault() : std::string();
  // An output that works sets the tries of the next outage back to their first pace.
  if (fault.empty()) {
    FRetryGapMs = 0;
    FRetryPlanned = false;
  }
  // One outage is one line at its start and one at its end, however often its cause reads
  // differently on the way (lost while playing, then refused, then timed out).
  const bool outage = !fault.empty();
  std::string box;
  if (outage != FOutage) {
    FOutage = outage;
    if (outage) {
      WriteLog("声音输出不可用：" + cv::EscapeForLog(fault), cv::logRequests);
      box = "声音输出不可用：" + fault;
      if (!W.GrdSong->IsEmptyList()) box += "\n点播的歌曲留在列表中，声音输出恢复后自动继续播放。";
    } else {
      WriteLog("声音输出已恢复", cv::logRequests);
    }
  }
  ShowOutputStatus();
  return box;
}

void TSongPlayback::ShowOutputStatus() {
  if (!FOutage)
    SetOutputStatus(QString());
  else
    SetOutputStatus(QString::fromUtf8(W.GrdSong->IsEmptyList() ? kNoOutputNoSongStatus : kNoOutputStatus));
}

void TSongPlayback::SetOutputStatus(const QString& Text) {
  TXWStatusBar* bar = W.XWStatusBar1;
  if (bar == nullptr) return;
  if (Text.isEmpty()) {
    if (FStatusPanel >= 0) bar->SetCount(FStatusPanel);
    FStatusPanel = -1;
    return;
  }
  if (FStatusPanel < 0) {
    FStatusPanel = bar->Count();
    bar->SetCount(FStatusPanel + 1);
  }
  // Each tick shows the status again: the panel is repainted only when its text changes.
  if (bar->PanelText(FStatusPanel) != Text) bar->SetPanelText(FStatusPanel, Text);
}

void TSongPlayback::LogSongOutcome(const QStringList& Row, const TfrmPlayAudio::TOutcome& Outcome) {
  const std::string seat = Row.value(cv::sgSeat).toStdString();
  const std::string title = Row.value(cv::sgName).toStdString();
  const std::string file = Row.value(cv::sgFile).toStdString();
  if (Outcome.Played) {
    WriteLog("歌曲已播放：" + TfrmPlayAudio::DescribeFile(seat, title, file, ""), cv::logRequests);
    return;
  }
  // A song whose file was never tried was lost with the chain before it (a cancel of the player).
  const std::string why = Outcome.File.empty() ? "未播放" : Outcome.Why;
  WriteLog("歌曲未能播放：" + TfrmPlayAudio::DescribeFile(seat, title, file, why), cv::logRequests);
}

void TSongPlayback::RemoveSong(int Row) {
  if (W.Context().SongQueue != nullptr) DeleteSongQueueItem(*W.Context().SongQueue, Row - 1);
  W.GrdSong->RemoveRow(Row);
  W.UpdateTabCaption(2);
  ShowOutputStatus();
}

void TSongPlayback::SetPlayState(const char* State) {
  if (W.GrdSong->Occupied(1)) W.GrdSong->SetCells(cv::sgState, 1, QString::fromLatin1(State));
}

void TSongPlayback::LabelButton4Click() {
  FPauseFlag = FPauseFlag == 0 ? 1 : 0;
  LabelButton4->SetCaption(QString::fromUtf8(FPauseFlag == 1 ? "继续" : "暂停"));
  TAudioPlayAuto* audio = W.Context().Audio;
  if (audio == nullptr || !audio->MusicPlayer->FilterGraph->Active()) return;
  TfrmPlayAudio* announcer = audio->AnnouncePlayer.get();
  const int state = audio->MusicPlayer->FilterGraph->State();
  // A song the announcement paused is paused for the operator when he asks for a pause, never
  // started over the announcement.
  if (state == cv::gsPlaying || (state == cv::gsPaused && FPauseFlag == 1 && announcer->PausedPartner)) {
    announcer->OperatorPause();
    SetPlayState("2");
  } else if (state == cv::gsPaused) {
    announcer->OperatorContinue();
    SetPlayState("1");
  }
}

void TSongPlayback::GrdSongAction(int Col, int Row) {
  if (Col != cv::sgCancel) return;
  const int selected = W.GrdSong->Row();
  RemoveSong(Row);
  W.GrdSong->SetRow(std::min(selected, W.GrdSong->RowCount() - 1));
  // Only row 1 is ever given to the player: cancelling a waiting song leaves the song that
  // plays alone, it is another customer's.
  if (Row == 1) StopMusicPlayer();
}

void TSongPlayback::LabelButton3Click() {
  W.GrdSong->LoadRows({});
  StopMusicPlayer();
  W.UpdateTabCaption(2);
  if (W.Context().SongQueue != nullptr) ClearSongQueue(*W.Context().SongQueue);
  ShowOutputStatus();
}

void TSongPlayback::StopMusicPlayer() {
  TAudioPlayAuto* audio = W.Context().Audio;
  if (audio == nullptr) return;
  TfrmPlayAudio* music = audio->MusicPlayer.get();
  cv::IFilterGraph& graph = *music->FilterGraph;
  if (graph.Active() && (graph.State() == cv::gsPaused || graph.State() == cv::gsPlaying)) graph.Stop();
  music->ClearChain();
  graph.SetActive(false);
  graph.ClearGraph();
  music->Timer->start();
  // A chain the tick handed over that the player has not taken yet is the dropped song's too.
  {
    cv::TLockGuard lock(*audio->MusicQueue);
    audio->MusicQueue->Clear();
  }
  // The song the announcement paused is gone: there is nothing to resume, and a song started
  // meanwhile is paused by the announcement's next file like any other.
  audio->AnnouncePlayer->PausedPartner = false;
  FHeldBack = false;
}

void TSongPlayback::EdClockVolChange() {
  const int v = cv::LimitVolume(EdClockVol->value());
  if (W.Context().Audio != nullptr) W.Context().Audio->MusicPlayer->FilterGraph->SetVolume(v * 100);
  if (!EdClockVol->isSliderDown()) SaveVolume(0, EdClockVol);
}

void TSongPlayback::TrackBar1Change() {
  const int v = cv::LimitVolume(TrackBar1->value());
  if (W.Context().Audio != nullptr) W.Context().Audio->AnnouncePlayer->FilterGraph->SetVolume(v * 100);
  if (!TrackBar1->isSliderDown()) SaveVolume(1, TrackBar1);
}

void TSongPlayback::SaveVolume(int Line, const QSlider* Slider) {
  cv::WriteVolumeLine(W.Context().ProgramDir, Line, cv::LimitVolume(Slider->value()));
}

void TSongPlayback::LoadVolumes() {
  const cv::TVolumes v = cv::ReadVolumeFile(W.Context().ProgramDir);
  {
    const QSignalBlocker song(EdClockVol);
    const QSignalBlocker call(TrackBar1);
    EdClockVol->setValue(v.Song);
    TrackBar1->setValue(v.Call);
  }
  if (TAudioPlayAuto* audio = W.Context().Audio) {
    audio->MusicPlayer->FilterGraph->SetVolume(v.Song * 100);
    audio->AnnouncePlayer->FilterGraph->SetVolume(v.Call * 100);
  }
}
