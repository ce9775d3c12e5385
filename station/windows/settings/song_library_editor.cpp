/*
 * Builds the song library window and connects its four picture buttons and the grid's signals to
 * the commands. Each add goes through AddBatch. The chosen files are checked one by one with
 * CheckSongFile, or a folder tree is gathered by CollectFiles. AddSongs then stores the batch in
 * one WriteDatabase call and appends only the rows that InsertSongFiles returns. Deletes go
 * through DeleteSongs before the grid loses any row, FNote marks each stored change, and done
 * calls its Closing before the dialog ends.
 */
#include "station/windows/settings/song_library_editor.h"

#include <QLabel>

#include <stdexcept>
#include <utility>

#include "base/message_box.h"
#include "desktop/error_boundary.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/common/station_pictures.h"
#include "station/windows/common/window_database.h"
#include "station/windows/settings/preview_player.h"
#include "station/windows/settings/song_folder_scan.h"
#include "station/windows/settings/song_library_rows.h"
#include "station/windows/settings/tool_window.h"

namespace {

// Columns of GrdSong; the fourth value of a row is the link word.
enum { sgName, sgCategory, sgFile, sgDelete, sgValues };

// Serves both as the delete column's title and as each row's link text.
const char* const kDeleteWord = "删除";

cv::TListGridStyle SongStyle() {
  cv::TListGridStyle s;
  auto col = [](const char* Title, int Width, cv::TCellAlign Align) {
    cv::TListColumn c;
    c.Title = QString::fromUtf8(Title);
    c.Width = Width;
    c.Align = Align;
    return c;
  };
  s.Columns = {col("歌曲", 197, cv::TCellAlign::Left), col("类别", 78, cv::TCellAlign::Center),
               col("歌曲文件", 332, cv::TCellAlign::Left), col(kDeleteWord, 82, cv::TCellAlign::Center)};
  // Only the delete column acts on a click; its clicks reach GrdSongAction through ActionReleased.
  s.Columns[sgDelete].Action = true;
  s.ValuesPerRow = sgValues;
  s.KeyColumn = sgName;
  // RangeSelect gives the top..bottom selection that PNGSetClientClick deletes as a block.
  s.RangeSelect = true;
  return s;
}

QStringList RowOf(const cv::TSongFile& Song) {
  // Four values, in the column order of the enum, matching ValuesPerRow = sgValues.
  return {QString::fromStdString(Song.Name), QString::fromStdString(Song.Category),
          QString::fromStdString(Song.FileName), QString::fromUtf8(kDeleteWord)};
}

std::vector<QStringList> RowsOf(const std::vector<cv::TSongFile>& Songs) {
  std::vector<QStringList> rows;
  rows.reserve(Songs.size());
  for (const cv::TSongFile& s : Songs) rows.push_back(RowOf(s));
  return rows;
}

}  // namespace

TfrmSongMgr::TfrmSongMgr(QWidget* Owner, cv::TSettingsWindowContext Context)
    : QDialog(Owner), FContext(std::move(Context)) {
  // The player is made before the layout, and its graph waits for the first double click.
  FPreview = std::make_unique<cv::TPreviewPlayer>(FContext.MakeGraph, FContext.SongVolume);
  BuildLayout();
  // Refresh returns false only without a data module; throwing here means no window exists without
  // a library to show.
  if (!Refresh()) throw std::runtime_error("数据库未打开");
}

TfrmSongMgr::~TfrmSongMgr() = default;

