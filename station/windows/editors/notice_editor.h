#pragma once
// TfrmNoticeSet, the editor of the notices (T6) that seats scroll as a ticker: at most 10,
// newest first; seats receive the 10 newest at login.
//
// Main (GUI) thread only; see short_list_editor.h.

#include "station/windows/editors/short_list_editor.h"

class TfrmNoticeSet : public TShortListEditor {
  Q_OBJECT

 public:
  // FormCreate runs here.
  TfrmNoticeSet(QWidget* Owner, TBaseDataModule& DataModule);

 protected:
  QStringList RowOf(const cv::TRecord& Record) const override;
  void InsertEntry(cv::TSqlQuery& Query, const std::string& Text) override;
};
