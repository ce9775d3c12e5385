#pragma once
// TfrmCollarSet, the operator's editor of the consumables catalogue (T10): the café's own
// supplies, each with a planned quantity per interval (daily, weekly, monthly), against which
// the staff's takings are later compared. Add, modify and delete write at once; no seat sees
// the catalogue, so there is no restart note. A double click on a row deletes it after the
// question.
//
// A row whose stored interval is none of the list's choices (90 or 360 days, or any other
// value) leaves the interval list without a choice when clicked; modify then keeps the stored
// days and add refuses with the interval message.
//
// Main (GUI) thread only; every statement holds the data module's lock (editor_database.h).

#include <QString>

#include "station/windows/editors/editor_dialog.h"
#include "station/windows/editors/editor_grid.h"

class QComboBox;
class QLabel;
class QLineEdit;
class TBaseDataModule;
class TLabelButton;
class TListGrid;

namespace cv {
// Columns of the consumables grid.
enum TCollarColumn { ccBarcode, ccName, ccUnit, ccInterval, ccQuantity, CollarValues };

// The interval text of stored days: the list's three choices and the quarter and year that only
// the grid names; empty for any other value.
QString IntervalText(int Days);
// The days of interval list item Index (0 daily, 1 weekly, 2 monthly); 0 for none.
int IntervalDays(int Index);

inline constexpr const char* kIntervalMessage = "请选择规定领用时间！";
}  // namespace cv

class TfrmCollarSet : public TEditorDialog {
  Q_OBJECT

 public:
  // FormCreate runs here.
  TfrmCollarSet(QWidget* Owner, TBaseDataModule& DataModule);

  void GrdGoodClick();
  void LabelButton1Click();  // 新增
  void LabelButton2Click();  // 修改
  void LabelButton3Click();  // 删除, also the grid's double click

  TListGrid* GrdGood = nullptr;
  QWidget* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;      // barcode
  QLineEdit* Edit2 = nullptr;      // name
  QComboBox* ComboBox1 = nullptr;  // unit
  QComboBox* ComboBox3 = nullptr;  // planned quantity
  QComboBox* ComboBox2 = nullptr;  // interval
  TLabelButton* LabelButton1 = nullptr;
  TLabelButton* LabelButton2 = nullptr;
  TLabelButton* LabelButton3 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;

 private:
  struct TCollarBoxes {
    QString Barcode, Name, Unit, Quantity;
    int PlanQty = 0;
  };

  void BuildLayout();
  void LoadList();
  bool CheckBoxes(TCollarBoxes& Boxes);

  TBaseDataModule& FDataModule;
  cv::TRowChoice FRowChoice;
};