void TfrmSongMgr::BuildLayout() {
  XWSkinForm1 = cv::SetUpToolWindow(*this, "frmSongMgr", "歌曲管理", QSize(734, 548));

  pngMove = new THoverFrame(cv::LoadStationPicture(QStringLiteral("hoverframe")), this);
  pngMove->setObjectName(QStringLiteral("pngMove"));
  struct TButtonDef {
    TPNGButton** Button;
    const char* Name;
    const char* Caption;
    const char* Picture;
    void (TfrmSongMgr::*Click)();
  };
  const TButtonDef buttons[] = {
      {&PNGSetStation, "PNGSetStation", "新增歌曲", "songadd", &TfrmSongMgr::PNGSetStationClick},
      {&PNGSetClient, "PNGSetClient", "删除歌曲", "songdelete", &TfrmSongMgr::PNGSetClientClick},
      {&PNGSetSong, "PNGSetSong", "目录添加", "songfolder", &TfrmSongMgr::PNGSetSongClick},
      {&PNGSetNotice, "PNGSetNotice", "重新刷新", "songreload", &TfrmSongMgr::PNGSetNoticeClick},
  };
  // Buttons run left to right from x 14, each placed 8 pixels after the previous one's width.
  int x = 14;
  for (const TButtonDef& d : buttons) {
    auto* b = new TPNGButton(this);
    b->setObjectName(QString::fromLatin1(d.Name));
    b->SetPicture(cv::LoadStationPicture(QString::fromLatin1(d.Picture)));
    b->SetCaption(QString::fromUtf8(d.Caption));
    b->move(x, 34);
    x += b->width() + 8;
    pngMove->Watch(b);
    // The member pointer comes from the table, so each button's command is decided by its row
    // there alone.
    cv::GuardedConnect(b, &TPNGButton::clicked, this, d.Click);
    *d.Button = b;
  }

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label1->setGeometry(470, 72, 250, 20);

  GrdSong = new TListGrid(SongStyle(), this);
  GrdSong->setObjectName(QStringLiteral("GrdSong"));
  GrdSong->setToolTip(QStringLiteral("鼠标双击可以播放当前歌曲"));
  GrdSong->setGeometry(10, 98, 714, 440);
  cv::GuardedConnect(GrdSong, &TListGrid::ActionReleased, this, &TfrmSongMgr::GrdSongAction);
  cv::GuardedConnect(GrdSong, &TListGrid::DoubleClicked, this, &TfrmSongMgr::GrdSongDblClick);
}

bool TfrmSongMgr::Refresh() {
  if (FContext.DataModule == nullptr) return false;
  // The whole grid is replaced by what ReadSongLibrary returns, dropping any rows shown before.
  GrdSong->LoadRows(RowsOf(cv::ReadSongLibrary(*FContext.DataModule)));
  ShowCount();
  return true;
}

void TfrmSongMgr::ShowCount() {
  Label1->setText(QStringLiteral("共有%1首歌曲").arg(GrdSong->DataRowCount()));
}

void TfrmSongMgr::PNGSetNoticeClick() { Refresh(); }

void TfrmSongMgr::PNGSetStationClick() {
  if (!FContext.Dialogs) return;
  const QStringList chosen =
      FContext.Dialogs->ChooseFiles(this, QString(), QStringLiteral("mp3文件|*.mp3|wma文件|*.wma|所有文件|*.*"), true);
  if (chosen.isEmpty()) return;
  // A path the seats' song list cannot carry would never come back in a request, and a pipe or
  // a device has nothing to play: not songs.
  cv::TSongTextCheck check;
  // One TSongTextCheck serves the whole choice, so its converters open only once.
  std::vector<std::string> files;
  std::vector<cv::TSkippedFile> skipped;
  for (const QString& f : chosen) {
    std::string path = f.toStdString();
    cv::TSkipReason reason{};
    if (cv::CheckSongFile(check, path, reason))
      files.push_back(std::move(path));
    else
      skipped.push_back({std::move(path), reason, false});
  }
  // Chosen files share no base folder, so an empty Base shows every skipped path whole.
  AddBatch(files, skipped, std::string());
}

