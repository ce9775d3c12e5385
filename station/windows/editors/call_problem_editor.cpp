/*
 * Edits the call problems stored in T7 through the shared short-list editor. ServiceKind supplies
 * the captions, messages, grid columns and SQL, and this class adds a panel of three radio buttons
 * that pick the call type. RowOf turns each listed record into a grid row, and InsertEntry writes
 * a new problem with the chosen type. Listing, deleting and the 10-entry limit run in
 * TShortListEditor.
 */
#include "station/windows/editors/call_problem_editor.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "desktop/error_boundary.h"
#include "protocol/text_numbers.h"
#include "station/db/data_module.h"
#include "station/windows/editors/editor_grid.h"

namespace {

// Hidden after the shown columns: the call type as a number and the record id.
enum { scNumber, scType, scText, scDelete, scTypeValue, scId, ServiceValues };

cv::TShortListKind ServiceKind() {
  cv::TShortListKind k;
  k.Caption = "呼叫问题设置                     最多可以录入10条";
  k.ClientHeight = 336;
  k.MaxLength = 50;
  k.EmptyMessage = "请先输入呼叫问题，注意：最多允许25个汉字！";
  k.FullMessage = "系统只允许设置10项呼叫问题，如有需要增加，请联系客服！";
  k.DeleteQuestion = "确定要删除本条呼叫问题吗？";
  k.Grid.Columns = {cv::GridColumn("序号", 39), cv::GridColumn("类型", 70),
                    cv::GridColumn("呼叫问题", 351, cv::TCellAlign::Left), cv::GridColumn("删除", 64)};
  // Only the 删除 column reacts to clicks. A ValuesPerRow of 6 keeps the type value and the id in
  // each row beside the 4 shown columns.
  k.Grid.Columns[scDelete].Action = true;
  k.Grid.ValuesPerRow = ServiceValues;
  k.Grid.KeyColumn = scNumber;
  k.Grid.RenumberColumn = scNumber;
  k.IdColumn = scId;
  // Record[0] is F1 (type), Record[1] is F2 (text) and Record[2] is F0 (id), the order RowOf reads
  // them in.
  k.ListSql = "Select F1, F2, F0 from T7 order by F0 limit 10";
  k.DeleteSql = "Delete from T7 where F0=?";
  return k;
}

}  // namespace

namespace cv {

QString CallTypeText(int Type) {
  switch (Type) {
    case 0:
      return QStringLiteral("呼叫网管");
    case 1:
      return QStringLiteral("呼叫服务员");
    case 2:
      return QStringLiteral("呼叫技术员");
    default:
      return QString();
  }
}

}  // namespace cv

TfrmServiceSet::TfrmServiceSet(QWidget* Owner, TBaseDataModule& DataModule)
    : TShortListEditor(Owner, DataModule, ServiceKind()) {
  setObjectName(QStringLiteral("frmServiceSet"));
  TypePanel = cv::MakeGreyPanel(Body(), "TypePanel");
  auto* types = new QHBoxLayout(TypePanel);
  types->setContentsMargins(60, 3, 8, 3);
  types->setSpacing(24);
  const char* const captions[] = {"呼叫网管", "呼叫服务员", "呼叫技术员"};
  // These point at the member fields, so the loop fills RadioButton1 to RadioButton3 in caption
  // order.
  QRadioButton** buttons[] = {&RadioButton1, &RadioButton2, &RadioButton3};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(captions[i]), TypePanel);
    b->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
    cv::GuardedConnect(b, &QRadioButton::clicked, this, &TfrmServiceSet::RadioButton1Click);
    types->addWidget(b);
    *buttons[i] = b;
  }
  types->addStretch(1);
  // Checked at start, so a new entry defaults to type 0.
  RadioButton1->setChecked(true);
  TopRows()->addWidget(TypePanel);
  LoadList();
}

void TfrmServiceSet::RadioButton1Click() {
  // Every type button lands here; selecting the text lets the next keystrokes replace what Edit1
  // holds.
  Edit1->selectAll();
  Edit1->setFocus();
}

QStringList TfrmServiceSet::RowOf(const cv::TRecord& Record) const {
  int type = -1;
  // A type other than the three (from data not written here) shows no type text.
  const QString typeText = cv::TextToInt(Record[0], type) ? cv::CallTypeText(type) : QString();
  // The number cell is left empty because scNumber is the grid's RenumberColumn.
  return {QString(),
          typeText,
          QString::fromStdString(Record[1]),
          QStringLiteral("删除"),
          QString::fromStdString(Record[0]),
          QString::fromStdString(Record[2])};
}

void TfrmServiceSet::InsertEntry(cv::TSqlQuery& Query, const std::string& Text) {
  // Button 3 wins over 2, which wins over 1; with only RadioButton2 checked the type is 1.
  const int type = RadioButton3->isChecked() ? 2 : RadioButton2->isChecked() ? 1 : 0;
  ResetQuery(Query);
  Query.SetSQL("Insert into T7(F1, F2) values(?, ?)");
  Query.AddParam(type);
  Query.AddParam(Text);
  Query.ExecSQL();
}
