/*
 * Builds the timed announcement dialog and keeps its grid in step with T8. The constructor creates
 * the preview player, lays out the grid and the time, interval and "添加" controls, then loads T8
 * ordered by time. "添加" validates the time and interval, lets the operator choose a file, drops
 * times already in the grid and inserts the rest in one transaction before reloading. The grid's
 * links play through the preview player or delete one row. Each committed write marks FNote, which
 * done() consults however the dialog closes.
 */
#include "station/windows/settings/timed_announcement_editor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/message_box.h"
#include "controls/label_button.h"
#include "controls/text_limit.h"
#include "desktop/error_boundary.h"
#include "station/db/data_module.h"
#include "station/db/station_settings.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/typed_numbers.h"
#include "station/windows/common/window_database.h"
#include "station/windows/settings/announcement_times.h"
#include "station/windows/settings/key_char_filter.h"
#include "station/windows/settings/preview_player.h"
#include "station/windows/settings/sound_folder_path.h"
#include "station/windows/settings/tool_window.h"

namespace {

// Values of a GrdBCTimer row: four columns and the stored file.
enum { btTime, btTitle, btPlay, btDelete, btFile, btValues };

cv::TListGridStyle TimerStyle() {
  cv::TListGridStyle s;
  auto col = [](const char* Title, int Width, cv::TCellAlign Align, bool Action) {
    cv::TListColumn c;
    c.Title = QString::fromUtf8(Title);
    c.Width = Width;
    c.Align = Align;
    c.Action = Action;
    // The pointer test measures a two-character word, as both links are.
    if (Action) c.MeasureWord = QStringLiteral("播放");
    return c;
  };
  s.Columns = {col("时间", 104, cv::TCellAlign::Center, false), col("主题", 185, cv::TCellAlign::Left, false),
               col("播放", 63, cv::TCellAlign::Center, true), col("删除", 93, cv::TCellAlign::Center, true)};
  s.ValuesPerRow = btValues;
  // Rows are keyed by time, the value that delete uses to find a row in T8.
  s.KeyColumn = btTime;
  return s;
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const char* Text, int X, int Y) {
  auto* l = new QLabel(QString::fromUtf8(Text), Parent);
  l->setObjectName(QString::fromLatin1(Name));
  l->setTextFormat(Qt::PlainText);
  l->adjustSize();
  // Centres the label in a 22-pixel line; a label 16 pixels high, for example, sits 3 pixels below
  // Y.
  l->move(X, Y + (22 - l->height()) / 2);
  return l;
}

QComboBox* MakeCombo(QWidget* Parent, const char* Name, int X, int Y, int Width) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QString::fromLatin1(Name));
  c->setGeometry(X, Y, Width, 22);
  return c;
}

const char* const kChooseTime = "请先选择定时播放的时间！";

}  // namespace

TfrmBCTimer::TfrmBCTimer(QWidget* Owner, cv::TSettingsWindowContext Context)
    : QDialog(Owner), FContext(std::move(Context)) {
  // The preview player is made before the layout so that PlayRow always has one to use.
  FPreview = std::make_unique<cv::TPreviewPlayer>(FContext.MakeGraph, FContext.AnnouncementVolume);
  BuildLayout();
  if (FContext.DataModule == nullptr) throw std::runtime_error("数据库未打开");
  LoadTimerList();
}

TfrmBCTimer::~TfrmBCTimer() = default;

