/*
 * Edits the consumables catalogue in T10: a grid of barcode, name, unit, interval and planned
 * quantity on the left, and the catalogue panel's boxes on the right. Picking a row copies it into
 * the boxes. The add, modify and delete buttons check the boxes with CheckBoxes, write T10 through
 * WriteDatabase, and then change the grid row in place instead of reloading. Rows are keyed by
 * name (F2), so updates and deletes find the entry by the name the grid shows. The interval is
 * stored as days and shown as text through IntervalText and IntervalDays.
 */
#include "station/windows/editors/consumables_editor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/message_box.h"
#include "controls/label_button.h"
#include "desktop/error_boundary.h"
#include "protocol/text_numbers.h"
#include "station/db/data_module.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/typed_numbers.h"
#include "station/windows/editors/catalogue_panel.h"
#include "station/windows/editors/typed_input.h"

namespace {

// The interval list: position, text, days stored.
struct TInterval {
  const char* Text;
  int Days;
};
// Positions in kChoices are the interval list's indices, so IntervalDays(1) gives 7; reordering
// this array changes which days each list entry stores.
const TInterval kChoices[] = {{"每天", 1}, {"每周", 7}, {"每月", 30}};
// Named in the grid but not offered by the list.
const TInterval kNamedOnly[] = {{"每季", 90}, {"每年", 360}};

std::string Std(const QString& S) { return S.toStdString(); }

cv::TListGridStyle CollarStyle() {
  cv::TListGridStyle s;
  s.Columns = {cv::GridColumn("条码", 104), cv::GridColumn("品名", 123, cv::TCellAlign::Left), cv::GridColumn("单位", 42),
               cv::GridColumn("时间间隔", 81), cv::GridColumn("领用数", 86)};
  s.ValuesPerRow = cv::CollarValues;
  s.KeyColumn = cv::ccName;
  return s;
}

}  // namespace

namespace cv {

// Days with no name here, such as 14, show as an empty cell.
QString IntervalText(int Days) {
  for (const TInterval& i : kChoices)
    if (i.Days == Days) return QString::fromUtf8(i.Text);
  for (const TInterval& i : kNamedOnly)
    if (i.Days == Days) return QString::fromUtf8(i.Text);
  return QString();
}

// Any index outside the list, including the -1 of no choice, gives 0, the "no interval" value that
// callers test for.
int IntervalDays(int Index) { return Index >= 0 && Index < int(std::size(kChoices)) ? kChoices[Index].Days : 0; }

}  // namespace cv

TfrmCollarSet::TfrmCollarSet(QWidget* Owner, TBaseDataModule& DataModule)
    : TEditorDialog(Owner, QStringLiteral("易耗品定义"), 696, 445, /*RestartNote=*/false), FDataModule(DataModule) {
  setObjectName(QStringLiteral("frmCollarSet"));
  BuildLayout();
  LoadList();
}

void TfrmCollarSet::BuildLayout() {
  auto* columns = new QHBoxLayout(Body());
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(3);
  GrdGood = new TListGrid(CollarStyle(), Body());
  GrdGood->setObjectName(QStringLiteral("GrdGood"));
  // Choosing a row in GrdGood fills the boxes; a double click runs the delete handler, which still
  // asks first.
  FRowChoice.Watch(GrdGood, this, [this] { GrdGoodClick(); });
  cv::GuardedConnect(GrdGood, &TListGrid::DoubleClicked, this, [this](int) { LabelButton3Click(); });
  columns->addWidget(GrdGood, 1);

  cv::TCataloguePanel panel(Body(), 230, QStringLiteral("易耗品信息："));
  GroupBox1 = panel.GroupBox1;
  Label1 = panel.Label1;
  columns->addWidget(GroupBox1);
  Edit1 = panel.BarcodeBox();
  panel.AddRow("Label2", QStringLiteral("条码："), Edit1);
  Edit2 = panel.NameBox(50);
  panel.AddRow("Label3", QStringLiteral("品名："), Edit2);
  ComboBox1 = panel.UnitBox("ComboBox1");
  panel.AddRow("Label4", QStringLiteral("单位："), ComboBox1);
  ComboBox2 = new QComboBox(GroupBox1);
  ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
  for (const TInterval& i : kChoices) ComboBox2->addItem(QString::fromUtf8(i.Text));
  ComboBox2->setCurrentIndex(0);
  panel.AddRow("Label11", QStringLiteral("规定领用时间："), ComboBox2);
  ComboBox3 = panel.CountBox("ComboBox3");
  ComboBox3->setCurrentIndex(0);
  panel.AddRow("Label5", QStringLiteral("规定领用数量："), ComboBox3);
  panel.AddButtons(LabelButton1, LabelButton2, LabelButton3);
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmCollarSet::LabelButton1Click);
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &TfrmCollarSet::LabelButton2Click);
  cv::GuardedConnect(LabelButton3, &TLabelButton::OnClick, this, &TfrmCollarSet::LabelButton3Click);
  Label8 = panel.AddNote("Label8", QStringLiteral("重要提示："));
  Label9 = panel.AddNote("Label9", QStringLiteral("  规定领用时间、规定领用数量均是计划数字，不是实际领用数值。"));
  panel.Finish();
}

