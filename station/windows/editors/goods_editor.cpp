/*
 * Edits the goods catalogue T3 through a list with a tab per category, a panel of boxes, and add,
 * modify, delete and shelf actions that write at once; add, modify and delete also mark the window
 * Changed for the restart note. Each grid row holds the six stored fields, the action word and a
 * hidden 0/1 off-shelf flag, and LoadList builds these rows from a query shaped by the tab and the
 * check box. Choosing a row copies it into the boxes, CheckBoxes validates them before an add or
 * modify, and changes the code makes to the grid go through FRowChoice.ByProgram so they do not
 * refill the boxes.
 */
#include "station/windows/editors/goods_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>


#include "base/clock.h"
#include "base/message_box.h"
#include "controls/label_button.h"
#include "controls/page_strips.h"
#include "controls/text_limit.h"
#include "desktop/error_boundary.h"
#include "station/db/data_module.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/typed_numbers.h"
#include "station/windows/editors/catalogue_panel.h"
#include "station/windows/editors/editor_database.h"
#include "station/windows/editors/typed_input.h"

namespace {

// Tab 0 shows all goods; tab i from 1 upward filters on F5 equal to kTabs[i].
const char* const kTabs[] = {"全部商品", "饮料类", "副食类", "香烟类", "快餐类", "点卡类", "其它类"};
// The categories the panel offers for a good.
const char* const kCategories[] = {"饮料类", "副食类", "香烟类", "快餐类", "点卡类"};
const char* const kPromotions[] = {"没有促销", "购买有送", "充值有送", "正在打折", "热销商品", "新到商品"};
// The shelf column shows the action rather than the state: 下架 on a good that is on the shelf, 上架
// on one taken off.
const QString kOffWord = QStringLiteral("下架");  // take off the shelf
const QString kOnWord = QStringLiteral("上架");   // put on the shelf

cv::TListGridStyle GoodsStyle(const std::function<QColor(int, int)>& WordColour) {
  cv::TListGridStyle s;
  s.Columns = {cv::GridColumn("条码", 104), cv::GridColumn("品名", 123, cv::TCellAlign::Left),
               cv::GridColumn("单位", 42),  cv::GridColumn("价格", 40),
               cv::GridColumn("类别", 42),  cv::GridColumn("促销信息", 69),
               cv::GridColumn("下架", 91)};
  s.Columns[cv::gcShelf].Action = true;
  // Both words have the same size; the pointer test measures one of them.
  s.Columns[cv::gcShelf].MeasureWord = kOffWord;
  s.ValuesPerRow = cv::GoodsValues;
  s.KeyColumn = cv::gcName;
  s.ActionColor = WordColour;
  return s;
}

// Turns a fixed array of UTF-8 texts into list items, taking the count from the array.
template <size_t N>
QStringList ItemsOf(const char* const (&Texts)[N]) {
  QStringList l;
  for (const char* t : Texts) l << QString::fromUtf8(t);
  return l;
}

std::string Std(const QString& S) { return S.toStdString(); }

}  // namespace

TfrmGoodSet::TfrmGoodSet(QWidget* Owner, TBaseDataModule& DataModule)
    : TEditorDialog(Owner, QStringLiteral("商品定义"), 771, 460, /*RestartNote=*/true), FDataModule(DataModule) {
  setObjectName(QStringLiteral("frmGoodSet"));
  BuildLayout();
  LoadList(0);
}