void TfrmBCTimer::BuildLayout() {
  XWSkinForm1 = cv::SetUpToolWindow(*this, "frmBCTimer", "定时广播设置", QSize(498, 400));

  GrdBCTimer = new TListGrid(TimerStyle(), this);
  GrdBCTimer->setObjectName(QStringLiteral("GrdBCTimer"));
  GrdBCTimer->setGeometry(10, 34, 478, 316);
  cv::GuardedConnect(GrdBCTimer, &TListGrid::ActionReleased, this, &TfrmBCTimer::GrdBCTimerAction);
  cv::GuardedConnect(GrdBCTimer, &TListGrid::DoubleClicked, this, &TfrmBCTimer::GrdBCTimerDblClick);

  const int y = 362;
  Label1 = MakeLabel(this, "Label1", "播音时间：", 12, y);
  ComboBox1 = MakeCombo(this, "ComboBox1", Label1->x() + Label1->width() + 2, y, 46);
  Label2 = MakeLabel(this, "Label2", "时", ComboBox1->x() + 50, y);
  ComboBox2 = MakeCombo(this, "ComboBox2", Label2->x() + Label2->width() + 4, y, 46);
  Label3 = MakeLabel(this, "Label3", "分", ComboBox2->x() + 50, y);
  Label4 = MakeLabel(this, "Label4", "间隔", Label3->x() + Label3->width() + 12, y);
  ComboBox3 = MakeCombo(this, "ComboBox3", Label4->x() + Label4->width() + 4, y, 52);
  Label5 = MakeLabel(this, "Label5", "分钟，用于批量添加", ComboBox3->x() + 56, y);
  LabelButton1 = new TLabelButton(this);
  LabelButton1->setObjectName(QStringLiteral("LabelButton1"));
  LabelButton1->SetCaption(QStringLiteral("添加"));
  LabelButton1->setGeometry(width() - 12 - 60, y, 60, 22);
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmBCTimer::LabelButton1Click);

  // The item index equals the hour or minute itself, which LabelButton1Click relies on when it
  // computes index * 60 + index.
  for (int h = 0; h < 24; ++h) ComboBox1->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
  for (int m = 0; m < 60; ++m) ComboBox2->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
  ComboBox1->setCurrentIndex(0);
  ComboBox2->setCurrentIndex(0);
  ComboBox3->setEditable(true);
  ComboBox3->setInsertPolicy(QComboBox::NoInsert);
  ComboBox3->addItems({QStringLiteral("00"), QStringLiteral("30"), QStringLiteral("45"), QStringLiteral("60"),
                       QStringLiteral("120"), QStringLiteral("720")});
  cv::SetMaxLength(ComboBox3, 3);
  // "00" means an interval of 0, which adds a single row.
  ComboBox3->setEditText(QStringLiteral("00"));
  // Backspace, Enter, '&', '(' and digits, as the box always let through; anything else typed
  // is dropped (pasted text is read strictly when the batch is added).
  new cv::TKeyCharFilter(ComboBox3, [](QChar c) {
    return c == QChar(8) || c == QChar(13) || c == QLatin1Char('&') || c == QLatin1Char('(') ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
  });
  cv::GuardedConnect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox2->setFocus(); });
  // Choosing an item moves focus on, from the hour to the minute and from the interval back to the
  // hour.
  cv::GuardedConnect(ComboBox3, &QComboBox::activated, this, [this] { ComboBox1->setFocus(); });
}

void TfrmBCTimer::LoadTimerList() {
  std::vector<QStringList> rows;
  // The constant texts fill the two link columns, and F3, the stored file, becomes the hidden
  // fifth value.
  for (const cv::TRecord& r : cv::ReadRecords(*FContext.DataModule, "Select F1, F2, '播放', '删除', F3 from T8 order by F1")) {
    QStringList& row = rows.emplace_back();
    for (const std::string& f : r) row << QString::fromStdString(f);
  }
  GrdBCTimer->LoadRows(std::move(rows));
}

