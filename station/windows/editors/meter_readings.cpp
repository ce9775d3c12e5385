/*
 * Shows the seven days ending today for the water and the electricity meter in two grids, marks
 * the days up to the latest recorded one as fixed, and lets the operator type readings into the
 * open days through one line edit laid over the chosen cell. The edit writes each change straight
 * into its grid cell, so the grids hold everything typed and saving reads only them. FEditGrid and
 * FEditRow name the cell being edited and are null while the edit is hidden. Each grid's hidden
 * lock column decides which cells may be opened and which are saved.
 */
#include "station/windows/editors/meter_readings.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "base/clock.h"
#include "base/message_box.h"
#include "controls/label_button.h"
#include "controls/text_limit.h"
#include "desktop/error_boundary.h"
#include "station/db/data_module.h"
#include "station/windows/common/date_format.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/station_font.h"
#include "station/windows/common/typed_numbers.h"
#include "station/windows/editors/editor_grid.h"
#include "station/windows/editors/typed_input.h"

namespace {

// T13.F5 of each grid.
constexpr int kWater = 1;
constexpr int kElectricity = 0;
const QString kFixed = QStringLiteral("1");

std::string Std(const QString& S) { return S.toStdString(); }

}  // namespace

TfrmRecWater::TfrmRecWater(QWidget* Owner, TBaseDataModule& DataModule)
    : TEditorDialog(Owner, QStringLiteral("水电度数记录"), 569, 343, /*RestartNote=*/false), FDataModule(DataModule) {
  setObjectName(QStringLiteral("frmRecWater"));
  const cv::TLocalTime now = cv::Now();
  Today = QDate(now.Year, now.Month, now.Day);

  auto* rows = new QVBoxLayout(Body());
  rows->setContentsMargins(14, 14, 14, 8);
  rows->setSpacing(10);
  auto* grids = new QHBoxLayout;
  grids->setSpacing(30);
  grids->addStretch(1);
  GrdWater = MakeGrid("GrdWater", "水表度数");
  GrdAmmeter = MakeGrid("GrdAmmeter", "电表度数");
  grids->addWidget(GrdWater);
  grids->addWidget(GrdAmmeter);
  grids->addStretch(1);
  rows->addLayout(grids);
  rows->addStretch(1);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(10);
  Label1 = cv::MakeLabel(Body(), "Label1", QStringLiteral("温馨提示：输入回车后，会自动移到下一行。"));
  QPalette green = Label1->palette();
  green.setColor(QPalette::WindowText, QColor(0, 128, 0));
  Label1->setPalette(green);
  bottom->addWidget(Label1, 1);
  LabelButton1 = cv::MakeButton(Body(), "LabelButton1", QStringLiteral("保存"), 64);
  LabelButton2 = cv::MakeButton(Body(), "LabelButton2", QStringLiteral("取消"), 64);
  bottom->addWidget(LabelButton1);
  bottom->addWidget(LabelButton2);
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmRecWater::LabelButton1Click);
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &QDialog::reject);
  rows->addLayout(bottom);

  Edit1 = new QLineEdit(Body());
  Edit1->setObjectName(QStringLiteral("Edit1"));
  cv::SetMaxLength(Edit1, cv::kMaxReadingDigits);
  Edit1->setFixedSize(103, 30);
  Edit1->setFont(cv::StationFont(16));
  QPalette blue = Edit1->palette();
  blue.setColor(QPalette::Text, QColor(0, 0, 255));
  Edit1->setPalette(blue);
  // Only digits can be typed, at most kMaxReadingDigits of them. The event filter installed next
  // lets eventFilter see Enter and the arrow keys before the edit does.
  cv::FilterTypedKeys(Edit1, cv::kDigitKeys);
  Edit1->installEventFilter(this);
  Edit1->hide();
  cv::GuardedConnect(Edit1, &QLineEdit::textChanged, this, &TfrmRecWater::Edit1Change);

  FillGrid(GrdWater, kWater);
  FillGrid(GrdAmmeter, kElectricity);
}

