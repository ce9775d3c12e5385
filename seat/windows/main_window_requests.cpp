// TfrmMainClient: calls for staff and song requests, with the rules the
// station's settings set.
#include <QAction>
#include <QToolButton>

#include "base/clock.h"
#include "base/message_box.h"
#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "protocol/text_numbers.h"
#include "seat/windows/main_window.h"
#include "seat/windows/service_menu.h"
#include "seat/windows/string_grid.h"

namespace {

constexpr int kHourSlot = 10;       // slots 10..33: song requests open in hour h
constexpr int kSongLimitSlot = 34;  // songs of one seat waiting at once, 0 none
// The seconds between two calls from the same menu position; 30 when the slot is not a number.
constexpr int kCallIntervalSlot = 38;
// The minutes before the same song may be requested again; 15 when the slot is not a number.
constexpr int kRepeatMinutesSlot = 40;
constexpr int kQueueRowsLimit = 60;  // rows of the queue grid, header included
constexpr uint32_t kGestureGuardMs = 800;

void Notice(const std::string& Text) { ShowMessageBox(Text, cv::MB_ICONINFORMATION); }

// Milliseconds from Then to Now on the wrapping 32-bit tick.
int64_t Since(uint32_t Then) { return static_cast<uint32_t>(cv::GetTickCount() - Then); }

}  // namespace

std::string TfrmMainClient::OptionSlot(int Slot) const {
  std::lock_guard lk(*Ctx_.Options);
  // A slot beyond the list gives an empty text, which OptionInt turns into its Default.
  return Slot >= 0 && Slot < Ctx_.Options->Count() ? Ctx_.Options->Get(Slot) : std::string();
}

int TfrmMainClient::OptionInt(int Slot, int Default) const {
  int v = 0;
  // " 45 " reads as 45; any text that is not a number gives Default.
  return cv::TextToInt(cv::TrimText(OptionSlot(Slot)), v) ? v : Default;
}

bool TfrmMainClient::TGestureGuard::Accept() {
  const uint32_t now = cv::GetTickCount();
  // The first action is always accepted. After that, the unsigned difference keeps the 800 ms test
  // right across tick wrap-around.
  if (Last && static_cast<uint32_t>(now - *Last) < kGestureGuardMs) return false;
  Last = now;
  return true;
}

void TfrmMainClient::SpeedButton1Click() {
  pmService->popup(SpeedButton1->mapToGlobal(QPoint(0, 0)));
}

void TfrmMainClient::AskServiceClick(int Position) {
  // Positions outside the 100 ticks kept are ignored.
  if (Position < 0 || Position >= static_cast<int>(LastCallTick.size())) return;
  int callType = 0;
  std::string text;
  {
    std::lock_guard lk(*Ctx_.Services);
    // The menu may be older than the list, so the position is checked against the list again under
    // its lock.
    if (Position >= Ctx_.Services->Count()) return;
    const TService* s = Ctx_.Services->Get(Position);
    callType = s->CallType;
    text = s->Text;
  }
  const int interval = OptionInt(kCallIntervalSlot, 30);
  auto& last = LastCallTick[static_cast<size_t>(Position)];
  // Each position is throttled on its own. With interval 30, a second press of the same position
  // within 30000 ms is refused, while other positions still go.
  if (last && Since(*last) < int64_t{interval} * 1000) {
    Notice("呼叫服务不能频繁点击，谢谢支持！");
    return;
  }
  // The tick is recorded before sending, so a failed send also starts the wait.
  last = cv::GetTickCount();
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, Ctx_.ComputerName);
  ini.WriteInteger(cv::secInf, cv::keyCallType, callType);
  ini.WriteString(cv::secInf, cv::keyMemo, text);
  if (Ctx_.Send(cmdCallService, ini.GetText()) <= 0) Notice("呼叫服务失败，工作站不在线，请稍后重试！");
}

