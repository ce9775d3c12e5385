/*
 * Builds the common window of a short editable list: an input line with an add button above a
 * grid, with the grid and the statements coming from the TShortListKind a subclass passes in.
 * Adding trims and checks the text, writes it through the subclass's InsertEntry and reloads the
 * list. Deleting runs DeleteSql with the id from the row's hidden column and removes only that
 * row. Changed is set after each successful write.
 */
#include "station/windows/editors/short_list_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "base/clock.h"
#include "base/message_box.h"
#include "controls/text_limit.h"
#include "desktop/error_boundary.h"
#include "station/db/data_module.h"
#include "station/windows/common/station_pictures.h"
#include "station/windows/editors/typed_input.h"

// Caption and ClientHeight are read for the base class before Kind is moved into FKind. The base
// is built first, so this order holds.
TShortListEditor::TShortListEditor(QWidget* Owner, TBaseDataModule& DataModule, cv::TShortListKind Kind)
    : TEditorDialog(Owner, QString::fromUtf8(Kind.Caption), 579, Kind.ClientHeight, /*RestartNote=*/true),
      FDataModule(DataModule),
      FKind(std::move(Kind)) {
  auto* rows = new QVBoxLayout(Body());
  rows->setContentsMargins(0, 4, 0, 0);
  rows->setSpacing(4);
  FTopRows = new QVBoxLayout;
  FTopRows->setSpacing(4);
  rows->addLayout(FTopRows);

  auto* input = new QHBoxLayout;
  input->setContentsMargins(8, 0, 8, 0);
  input->setSpacing(6);
  Label2 = cv::MakeLabel(Body(), "Label2", QStringLiteral("请输入："));
  input->addWidget(Label2);
  Edit1 = new QLineEdit(Body());
  Edit1->setObjectName(QStringLiteral("Edit1"));
  cv::SetMaxLength(Edit1, FKind.MaxLength);
  input->addWidget(Edit1, 1);
  SpeedButton1 = new QToolButton(Body());
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("增加"));
  SpeedButton1->setIcon(QIcon(QPixmap::fromImage(cv::LoadStationPicture(QStringLiteral("listadd")))));
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  cv::GuardedConnect(SpeedButton1, &QToolButton::clicked, this, &TShortListEditor::SpeedButton1Click);
  input->addWidget(SpeedButton1);
  FTopRows->addLayout(input);

  GrdNotice = new TListGrid(FKind.Grid, Body());
  GrdNotice->setObjectName(QStringLiteral("GrdNotice"));
  cv::GuardedConnect(GrdNotice, &TListGrid::ActionReleased, this, &TShortListEditor::GrdNoticeAction);
  cv::GuardedConnect(GrdNotice, &TListGrid::DoubleClicked, this, &TShortListEditor::GrdNoticeDblClick);
  rows->addWidget(GrdNotice, 1);
  Edit1->setFocus();
}

void TShortListEditor::LoadList() {
  cv::TRecords records;
  if (!cv::ReadDatabase(FDataModule, [&](cv::TSqlQuery& q) { records = cv::SelectRecords(q, FKind.ListSql); })) return;
  std::vector<QStringList> rows;
  rows.reserve(records.size());
  for (const cv::TRecord& r : records) {
    QStringList row = RowOf(r);
    // Column 0 always gets the 1-based position, whatever RowOf put there.
    row[0] = QString::number(int(rows.size()) + 1);
    rows.push_back(std::move(row));
  }
  GrdNotice->LoadRows(std::move(rows));
}

void TShortListEditor::SpeedButton1Click() {
  // Written back trimmed, so the operator sees the text that will be stored.
  Edit1->setText(Edit1->text().trimmed());
  if (Edit1->text().isEmpty()) {
    ShowMessageBox(FKind.EmptyMessage, cv::MB_ICONINFORMATION);
    Edit1->setFocus();
    return;
  }
  // The limit is checked against the rows the grid shows, as LoadList loaded them.
  if (GrdNotice->DataRowCount() >= cv::kMaxShortListEntries) {
    ShowMessageBox(FKind.FullMessage, cv::MB_ICONINFORMATION);
    return;
  }
  const std::string text = Edit1->text().toStdString();
  if (!cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) { InsertEntry(q, text); })) return;
  Changed = true;
  // Reloaded rather than appended, so the new entry takes the number and id the list statement
  // gives it. On a failed write the text stays in the box.
  LoadList();
  Edit1->clear();
  Edit1->setFocus();
}

void TShortListEditor::GrdNoticeAction(int Col, int Row) {
  // A release on the delete column deletes at once without asking; only a double click asks first.
  if (GrdNotice->IsActionColumn(Col)) DeleteRow(Row);
}

void TShortListEditor::GrdNoticeDblClick(int Row) {
  if (!GrdNotice->Occupied(Row)) return;
  // Kept so that, after the question, the row is deleted only if it still holds the values the
  // operator was asked about.
  const QStringList asked = GrdNotice->RowValues(Row);
  if (ShowMessageBox(FKind.DeleteQuestion, cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2) != cv::IDYES) return;
  if (!GrdNotice->Guard().Pass(cv::GetTickCount())) return;
  if (GrdNotice->RowValues(Row) != asked) return;
  DeleteRow(Row);
}

void TShortListEditor::DeleteRow(int Row) {
  bool isId = false;
  const qint64 id = GrdNotice->Cells(FKind.IdColumn, Row).toLongLong(&isId);
  // A row without a numeric id, such as an empty one, deletes nothing.
  if (!isId) return;
  const bool stored = cv::WriteDatabase(FDataModule, [&](cv::TSqlQuery& q) {
    ResetQuery(q);
    q.SetSQL(FKind.DeleteSql);
    q.AddParam(int64_t(id));
    q.ExecSQL();
  });
  if (!stored) return;
  Changed = true;
  // The row leaves the grid only after the write succeeded, and the list is not reloaded.
  GrdNotice->RemoveRow(Row);
}