void TfrmGoodSet::BuildLayout() {
  auto* rows = new QVBoxLayout(Body());
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);

  XWSkinTab1 = new TXWSkinTab(Body());
  XWSkinTab1->setObjectName(QStringLiteral("XWSkinTab1"));
  XWSkinTab1->setFixedHeight(25);
  XWSkinTab1->SetColor(0xFFFFFF);
  XWSkinTab1->SetPenColor(0xE8E8E8);
  XWSkinTab1->SetSelColor(0x0000FF);
  XWSkinTab1->SetOverColor(0xFF0000);
  XWSkinTab1->SetLeftBgn(15);
  for (const char* t : kTabs) XWSkinTab1->AddTab(QString::fromUtf8(t));
  XWSkinTab1->SetTabChangeEvent([this](QObject* Sender, int Index) { XWSkinTab1TabChangeEvent(Sender, Index); });
  // The check box sits in a layout on the tab strip itself, pushed to its right end.
  auto* tabRow = new QHBoxLayout(XWSkinTab1);
  tabRow->setContentsMargins(0, 0, 10, 0);
  tabRow->addStretch(1);
  CheckBox1 = new QCheckBox(QStringLiteral("显示下架商品"), XWSkinTab1);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  tabRow->addWidget(CheckBox1);
  // Toggling the check box reloads the current tab with or without the goods that are off the
  // shelf.
  cv::GuardedConnect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
  rows->addWidget(XWSkinTab1);

  auto* columns = new QHBoxLayout;
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(3);
  rows->addLayout(columns, 1);
  // The word colour reads the row's hidden flag: blue for 0 (on the shelf), red otherwise.
  GrdGood = new TListGrid(GoodsStyle([this](int, int Row) {
                            return GrdGood->Cells(cv::gcOffShelf, Row) == QLatin1String("0") ? QColor(0, 0, 255)
                                                                                              : QColor(255, 0, 0);
                          }),
                          Body());
  GrdGood->setObjectName(QStringLiteral("GrdGood"));
  // Presses and row moves fill the panel, while a double click and the shelf word go to their own
  // handlers.
  FRowChoice.Watch(GrdGood, this, [this] { GrdGoodClick(); });
  cv::GuardedConnect(GrdGood, &TListGrid::ActionReleased, this, &TfrmGoodSet::GrdGoodAction);
  cv::GuardedConnect(GrdGood, &TListGrid::DoubleClicked, this, &TfrmGoodSet::GrdGoodDblClick);
  columns->addWidget(GrdGood, 1);

  cv::TCataloguePanel panel(Body(), 226, QStringLiteral("商品信息："));
  GroupBox1 = panel.GroupBox1;
  Label1 = panel.Label1;
  columns->addWidget(GroupBox1);
  ComboBox1 = new QComboBox(GroupBox1);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  ComboBox1->addItems(ItemsOf(kCategories));
  ComboBox1->setCurrentIndex(0);
  panel.AddRow("Label2", QStringLiteral("类别："), ComboBox1);
  Edit1 = panel.BarcodeBox();
  panel.AddRow("Label3", QStringLiteral("条码："), Edit1);
  Edit2 = panel.NameBox(40);
  panel.AddRow("Label4", QStringLiteral("品名："), Edit2);
  ComboBox2 = panel.UnitBox("ComboBox2");
  cv::SetMaxLength(ComboBox2, 10);
  panel.AddRow("Label5", QStringLiteral("单位："), ComboBox2);
  ComboBox3 = panel.CountBox("ComboBox3");
  ComboBox3->setEditText(QString());
  panel.AddRow("Label6", QStringLiteral("价格："), ComboBox3);
  ComboBox4 = new QComboBox(GroupBox1);
  ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
  ComboBox4->addItems(ItemsOf(kPromotions));
  ComboBox4->setCurrentIndex(0);
  panel.AddRow("Label7", QStringLiteral("促销："), ComboBox4);
  panel.AddButtons(LabelButton1, LabelButton2, LabelButton3);
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmGoodSet::LabelButton1Click);
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &TfrmGoodSet::LabelButton2Click);
  cv::GuardedConnect(LabelButton3, &TLabelButton::OnClick, this, &TfrmGoodSet::LabelButton3Click);
  Label8 = panel.AddNote("Label8", QStringLiteral("重要提示："));
  Label9 = panel.AddNote(
      "Label9",
      QStringLiteral("    客户端需要展现商品图片，请直接将图片以商品名称命名，并保存到客户端的安装目录下的文件夹“Pic”。"));
  Label10 = panel.AddNote("Label10", QStringLiteral("    商品图片文件格式支持jpg格式，推荐尺寸110*110。"));
  panel.Finish();
}

void TfrmGoodSet::LoadList(int Tab) {
  std::string sql = "Select F1, F2, F3, F4, F5, F6, F7 from T3";
  std::vector<std::string> params;
  if (Tab >= 1 && Tab < int(std::size(kTabs))) {
    sql += " where F5=?";
    params.emplace_back(kTabs[Tab]);
  }
  // For example, tab 2 with the check box cleared gives where F5=? and F7=0 with the parameter
  // 副食类, and tab 0 cleared gives where F7=0 alone.
  if (!CheckBox1->isChecked()) sql += params.empty() ? " where F7=0" : " and F7=0";
  sql += " order by F5 COLLATE PINYIN, F2 COLLATE PINYIN";
  cv::TRecords records;
  if (!cv::ReadDatabase(FDataModule, [&](cv::TSqlQuery& q) { records = cv::SelectRecords(q, sql, params); })) return;
  std::vector<QStringList> rows;
  rows.reserve(records.size());
  for (const cv::TRecord& r : records) {
    // Only an F7 of 0 or empty counts as on the shelf; 1 or any other value counts as off.
    const bool off = r[6] != "0" && !r[6].empty();
    QStringList row;
    for (int f = 0; f < 6; ++f) row << QString::fromStdString(r[size_t(f)]);
    // After the six fields come the action word and the flag, 1 for a good off the shelf and 0 for
    // one on it.
    row << (off ? kOnWord : kOffWord) << QString::fromLatin1(off ? "1" : "0");
    rows.push_back(std::move(row));
  }
  // Loading through ByProgram keeps the reload from filling the panel as the current row moves.
  FRowChoice.ByProgram([&] { GrdGood->LoadRows(std::move(rows)); });
}

