/*
 * Fills TShortListEditor with the notice list of T6: each row has a number, the text and a delete
 * action, and the T6 key F0 is kept hidden in the last column for deleting. NoticeKind sets the
 * caption, messages, length limit and statements. RowOf turns a record into a row, and InsertEntry
 * adds one.
 */
#include "station/windows/editors/notice_editor.h"

#include "station/db/data_module.h"
#include "station/windows/editors/editor_grid.h"

namespace {

// Hidden after the shown columns: the record id.
enum { ncNumber, ncText, ncDelete, ncId, NoticeValues };

cv::TShortListKind NoticeKind() {
  cv::TShortListKind k;
  k.Caption = "公告设置                     最多可以录入10条";
  k.ClientHeight = 318;
  k.MaxLength = 100;
  k.EmptyMessage = "请先输入公告内容，注意：最多允许40个汉字！";
  k.FullMessage = "系统只允许设置10项公告，如有需要增加，请联系客服！";
  k.DeleteQuestion = "确定要删除本条公告吗？";
  k.Grid.Columns = {cv::GridColumn("序号", 39), cv::GridColumn("公告", 433, cv::TCellAlign::Left),
                    cv::GridColumn("删除", 54)};
  k.Grid.Columns[ncDelete].Action = true;
  k.Grid.ValuesPerRow = NoticeValues;
  k.Grid.KeyColumn = ncNumber;
  k.Grid.RenumberColumn = ncNumber;
  k.IdColumn = ncId;
  k.ListSql = "Select F0, F1 from T6 order by F0 desc limit 10";
  k.DeleteSql = "Delete from T6 where F0=?";
  return k;
}

}  // namespace

TfrmNoticeSet::TfrmNoticeSet(QWidget* Owner, TBaseDataModule& DataModule)
    : TShortListEditor(Owner, DataModule, NoticeKind()) {
  setObjectName(QStringLiteral("frmNoticeSet"));
  LoadList();
}

QStringList TfrmNoticeSet::RowOf(const cv::TRecord& Record) const {
  // The number is left empty here, because LoadList writes the row's position into column 0.
  return {QString(), QString::fromStdString(Record[1]), QStringLiteral("删除"), QString::fromStdString(Record[0])};
}

void TfrmNoticeSet::InsertEntry(cv::TSqlQuery& Query, const std::string& Text) {
  ResetQuery(Query);
  Query.SetSQL("Insert into T6(F1) values(?)");
  Query.AddParam(Text);
  Query.ExecSQL();
}