void TfrmCollarSet::LoadList() {
  cv::TRecords records;
  if (!cv::ReadDatabase(FDataModule, [&](cv::TSqlQuery& q) {
        // Columns come back as F1, F2, F3, F5, F4, so r[3] holds the days and r[4] the quantity,
        // in grid column order.
        records = cv::SelectRecords(q, "Select F1, F2, F3, F5, F4 from T10 order by F2 COLLATE PINYIN");
      }))
    return;
  std::vector<QStringList> rows;
  rows.reserve(records.size());
  for (const cv::TRecord& r : records) {
    int days = 0;
    // A days value that is not a number, or that has no name, gives an empty interval cell.
    const QString interval = cv::TextToInt(r[3], days) ? cv::IntervalText(days) : QString();
    rows.push_back({QString::fromStdString(r[0]), QString::fromStdString(r[1]), QString::fromStdString(r[2]), interval,
                    QString::fromStdString(r[4])});
  }
  FRowChoice.ByProgram([&] { GrdGood->LoadRows(std::move(rows)); });
}

void TfrmCollarSet::GrdGoodClick() {
  const int row = GrdGood->Row();
  // A row with an empty name cell has nothing to copy.
  if (GrdGood->Cells(cv::ccName, row).isEmpty()) return;
  Edit1->setText(GrdGood->Cells(cv::ccBarcode, row));
  Edit2->setText(GrdGood->Cells(cv::ccName, row));
  ComboBox1->setEditText(GrdGood->Cells(cv::ccUnit, row));
  const QString interval = GrdGood->Cells(cv::ccInterval, row);
  // findText gives -1 for 每季 or 每年, which the list lacks; the add handler then refuses, and the
  // modify handler keeps the stored days.
  ComboBox2->setCurrentIndex(interval.isEmpty() ? -1 : ComboBox2->findText(interval));
  ComboBox3->setEditText(GrdGood->Cells(cv::ccQuantity, row));
}

bool TfrmCollarSet::CheckBoxes(TCollarBoxes& Boxes) {
  // The trimmed text is written back, so the boxes show exactly what gets stored; the barcode may
  // stay empty.
  Edit1->setText(Edit1->text().trimmed());
  Edit2->setText(Edit2->text().trimmed());
  if (Edit2->text().isEmpty()) {
    ShowMessageBox("请输入物品名称！", cv::MB_ICONINFORMATION);
    Edit2->setFocus();
    return false;
  }
  ComboBox1->setEditText(ComboBox1->currentText().trimmed());
  if (ComboBox1->currentText().isEmpty()) {
    ShowMessageBox("请输入或选择物品单位！", cv::MB_ICONINFORMATION);
    ComboBox1->setFocus();
    return false;
  }
  ComboBox3->setEditText(ComboBox3->currentText().trimmed());
  int quantity = 0;
  // ReadTypedInteger must parse the text and the result must be at least 1; "0" or text it cannot
  // read stops here.
  if (!cv::ReadTypedInteger(ComboBox3->currentText(), quantity) || quantity < 1) {
    ShowMessageBox("请输入物品规定领用数量，请注意：数量必须大于0", cv::MB_ICONINFORMATION);
    return false;
  }
  Boxes.Barcode = Edit1->text();
  Boxes.Name = Edit2->text();
  Boxes.Unit = ComboBox1->currentText();
  // The grid shows the text as typed, while T10 receives the number in PlanQty.
  Boxes.Quantity = ComboBox3->currentText();
  Boxes.PlanQty = quantity;
  return true;
}

