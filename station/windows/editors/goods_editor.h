#pragma once
// TfrmGoodSet, the operator's editor of the goods catalogue (T3): the goods seats can order,
// with barcode, name, unit, price, category, promotion and the off-shelf flag. The list shows
// one category tab at a time, without off-shelf goods unless "显示下架商品" is checked; the
// action word of a row takes the goods off the shelf or puts them back at once, a double click
// asks first. Add, modify and delete write at once; seats get the goods list only when the
// station starts, so closing after one of them tells the operator to restart (shelf changes
// alone do not).
//
// The price is checked as the four-decimal currency and stored as the text the operator
// typed. Names sort in the Chinese order; duplicates are found without regard to case.
//
// Main (GUI) thread only; every statement holds the data module's lock (editor_database.h).

#include <QString>

#include "station/windows/editors/editor_dialog.h"
#include "station/windows/editors/editor_grid.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class TBaseDataModule;
class TLabelButton;
class TListGrid;
class TXWSkinTab;

namespace cv {
// Columns of the goods grid; gcOffShelf is the hidden flag "0" (on the shelf) or "1".
enum TGoodsColumn { gcBarcode, gcName, gcUnit, gcPrice, gcCategory, gcPromotion, gcShelf, gcOffShelf, GoodsValues };
}  // namespace cv

class TfrmGoodSet : public TEditorDialog {
  Q_OBJECT

 public:
  // FormCreate runs here: tab 0 ("全部商品") without off-shelf goods.
  TfrmGoodSet(QWidget* Owner, TBaseDataModule& DataModule);

  // Handlers, as the operator's gestures reach them.
  void XWSkinTab1TabChangeEvent(QObject* Sender, int Index);
  void CheckBox1Click();
  void GrdGoodClick();
  void LabelButton1Click();  // 新增
  void LabelButton2Click();  // 修改
  void LabelButton3Click();  // 删除
  void GrdGoodAction(int Col, int Row);
  void GrdGoodDblClick(int Row);

  TXWSkinTab* XWSkinTab1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  TListGrid* GrdGood = nullptr;
  QWidget* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // category
  QLineEdit* Edit1 = nullptr;      // barcode
  QLineEdit* Edit2 = nullptr;      // name
  QComboBox* ComboBox2 = nullptr;  // unit
  QComboBox* ComboBox3 = nullptr;  // price
  QComboBox* ComboBox4 = nullptr;  // promotion
  TLabelButton* LabelButton1 = nullptr;
  TLabelButton* LabelButton2 = nullptr;
  TLabelButton* LabelButton3 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;

 private:
  struct TGoodsBoxes {
    QString Barcode, Name, Unit, Price, Category, Promotion;
  };

  void BuildLayout();
  void LoadList(int Tab);
  // The boxes checked as add and modify check them; false after the message was shown.
  bool CheckBoxes(TGoodsBoxes& Boxes);
  // Takes the row off the shelf or puts it back.
  void ToggleShelf(int Row);

  TBaseDataModule& FDataModule;
  cv::TRowChoice FRowChoice;
};