void TfrmGoodSet::XWSkinTab1TabChangeEvent(QObject*, int Index) { LoadList(Index); }

void TfrmGoodSet::CheckBox1Click() { LoadList(XWSkinTab1->Index() < 0 ? 0 : XWSkinTab1->Index()); }

void TfrmGoodSet::GrdGoodClick() {
  const int row = GrdGood->Row();
  // A row without a name, such as the blank row of an empty list, leaves the boxes as they are.
  if (GrdGood->Cells(cv::gcName, row).isEmpty()) return;
  const int category = ComboBox1->findText(GrdGood->Cells(cv::gcCategory, row));
  // A category not in the list leaves the category box on its previous choice.
  if (category >= 0) ComboBox1->setCurrentIndex(category);
  Edit1->setText(GrdGood->Cells(cv::gcBarcode, row));
  Edit2->setText(GrdGood->Cells(cv::gcName, row));
  ComboBox2->setEditText(GrdGood->Cells(cv::gcUnit, row));
  ComboBox3->setEditText(GrdGood->Cells(cv::gcPrice, row));
  const QString promotion = GrdGood->Cells(cv::gcPromotion, row);
  // An empty promotion stands for 没有促销, the first choice.
  ComboBox4->setCurrentIndex(promotion.isEmpty() ? 0 : ComboBox4->findText(promotion));
}

// Checks the category, then the name, the unit and the price, and stops at the first failure with
// its message; the trimmed texts are written back, and the barcode may stay empty.
bool TfrmGoodSet::CheckBoxes(TGoodsBoxes& Boxes) {
  if (ComboBox1->currentIndex() < 0) {
    ShowMessageBox("请选择商品类别！", cv::MB_ICONINFORMATION);
    ComboBox1->setFocus();
    return false;
  }
  Edit1->setText(Edit1->text().trimmed());
  Edit2->setText(Edit2->text().trimmed());
  if (Edit2->text().isEmpty()) {
    ShowMessageBox("请输入商品名称！", cv::MB_ICONINFORMATION);
    Edit2->setFocus();
    return false;
  }
  ComboBox2->setEditText(ComboBox2->currentText().trimmed());
  if (ComboBox2->currentText().isEmpty()) {
    ShowMessageBox("请选择商品单位！", cv::MB_ICONINFORMATION);
    ComboBox2->setFocus();
    return false;
  }
  ComboBox3->setEditText(ComboBox3->currentText().trimmed());
  cv::TCurrency price;
  // The price must read as a currency amount and must not be below zero, so 0 is accepted.
  if (!cv::ReadTypedCurrency(ComboBox3->currentText(), price) || price.Raw < 0) {
    ShowMessageBox("请输入商品单价，请注意：单价不能为负数", cv::MB_ICONINFORMATION);
    return false;
  }
  Boxes.Barcode = Edit1->text();
  Boxes.Name = Edit2->text();
  Boxes.Unit = ComboBox2->currentText();
  Boxes.Price = ComboBox3->currentText();
  Boxes.Category = ComboBox1->currentText();
  // The first promotion choice is stored as empty text, which is how GrdGoodClick reads it back.
  Boxes.Promotion = ComboBox4->currentIndex() == 0 ? QString() : ComboBox4->currentText();
  return true;
}

void TfrmGoodSet::LabelButton1Click() {
  TGoodsBoxes b;
  if (!CheckBoxes(b)) return;
  cv::TTakenKey taken = cv::TTakenKey::None;
  // The duplicate test and the insert share one write: a taken key returns before the insert, so
  // ShowTakenKey below decides whether anything was added.
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    taken = cv::FindTakenKey(q, "T3", Std(b.Barcode), Std(b.Name), nullptr);
    if (taken != cv::TTakenKey::None) return;
    ResetQuery(q);
    // A new good always goes on the shelf with F7 set to 0, matching the 下架 word and the 0 flag
    // appended below.
    q.SetSQL("Insert into T3(F1, F2, F3, F4, F5, F6, F7) values(?, ?, ?, ?, ?, ?, 0)");
    for (const QString* v : {&b.Barcode, &b.Name, &b.Unit, &b.Price, &b.Category, &b.Promotion}) q.AddParam(Std(*v));
    q.ExecSQL();
  });
  if (!stored) return;
  if (cv::ShowTakenKey(taken, "您录入的商品名已存在，请重新录入！", Edit1, Edit2)) return;
  Changed = true;
  FRowChoice.ByProgram([&] {
    cv::AppendCatalogueRow(GrdGood, {b.Barcode, b.Name, b.Unit, b.Price, b.Category, b.Promotion, kOffWord,
                                     QStringLiteral("0")});
  });
}