void TfrmCollarSet::LabelButton1Click() {
  TCollarBoxes b;
  if (!CheckBoxes(b)) return;
  // No interval is chosen after a row whose interval the list does not offer: there are no
  // days to store for a new entry.
  const int days = cv::IntervalDays(ComboBox2->currentIndex());
  if (days == 0) {
    ShowMessageBox(cv::kIntervalMessage, cv::MB_ICONINFORMATION);
    ComboBox2->setFocus();
    return;
  }
  cv::TTakenKey taken = cv::TTakenKey::None;
  // The taken-key check and the insert run in the same write call, so a barcode or name already in
  // T10 returns before inserting.
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    taken = cv::FindTakenKey(q, "T10", Std(b.Barcode), Std(b.Name), nullptr);
    if (taken != cv::TTakenKey::None) return;
    ResetQuery(q);
    q.SetSQL("Insert into T10(F1, F2, F3, F4, F5) values(?, ?, ?, ?, ?)");
    q.AddParam(Std(b.Barcode));
    q.AddParam(Std(b.Name));
    q.AddParam(Std(b.Unit));
    q.AddParam(b.PlanQty);
    q.AddParam(days);
    q.ExecSQL();
  });
  // A failed write, or a taken key for which ShowTakenKey returns true, leaves the grid unchanged.
  if (!stored || cv::ShowTakenKey(taken, "您录入的品名已存在，请重新录入！", Edit1, Edit2)) return;
  FRowChoice.ByProgram([&] {
    // The new row goes into the grid without a reload, with the interval text of the list choice.
    cv::AppendCatalogueRow(GrdGood, {b.Barcode, b.Name, b.Unit, ComboBox2->currentText(), b.Quantity});
  });
}

void TfrmCollarSet::LabelButton2Click() {
  const int row = GrdGood->Row();
  const QString oldName = GrdGood->Cells(cv::ccName, row);
  if (oldName.isEmpty()) return;
  TCollarBoxes b;
  if (!CheckBoxes(b)) return;
  // Without a chosen interval the entry keeps the days it has.
  const int days = cv::IntervalDays(ComboBox2->currentIndex());
  const std::string old = Std(oldName);
  cv::TTakenKey taken = cv::TTakenKey::None;
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    // Unlike the insert, this passes the old name to FindTakenKey.
    taken = cv::FindTakenKey(q, "T10", Std(b.Barcode), Std(b.Name), &old);
    if (taken != cv::TTakenKey::None) return;
    ResetQuery(q);
    q.SetSQL(days != 0 ? "Update T10 set F1=?, F2=?, F3=?, F4=?, F5=? where F2=?"
                       : "Update T10 set F1=?, F2=?, F3=?, F4=? where F2=?");
    q.AddParam(Std(b.Barcode));
    q.AddParam(Std(b.Name));
    q.AddParam(Std(b.Unit));
    q.AddParam(b.PlanQty);
    if (days != 0) q.AddParam(days);
    q.AddParam(old);
    q.ExecSQL();
  });
  if (!stored || cv::ShowTakenKey(taken, "您录入的品名已存在，请重新录入！", Edit1, Edit2)) return;
  GrdGood->SetCells(cv::ccBarcode, row, b.Barcode);
  GrdGood->SetCells(cv::ccName, row, b.Name);
  GrdGood->SetCells(cv::ccUnit, row, b.Unit);
  // The interval cell changes only when days were written, matching the statement chosen above.
  if (days != 0) GrdGood->SetCells(cv::ccInterval, row, ComboBox2->currentText());
  GrdGood->SetCells(cv::ccQuantity, row, b.Quantity);
}

void TfrmCollarSet::LabelButton3Click() {
  // The row is read before the confirmation box and removed by that index after the delete.
  const int row = GrdGood->Row();
  const QString name = GrdGood->Cells(cv::ccName, row);
  if (name.isEmpty()) return;
  if (ShowMessageBox("确定要删除【" + Std(name) + "】？", cv::MB_YESNO | cv::MB_ICONQUESTION) != cv::IDYES) return;
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    ResetQuery(q);
    q.SetSQL("Delete from T10 where F2=?");
    q.AddParam(Std(name));
    q.ExecSQL();
  });
  if (!stored) return;
  FRowChoice.ByProgram([&] { GrdGood->RemoveRow(row); });
}