TListGrid* TfrmRecWater::MakeGrid(const char* Name, const char* Title) {
  cv::TListGridStyle s;
  s.Columns = {cv::GridColumn("日期", 145), cv::GridColumn(Title, 102)};
  s.Columns[cv::mcDate].Color = QColor(0, 0, 0);
  s.Columns[cv::mcReading].Color = QColor(0, 0, 128);
  s.ValuesPerRow = cv::MeterValues;
  s.RowSelect = false;
  s.SelectionBar = false;
  s.RowHeight = 30;
  auto* grid = new TListGrid(std::move(s), Body());
  grid->setObjectName(QString::fromLatin1(Name));
  grid->setFont(cv::StationFont(12));
  // The header and seven days, each 30 pixels and a grid line.
  grid->setFixedSize(145 + 102 + 2, (cv::kMeterDays + 1) * 31);
  grid->viewport()->installEventFilter(this);
  cv::GuardedConnect(grid, &QAbstractItemView::pressed, this, [this, grid](const QModelIndex& Index) {
    // Only a left press opens the editor. The model's row is raised by one to match the numbering
    // from 1 to kMeterDays that Cells, CellRect and FindBadReading use.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) GrdWaterMouseDown(grid, Index.column(), Index.row() + 1);
  });
  return grid;
}

void TfrmRecWater::FillGrid(TListGrid* Grid, int Meter) {
  std::vector<QStringList> rows;
  for (int i = 0; i < cv::kMeterDays; ++i)
    rows.push_back({Today.addDays(i - (cv::kMeterDays - 1)).toString(cv::StationDateFormat()), QStringLiteral("-"), kFixed});
  // The same date strings bound the query and are compared with F1 below, so a record is matched
  // only when T13.F1 holds the date in this format.
  const std::string first = Std(rows.front()[cv::mcDate]), last = Std(rows.back()[cv::mcDate]);
  cv::TRecords records;
  const bool read = cv::ReadDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    records = cv::SelectRecords(q, "Select F1, F2 from T13 where F5=? and F1>=? and F1<=? order by F1 limit 7",
                                {std::to_string(Meter), first, last});
  });
  // Every day after the latest recorded one is open; without a reading all seven are. When the
  // readings could not be read no day is open, so that none can be recorded twice.
  int lastRecorded = read ? -1 : cv::kMeterDays - 1;
  // Records on the first and third days match rows[0] and rows[2], so lastRecorded ends at 2. Rows
  // 0 to 2 stay fixed (rows[1] keeps "-") and rows 3 to 6 are cleared and become open.
  for (const cv::TRecord& r : records)
    for (int i = 0; i < cv::kMeterDays; ++i)
      if (Std(rows[size_t(i)][cv::mcDate]) == r[0]) {
        rows[size_t(i)][cv::mcReading] = QString::fromStdString(r[1]);
        lastRecorded = i;
      }
  for (int i = lastRecorded + 1; i < cv::kMeterDays; ++i) {
    rows[size_t(i)][cv::mcReading].clear();
    rows[size_t(i)][cv::mcLock].clear();
  }
  Grid->LoadRows(std::move(rows));
}

void TfrmRecWater::GrdWaterMouseDown(TListGrid* Grid, int Col, int Row) {
  // Any press outside an open reading cell closes the editor, and what was typed stays in its
  // cell.
  if (Col != cv::mcReading || Row < 1 || Grid->Cells(cv::mcLock, Row) == kFixed) {
    HideEditor();
    return;
  }
  ShowEditor(Grid, Row);
}

void TfrmRecWater::ShowEditor(TListGrid* Grid, int Row) {
  FEditGrid = nullptr;  // the cell's own text is not a change
  Grid->SetRow(Row);
  const QRect cell = Grid->CellRect(cv::mcReading, Row);
  // The cell rectangle is in viewport coordinates. Mapping it to Body places the edit, a child of
  // Body, over the cell.
  Edit1->move(Grid->viewport()->mapTo(Body(), cell.topLeft()));
  Edit1->setText(Grid->Cells(cv::mcReading, Row));
  // Set only after setText, so the text loaded from the new cell is not written into the row that
  // was edited before.
  FEditGrid = Grid;
  FEditRow = Row;
  Edit1->show();
  Edit1->raise();
  Edit1->selectAll();
  Edit1->setFocus();
}

void TfrmRecWater::HideEditor() {
  Edit1->hide();
  FEditGrid = nullptr;
}

void TfrmRecWater::Edit1Change() {
  // Writes each keystroke into the cell at once. While the editor is hidden nothing is written.
  if (FEditGrid != nullptr) FEditGrid->SetCells(cv::mcReading, FEditRow, Edit1->text());
}