void TfrmGoodSet::LabelButton2Click() {
  const int row = GrdGood->Row();
  // The row's name is the key of the update, so with no named row there is nothing to modify.
  const QString oldName = GrdGood->Cells(cv::gcName, row);
  if (oldName.isEmpty()) return;
  TGoodsBoxes b;
  if (!CheckBoxes(b)) return;
  cv::TTakenKey taken = cv::TTakenKey::None;
  const std::string old = Std(oldName);
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    // Passing the old name lets a good keep its own name, so changing only the price of 可乐 is no
    // clash.
    taken = cv::FindTakenKey(q, "T3", Std(b.Barcode), Std(b.Name), &old);
    if (taken != cv::TTakenKey::None) return;
    ResetQuery(q);
    q.SetSQL("Update T3 set F1=?, F2=?, F3=?, F4=?, F5=?, F6=? where F2=?");
    for (const QString* v : {&b.Barcode, &b.Name, &b.Unit, &b.Price, &b.Category, &b.Promotion}) q.AddParam(Std(*v));
    q.AddParam(old);
    q.ExecSQL();
  });
  if (!stored) return;
  if (cv::ShowTakenKey(taken, "您录入的商品名已存在，请重新录入！", Edit1, Edit2)) return;
  Changed = true;
  const QString values[] = {b.Barcode, b.Name, b.Unit, b.Price, b.Category, b.Promotion};
  // Only the six stored cells change; the shelf word and the flag stay as they were.
  for (int c = 0; c < 6; ++c) GrdGood->SetCells(c, row, values[c]);
}

void TfrmGoodSet::LabelButton3Click() {
  const int row = GrdGood->Row();
  const QString name = GrdGood->Cells(cv::gcName, row);
  if (name.isEmpty()) return;
  // The delete is keyed on the name shown in the row, and only a Yes goes on.
  if (ShowMessageBox("确定要删除【" + Std(name) + "】？", cv::MB_YESNO | cv::MB_ICONQUESTION) != cv::IDYES) return;
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    ResetQuery(q);
    q.SetSQL("Delete from T3 where F2=?");
    q.AddParam(Std(name));
    q.ExecSQL();
  });
  if (!stored) return;
  Changed = true;
  // Removing the row under ByProgram keeps the removal from filling the panel with the next row.
  FRowChoice.ByProgram([&] { GrdGood->RemoveRow(row); });
}

void TfrmGoodSet::GrdGoodAction(int Col, int Row) {
  // A release on the shelf word toggles at once, without the question the double click asks.
  if (Col == cv::gcShelf) ToggleShelf(Row);
}

void TfrmGoodSet::GrdGoodDblClick(int Row) {
  if (!GrdGood->Occupied(Row)) return;
  const QStringList asked = GrdGood->RowValues(Row);
  const std::string name = Std(asked.value(cv::gcName));
  // The question follows the flag: a good off the shelf is asked about going back on, and for one
  // on the shelf the question warns that customers will no longer be able to buy it.
  const std::string question = asked.value(cv::gcOffShelf) != QLatin1String("0")
                                   ? "确定需要将【" + name + "】上架吗？"
                                   : "将【" + name + "】下架后，顾客将不能购买这款商品了，确认继续吗？";
  // MB_DEFBUTTON2 makes No the default, so Enter on the question changes nothing.
  if (ShowMessageBox(question, cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2) != cv::IDYES) return;
  if (!GrdGood->Guard().Pass(cv::GetTickCount())) return;
  // The row asked about is toggled only where it still stands.
  if (GrdGood->RowValues(Row) != asked) return;
  ToggleShelf(Row);
}

void TfrmGoodSet::ToggleShelf(int Row) {
  const QString name = GrdGood->Cells(cv::gcName, Row);
  if (name.isEmpty()) return;
  // The new flag is the opposite of the row's: a row holding 0 writes 1 (off the shelf), and any
  // other value writes 0.
  const int flag = GrdGood->Cells(cv::gcOffShelf, Row) != QLatin1String("0") ? 0 : 1;
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    ResetQuery(q);
    q.SetSQL("Update T3 Set F7=? where F2=?");
    q.AddParam(flag);
    q.AddParam(Std(name));
    q.ExecSQL();
  });
  if (!stored) return;
  // A good taken off while off-shelf goods are hidden leaves the list; otherwise the row stays and
  // its word and flag flip, so 下架 with 0 becomes 上架 with 1.
  if (flag == 1 && !CheckBox1->isChecked()) {
    FRowChoice.ByProgram([&] { GrdGood->RemoveRow(Row); });
    return;
  }
  GrdGood->SetCells(cv::gcShelf, Row, flag == 1 ? kOnWord : kOffWord);
  GrdGood->SetCells(cv::gcOffShelf, Row, QString::number(flag));
}
