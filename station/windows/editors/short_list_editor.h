#pragma once
// The common part of the two editors of short lists that seats receive at login, the notices
// (notice_editor.h) and the call problems (call_problem_editor.h): an input line with its add
// button above a numbered list of at most 10 entries, each deleted by its action word at once
// or by a double click after a question. There is no modify. Every add and delete is written at
// once; closing after one of them tells the operator to restart the station.
//
// Main (GUI) thread only; every statement holds the data module's lock (editor_database.h).

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "station/windows/common/list_grid.h"
#include "station/windows/editors/editor_database.h"
#include "station/windows/editors/editor_dialog.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class TBaseDataModule;

namespace cv {

// What makes one short list.
struct TShortListKind {
  const char* Caption = "";
  int ClientHeight = 0;
  int MaxLength = 0;  // of the input line, in bytes of code page 936 (controls/text_limit.h)
  const char* EmptyMessage = "";
  const char* FullMessage = "";
  const char* DeleteQuestion = "";
  TListGridStyle Grid;  // column 0 the running number, the row's record id hidden at IdColumn
  int IdColumn = 0;
  const char* ListSql = "";    // at most MaxEntries records, in the list's order
  const char* DeleteSql = "";  // one parameter: the record id
};

inline constexpr int kMaxShortListEntries = 10;

}  // namespace cv

class TShortListEditor : public TEditorDialog {
  Q_OBJECT

 public:
  void SpeedButton1Click();  // 增加
  void GrdNoticeAction(int Col, int Row);
  void GrdNoticeDblClick(int Row);

  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  TListGrid* GrdNotice = nullptr;

 protected:
  TShortListEditor(QWidget* Owner, TBaseDataModule& DataModule, cv::TShortListKind Kind);

  // The grid row of a record of ListSql; column 0 (the running number) is filled in after.
  virtual QStringList RowOf(const cv::TRecord& Record) const = 0;
  // Binds the insert of Text (and whatever else the list stores) and runs it.
  virtual void InsertEntry(cv::TSqlQuery& Query, const std::string& Text) = 0;

  // Loads the list; run by the derived window's constructor once it is complete.
  void LoadList();
  // Where a derived window adds rows of its own between the input line and the list.
  QVBoxLayout* TopRows() const { return FTopRows; }

 private:
  void DeleteRow(int Row);

  TBaseDataModule& FDataModule;
  cv::TShortListKind FKind;
  QVBoxLayout* FTopRows = nullptr;
};
