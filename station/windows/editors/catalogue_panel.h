#pragma once
// The entry panel of the goods and consumables catalogues, right of their grids: a grey panel
// with its title, the boxes in labelled rows, the add, modify and delete buttons, and grey
// notes; and the boxes both catalogues have (barcode, name, unit, a count).
//
// Main (GUI) thread only.

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;
class TLabelButton;

namespace cv {

// The units and counts the catalogues' lists offer.
QStringList UnitChoices();
QStringList CountChoices();

class TCataloguePanel {
 public:
  // GroupBox1 of Width pixels in Parent, titled by Label1.
  TCataloguePanel(QWidget* Parent, int Width, const QString& Title);

  // A row: a label named LabelName showing Caption, then Box.
  void AddRow(const char* LabelName, const QString& Caption, QWidget* Box);
  // The three buttons "新增", "修改", "删除" below the rows, named LabelButton1 to 3.
  void AddButtons(TLabelButton*& Add, TLabelButton*& Modify, TLabelButton*& Delete);
  QLabel* AddNote(const char* Name, const QString& Text);
  // Everything is added: the rest of the panel stays empty.
  void Finish();

  // The barcode box (digits, "&" and "(", 20 characters), named Edit1.
  QLineEdit* BarcodeBox();
  // The name box of at most MaxLength characters, named Edit2.
  QLineEdit* NameBox(int MaxLength);
  // An editable unit box showing "瓶", named Name.
  QComboBox* UnitBox(const char* Name);
  // An editable box of a count or an amount (digits, "&", "(" and "."; 5 characters), named Name.
  QComboBox* CountBox(const char* Name);

  QWidget* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;

 private:
  QVBoxLayout* FRows = nullptr;
  QGridLayout* FForm = nullptr;
  int FLine = 0;
};

}  // namespace cv