bool TfrmRecWater::MoveEditor(int Step) {
  if (FEditGrid == nullptr) return false;
  const int next = FEditRow + Step;
  // Stops at both ends and at a fixed row. Open rows follow the fixed ones without gaps, so Up
  // from the first open row returns false. With rows 4 to 7 open, Down on row 7 gives 8, and the
  // editor stays on row 7.
  if (next < 1 || next > cv::kMeterDays || FEditGrid->Cells(cv::mcLock, next) == kFixed) return false;
  ShowEditor(FEditGrid, next);
  return true;
}

bool TfrmRecWater::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Edit1 && Event->type() == QEvent::KeyPress) {
    // The three keys stay with the editor whether it moved or not: Enter never reaches the
    // window's buttons.
    switch (static_cast<QKeyEvent*>(Event)->key()) {
      case Qt::Key_Down:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        cv::Guarded([&] { MoveEditor(1); });
        return true;
      case Qt::Key_Up:
        cv::Guarded([&] { MoveEditor(-1); });
        return true;
      default:
        break;
    }
  }
  if ((Watched == GrdWater->viewport() || Watched == GrdAmmeter->viewport()) &&
      Event->type() == QEvent::MouseButtonPress)
    cv::Guarded([&] { HideEditor(); });  // a press on an open reading cell shows it again (pressed)
  return TEditorDialog::eventFilter(Watched, Event);
}

void TfrmRecWater::mousePressEvent(QMouseEvent* Event) {
  // A press on the window outside the grids also closes the editor.
  cv::Guarded([&] { HideEditor(); });
  TEditorDialog::mousePressEvent(Event);
}

bool TfrmRecWater::FindBadReading(TListGrid*& Grid, int& Row) const {
  for (TListGrid* g : {GrdWater, GrdAmmeter})
    for (int r = 1; r <= cv::kMeterDays; ++r) {
      const QString reading = g->Cells(cv::mcReading, r);
      // Fixed and empty cells are skipped. The water grid is searched before the electricity grid,
      // each from its oldest day.
      if (g->Cells(cv::mcLock, r) == kFixed || reading.isEmpty()) continue;
      if (!cv::IsTypedDigits(reading, cv::kMaxReadingDigits)) {
        Grid = g;
        Row = r;
        return true;
      }
    }
  return false;
}

void TfrmRecWater::LabelButton1Click() {
  // Closing the editor first loses nothing, because Edit1Change has already put each keystroke
  // into its cell.
  HideEditor();
  TListGrid* bad = nullptr;
  int badRow = 0;
  if (FindBadReading(bad, badRow)) {
    // Names the day and the meter, then reopens the editor on that cell so the operator can type
    // the reading again.
    ShowMessageBox("请重新录入" + Std(bad->Cells(cv::mcDate, badRow)) + "的" + (bad == GrdWater ? "水表" : "电表") +
                       "度数：度数只能是数字！",
                   cv::MB_ICONINFORMATION);
    ShowEditor(bad, badRow);
    return;
  }
  // No is the default button, so pressing Enter on the question does not save.
  if (ShowMessageBox("已确认您录入的数字没有问题吗？", cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2) != cv::IDYES)
    return;
  // One timestamp for every row of this saving.
  const std::string now = cv::FormatDateTimeMs(cv::Now());
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    for (const auto& [grid, meter] : {std::pair{GrdWater, kWater}, std::pair{GrdAmmeter, kElectricity}})
      for (int r = 1; r <= cv::kMeterDays; ++r) {
        const QString reading = grid->Cells(cv::mcReading, r);
        // Uses the same skip as FindBadReading, so only cells that were checked are inserted.
        if (reading.isEmpty() || grid->Cells(cv::mcLock, r) == kFixed) continue;
        ResetQuery(q);
        q.SetSQL("Insert into T13(F1, F2, F3, F5) values(?, ?, ?, ?)");
        q.AddParam(Std(grid->Cells(cv::mcDate, r)));
        q.AddParam(Std(reading));
        q.AddParam(now);
        q.AddParam(meter);
        q.ExecSQL();
      }
  });
  // When the write fails, the window stays open with the readings still in the grids, so saving
  // can be repeated.
  if (stored) accept();
}