void TfrmBCTimer::LabelButton1Click() {
  // The boxes start at index 0, so -1 appears only when nothing is selected.
  if (ComboBox1->currentIndex() < 0) {
    ShowMessageBox(kChooseTime, cv::MB_ICONINFORMATION);
    ComboBox1->setFocus();
    return;
  }
  if (ComboBox2->currentIndex() < 0) {
    ShowMessageBox(kChooseTime, cv::MB_ICONINFORMATION);
    ComboBox2->setFocus();
    return;
  }
  // The trimmed text is written back, so the box shows exactly what is parsed.
  ComboBox3->setEditText(ComboBox3->currentText().trimmed());
  int interval = -1;
  // Zero is accepted as a single add, while a negative value or text that does not parse is
  // refused.
  if (!cv::ReadTypedInteger(ComboBox3->currentText(), interval) || interval < 0) {
    ShowMessageBox("请先输入间隔时间，请注意：间隔时间为0时，代表只添加一次", cv::MB_ICONINFORMATION);
    ComboBox3->setFocus();
    return;
  }

  std::string path, stored;
  if (!cv::ChooseSoundFile(this, FContext, cv::kTimedFolder, path, stored)) return;
  // The title is the file name without its extension, so 叮咚.wav gives 叮咚.
  const std::string title = std::filesystem::path(path).stem().string();

  // Every time already in the list is reported before anything is written.
  std::vector<std::string> times;
  // The start minute is the hour times 60 plus the minute, so 08:30 gives 510. BatchMinutes gives
  // the batch's minutes from that start and the interval.
  for (int minute : cv::BatchMinutes(ComboBox1->currentIndex() * 60 + ComboBox2->currentIndex(), interval)) {
    const std::string time = cv::MinuteText(minute);
    bool listed = false;
    // Each time is compared in MinuteText form with the grid's time column, and the scan stops at
    // the first match.
    for (int r = 1; r < GrdBCTimer->RowCount() && !listed; ++r) listed = GrdBCTimer->Cells(btTime, r).toStdString() == time;
    if (listed)
      ShowMessageBox(time + "已添加了，不能再添加！", cv::MB_ICONINFORMATION);
    else
      times.push_back(time);
  }
  // If every time was already listed, no file row is written and the grid is left as it is.
  if (times.empty()) return;
  if (!cv::WriteDatabase(*FContext.DataModule, [&](cv::TSqlQuery& q) {
        for (const std::string& time : times) {
          ResetQuery(q);
          q.SetSQL("Insert into T8(F1, F2, F3) values(?, ?, ?)");
          q.AddParam(time);
          q.AddParam(title);
          q.AddParam(stored);
          q.ExecSQL();
        }
      }))
    return;
  // A change is noted only after a committed write, so a failed transaction adds no restart note.
  FNote.Changed();
  LoadTimerList();
}

void TfrmBCTimer::GrdBCTimerAction(int Col, int Row) {
  if (Col == btPlay) {
    PlayRow(Row);
    return;
  }
  if (Col != btDelete) return;
  if (!cv::WriteDatabase(*FContext.DataModule, [&](cv::TSqlQuery& q) {
        ResetQuery(q);
        q.SetSQL("Delete from T8 where F1=?");
        // Times in the grid are unique because adding refuses a listed time, so this deletes
        // exactly the clicked row.
        q.AddParam(GrdBCTimer->Cells(btTime, Row).toStdString());
        q.ExecSQL();
      }))
    return;
  FNote.Changed();
  // The row is removed directly rather than reloading T8, since only this one row changed.
  GrdBCTimer->RemoveRow(Row);
}

void TfrmBCTimer::GrdBCTimerDblClick(int Row) {
  // A double click on an empty row does nothing.
  if (GrdBCTimer->Occupied(Row)) PlayRow(Row);
}

void TfrmBCTimer::PlayRow(int Row) {
  const QString file = GrdBCTimer->Cells(btFile, Row);
  // A row without a stored file has nothing to play.
  if (file.isEmpty()) return;
  FPreview->Play(cv::ProgramFilePath(FContext.ProgramDir, file.toStdString()));
}

void TfrmBCTimer::done(int Result) {
  // Guarded keeps a failure in Closing from stopping the dialog from closing.
  cv::Guarded([&] { FNote.Closing(); });
  QDialog::done(Result);
}
