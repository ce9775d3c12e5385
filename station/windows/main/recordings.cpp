/*
 * Adds, removes and plays the recordings of table T9 shown in GrdBroadcase. RecordingPlaceOf
 * decides whether a chosen file may be stored, and gives its path and title. TRecordings places
 * the two title-line buttons and answers their clicks and the grid's clicks. Each change writes
 * the database first and touches the grid only after that write succeeds, so the list and T9 stay
 * matched.
 */
#include "station/windows/main/recordings.h"

#include <QEvent>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "controls/nav_bar.h"
#include "desktop/error_boundary.h"
#include "station/audio/audio_output.h"
#include "station/db/station_settings.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/window_database.h"
#include "station/windows/main/main_station_window.h"
#include "station/windows/main/request_rows.h"

namespace cv {

TSoundFileCheck RecordingPlaceOf(const std::string& ProgramDir, const std::string& ChosenFile, TRecordingPlace& Place) {
  std::string stored;
  const TSoundFileCheck check = CheckSoundFile(ProgramDir, kPromptFolder, ChosenFile, stored);
  // Any result other than Stored returns at once and leaves Place untouched.
  if (check != TSoundFileCheck::Stored) return check;
  // The title is the path below the folder without its extension; no name in it holds '\', so
  // the separators can go to '/' and back.
  const std::string prefix = std::string("\\") + kPromptFolder + "\\";
  // Cuts as many leading characters as "\" + kPromptFolder + "\" holds from the path
  // CheckSoundFile gave back.
  std::string below = stored.substr(prefix.size());
  std::replace(below.begin(), below.end(), '\\', '/');
  // replace_extension drops only the last extension: "x/y.v1.wav" becomes "x/y.v1", and the title
  // comes back as "x\y.v1".
  std::string title = std::filesystem::path(below).replace_extension().generic_string();
  std::replace(title.begin(), title.end(), '/', '\\');
  Place.File = stored;
  Place.Title = title;
  return check;
}

}  // namespace cv

TRecordings::TRecordings(TfrmMainStation& Window) : QObject(nullptr), W(Window) {
  auto button = [this](const char* Caption, const char* Name) {
    auto* b = new QToolButton(W.XWNavBar1);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(QString::fromUtf8(Caption));
    b->setAutoRaise(true);
    b->setFixedSize(36, 19);
    b->setCursor(Qt::PointingHandCursor);
    return b;
  };
  SpeedButton2 = button("删除", "SpeedButton2");
  SpeedButton1 = button("增加", "SpeedButton1");
  // The filter is installed before the first placement, so every later resize of the nav bar moves
  // the buttons again.
  W.XWNavBar1->installEventFilter(this);
  PlaceButtons();
  cv::GuardedConnect(SpeedButton1, &QToolButton::clicked, this, &TRecordings::SpeedButton1Click);
  cv::GuardedConnect(SpeedButton2, &QToolButton::clicked, this, &TRecordings::SpeedButton2Click);
  cv::GuardedConnect(W.GrdBroadcase, &TListGrid::ActionReleased, this, &TRecordings::GrdBroadcaseAction);
  cv::GuardedConnect(W.GrdBroadcase, &TListGrid::DoubleClicked, this, &TRecordings::GrdBroadcaseDblClick);
}

TRecordings::~TRecordings() = default;

bool TRecordings::eventFilter(QObject* Watched, QEvent* Event) {
  // Returns false for every event, so the nav bar still handles its own resize and all other
  // events.
  if (Watched == W.XWNavBar1 && Event->type() == QEvent::Resize) cv::Guarded([&] { PlaceButtons(); });
  return false;
}

// Right-aligns "增加" 2 pixels from the edge and puts "删除" 2 pixels to its left. With a 200-pixel
// bar and 36-pixel buttons, "增加" goes to x 162 and "删除" to x 124.
void TRecordings::PlaceButtons() {
  const int right = W.XWNavBar1->width() - 2;
  SpeedButton1->move(right - SpeedButton1->width(), 1);
  SpeedButton2->move(right - SpeedButton1->width() - 2 - SpeedButton2->width(), 1);
}

std::string TRecordings::SoundFolder() const { return cv::ProgramFilePath(W.Context().ProgramDir, "\\其它播音"); }

