#pragma once
// TfrmServiceSet, the editor of the call problems (T7) that seats offer in their service menu,
// each tied to a call type (network administrator, waiter, technician): at most 10, oldest
// first, as seats receive them.
//
// Main (GUI) thread only; see short_list_editor.h.

#include "station/windows/editors/short_list_editor.h"

class QRadioButton;

namespace cv {
// The text of a call type (0, 1, 2); empty for any other value.
QString CallTypeText(int Type);
}  // namespace cv

class TfrmServiceSet : public TShortListEditor {
  Q_OBJECT

 public:
  // FormCreate runs here.
  TfrmServiceSet(QWidget* Owner, TBaseDataModule& DataModule);

  // Any of the three call types chosen.
  void RadioButton1Click();

  QWidget* TypePanel = nullptr;
  QRadioButton* RadioButton1 = nullptr;  // 呼叫网管, 0
  QRadioButton* RadioButton2 = nullptr;  // 呼叫服务员, 1
  QRadioButton* RadioButton3 = nullptr;  // 呼叫技术员, 2

 protected:
  QStringList RowOf(const cv::TRecord& Record) const override;
  void InsertEntry(cv::TSqlQuery& Query, const std::string& Text) override;
};