void TfrmSongMgr::PNGSetSongClick() {
  if (!FContext.Dialogs) return;
  const QString folder = FContext.Dialogs->ChooseFolder(this, QStringLiteral("选择歌曲文件夹"));
  if (folder.isEmpty()) return;
  std::vector<std::string> files;
  std::vector<cv::TSkippedFile> skipped;
  // Skipped gathers refused names, refused folders and entries that are no regular file, all found
  // during the walk.
  cv::CollectFiles(folder.toStdString(), files, &skipped);
  // The chosen folder is the Base, so the note shows the skipped paths relative to it.
  AddBatch(files, skipped, folder.toStdString());
}

void TfrmSongMgr::AddBatch(const std::vector<std::string>& Files, const std::vector<cv::TSkippedFile>& Skipped,
                           const std::string& Base) {
  // After a database error nothing of the add was stored, and the operator sees that box only.
  if (!AddSongs(Files)) return;
  // The note follows only a stored batch, and only when something was left out.
  if (!Skipped.empty()) ShowMessageBox(cv::SkippedFilesText(Skipped, Base), cv::MB_ICONINFORMATION);
}

bool TfrmSongMgr::AddSongs(const std::vector<std::string>& Files) {
  // Nothing to add, or no data module, counts as success, so AddBatch still shows the note on
  // skipped files.
  if (Files.empty() || FContext.DataModule == nullptr) return true;
  std::vector<cv::TSongFile> added;
  // The lambda runs inside WriteDatabase's transaction, and added takes only what InsertSongFiles
  // returns, so songs already present add no rows.
  if (!cv::WriteDatabase(*FContext.DataModule, [&](cv::TSqlQuery& q) { added = cv::InsertSongFiles(q, Files); }))
    return false;
  // When nothing was new, FNote stays unmarked and the grid is untouched.
  if (added.empty()) return true;
  FNote.Changed();
  GrdSong->AppendRows(RowsOf(added));
  // The cursor moves to the last appended row, the newest song.
  GrdSong->SetRow(GrdSong->RowCount() - 1);
  ShowCount();
  return true;
}

bool TfrmSongMgr::DeleteSongs(const std::vector<std::string>& Files) {
  // Callers change the grid only after this returns true, so the rows always match what was
  // committed.
  if (!cv::WriteDatabase(*FContext.DataModule, [&](cv::TSqlQuery& q) { cv::DeleteSongFiles(q, Files); }))
    return false;
  FNote.Changed();
  return true;
}

void TfrmSongMgr::PNGSetClientClick() {
  int top = 0, bottom = 0;
  GrdSong->Selection(top, bottom);
  // An empty name in the top selected row, as in an empty grid, means there is nothing to delete,
  // so no question is asked.
  if (GrdSong->Cells(sgName, top).isEmpty()) return;
  if (ShowMessageBox("确认要删除您选中的歌曲吗？", cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2) != cv::IDYES)
    return;
  std::vector<std::string> files;
  // Rows top..bottom inclusive give the file paths, which are the songs' keys; for example, rows 3
  // to 5 delete three songs.
  for (int r = top; r <= bottom; ++r) files.push_back(GrdSong->Cells(sgFile, r).toStdString());
  if (!DeleteSongs(files)) return;
  // Rows leave the grid only after the delete has been stored.
  GrdSong->RemoveRows(top, bottom);
  ShowCount();
}

void TfrmSongMgr::GrdSongAction(int Col, int Row) {
  // Only the delete column's link acts; without a data module it does nothing.
  if (Col != sgDelete || FContext.DataModule == nullptr) return;
  if (!DeleteSongs({GrdSong->Cells(sgFile, Row).toStdString()})) return;
  GrdSong->RemoveRow(Row);
  ShowCount();
}

// The file column holds the full path, and the player ignores anything that is not a regular file.
void TfrmSongMgr::GrdSongDblClick(int Row) { FPreview->Play(GrdSong->Cells(sgFile, Row).toStdString()); }

void TfrmSongMgr::done(int Result) {
  // FNote.Closing runs before the base done on every way the dialog ends, so a change is never
  // closed without its note.
  cv::Guarded([&] { FNote.Closing(); });
  QDialog::done(Result);
}