void TRecordings::GrdBroadcaseAction(int Col, int Row) {
  if (Col == cv::anPlay) PlayRecording(Row);
}

void TRecordings::GrdBroadcaseDblClick(int Row) {
  if (!W.GrdBroadcase->Occupied(Row)) return;
  // A double click that the list's guard refuses at the current tick count plays nothing.
  if (!W.GrdBroadcase->Guard().Pass(cv::GetTickCount())) return;
  PlayRecording(Row);
}

// The chain is named after the row's title, and its file is the program folder joined with the
// stored relative path.
void TRecordings::PlayRecording(int Row) {
  TAudioPlayAuto* audio = W.Context().Audio;
  if (audio == nullptr || !W.GrdBroadcase->Occupied(Row)) return;
  TAudioChain chain = NewBasePlayAudio();
  chain->Name = W.GrdBroadcase->Cells(cv::anTitle, Row).toStdString();
  chain->FileName = cv::ProgramFilePath(W.Context().ProgramDir, W.GrdBroadcase->Cells(cv::anFile, Row).toStdString());
  audio->AddAnnouncement(std::move(chain));
}

void TRecordings::SpeedButton1Click() {
  if (!W.Context().ChooseSoundFile) return;
  const std::string folder = SoundFolder();
  const std::string chosen = W.Context().ChooseSoundFile(&W, folder);
  if (chosen.empty()) return;
  cv::TRecordingPlace place;
  const cv::TSoundFileCheck check = cv::RecordingPlaceOf(W.Context().ProgramDir, chosen, place);
  // A file that cannot be taken is refused with its reason. Any other result that is not Stored
  // offers to open the sound folder instead.
  if (check == cv::TSoundFileCheck::Backslash || check == cv::TSoundFileCheck::NotRegular) {
    ShowMessageBox(cv::RefusedSoundFileText(check, chosen), cv::MB_ICONINFORMATION);
    return;
  }
  if (check != cv::TSoundFileCheck::Stored) {
    if (ShowMessageBox("请您先将语音文件拷贝到安装目录下的文件夹【其它播音】下！，需要立即打开这个文件夹吗？",
                       cv::MB_YESNO | cv::MB_ICONQUESTION) == cv::IDYES &&
        W.Context().OpenFolder)
      W.Context().OpenFolder(folder);
    return;
  }
  TListGrid* grid = W.GrdBroadcase;
  const QString title = QString::fromStdString(place.Title);
  // Titles stay unique among occupied rows below the fixed rows. A duplicate selects the existing
  // row and adds nothing.
  for (int r = grid->FixedRows(); r < grid->RowCount(); ++r) {
    if (grid->Occupied(r) && grid->Cells(cv::anTitle, r) == title) {
      ShowMessageBox("不能添加，该广播已存在！", cv::MB_ICONINFORMATION);
      grid->SetRow(r);
      return;
    }
  }
  if (W.Context().DataModule == nullptr) return;
  if (!cv::WriteDatabase(*W.Context().DataModule, [&](cv::TSqlQuery& q) {
        ResetQuery(q);
        q.SetSQL("Insert into T9(F1, F2) values(?, ?)");
        q.AddParam(place.Title);
        q.AddParam(place.File);
        q.ExecSQL();
      }))
    return;
  // Reached only when the insert succeeded; without a data module nothing is stored or listed.
  grid->AppendRows({cv::AnnouncementRowFromRecord(place.Title, place.File)});
}

void TRecordings::SpeedButton2Click() {
  TListGrid* grid = W.GrdBroadcase;
  const int row = grid->Row();
  const QString title = grid->Cells(cv::anTitle, row);
  // An empty title means no recording is selected.
  if (title.isEmpty() || W.Context().DataModule == nullptr) return;
  if (ShowMessageBox("确实要将【" + title.toStdString() + "】删除？", cv::MB_YESNO | cv::MB_ICONQUESTION) != cv::IDYES)
    return;
  if (!cv::WriteDatabase(*W.Context().DataModule, [&](cv::TSqlQuery& q) {
        ResetQuery(q);
        // Removes every T9 record with this title. A failed write leaves the row listed.
        q.SetSQL("Delete from T9 where F1=?");
        q.AddParam(title.toStdString());
        q.ExecSQL();
      }))
    return;
  grid->RemoveRow(row);
}