void TfrmMainClient::GrdSongListMouseUp(Qt::MouseButton, QPoint Pos) {
  int c = 0, r = 0;
  if (!GrdSongList->MouseToCell(Pos, c, r) || c != 2 || r < 1) return;
  if (GrdSongList->Cells(0, r).isEmpty() || !OverCentredText(GrdSongList, c, r, Pos)) return;
  // The same guard as the double click: a double click on "点播" brings a release and a double
  // click, and only one of them requests.
  if (SongListGuard_.Accept()) RequestSong(r);
}

void TfrmMainClient::GrdSongListDblClick() {
  const int r = GrdSongList->Row();
  if (r < 1 || GrdSongList->Cells(0, r).isEmpty()) return;
  if (SongListGuard_.Accept()) RequestSong(r);
}

void TfrmMainClient::RequestSong(int Row) {
  const QString name = GrdSongList->Cells(0, Row);
  if (name.isEmpty()) return;
  const std::string songName = name.toStdString();
  const std::string category = GrdSongList->Cells(1, Row).toStdString();

  // The hour must be open.
  std::string hours[24];
  {
    std::lock_guard lk(*Ctx_.Options);
    // Hours read slots 10 to 33. A slot missing from the list stays empty and counts as closed.
    for (int h = 0; h < 24; ++h)
      if (kHourSlot + h < Ctx_.Options->Count()) hours[h] = Ctx_.Options->Get(kHourSlot + h);
  }
  const int hour = cv::Now().Hour;
  int open = 0;
  // The current hour is open only when its trimmed slot reads 1. The notice lists the hours whose
  // slot text is exactly "1".
  if (!cv::TextToInt(cv::TrimText(hours[hour]), open) || open != 1) {
    std::string text = "本网吧在时段未开放点歌，开发时段如下：\r\n";
    bool first = true;
    for (int h = 0; h < 24; ++h) {
      if (hours[h] != "1") continue;
      text += (first ? "" : " ") + std::to_string(h) + "点";
      first = false;
    }
    Notice(text);
    return;
  }

  // Not more of this seat's songs waiting than the station allows.
  const int limit = OptionInt(kSongLimitSlot, 3);
  int mine = 0;
  for (int r = 1; r < GrdSongPlay->RowCount(); ++r)
    if (GrdSongPlay->Cells(1, r).toStdString() == Ctx_.ComputerName) ++mine;
  // This seat's waiting songs are the queue rows whose seat equals its name. A limit of 0 means no
  // limit.
  if (limit != 0 && mine >= limit) {
    Notice("系统规定：一次只能点播" + std::to_string(limit) + "首歌曲，请稍后再点播！");
    return;
  }

  // Not the same song again within the repeat window.
  const int minutes = OptionInt(kRepeatMinutesSlot, 15);
  // The history is searched newest first. Only the latest request of this song and category is
  // checked, and then the loop breaks.
  for (auto it = RequestHistory_.rbegin(); it != RequestHistory_.rend(); ++it) {
    if ((*it)->Name != songName || (*it)->Category != category) continue;
    // With 15 minutes, a song requested 10 minutes ago (600000 < 900000 ms) is refused.
    if (Since((*it)->RequestTick) < int64_t{minutes} * 60000) {
      Notice("系统规定：在" + std::to_string(minutes) + "分钟内不能重复点播同一首歌曲，请稍后再点播！");
      return;
    }
    break;
  }

  // 60 rows including the header means at most 59 queued songs.
  if (GrdSongPlay->RowCount() >= kQueueRowsLimit) {
    Notice("当前点播歌曲太多了，避免点播的歌曲久等不播，请稍后再点播！");
    return;
  }

  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, Ctx_.ComputerName);
  ini.WriteString(cv::secInf, cv::keySongName, songName);
  ini.WriteString(cv::secInf, cv::keySongFile, GrdSongList->Cells(3, Row).toStdString());
  ini.WriteString(cv::secInf, cv::keySongType, category);
  if (Ctx_.Send(cmdRequestSong, ini.GetText()) <= 0) {
    Notice("点播歌曲失败，工作站不在线，请稍后重试！");
    return;
  }
  // The history grows only after a request is queued, and nothing here trims it.
  auto m = std::make_unique<TMusic>();
  m->Name = songName;
  m->Category = category;
  m->RequestTick = cv::GetTickCount();
  RequestHistory_.push_back(std::move(m));
}
