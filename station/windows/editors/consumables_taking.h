#pragma once
// TfrmTakeCollar records that a member of staff took a quantity of a consumable on a given day:
// one row of T11 per saving. The consumable is chosen from the catalogue (T10), read once when
// the window opens, from the list or by a search on barcode or name (Enter in the search box
// searches and does nothing else); its planned quantity and interval are copied into the row so
// that the usage report can compare takings with the plan after the catalogue changes. The
// employee is typed or chosen from "员工.txt" in the program folder (UTF-8, or GB18030 as
// tools of the other system write it).
//
// Main (GUI) thread only; every statement holds the data module's lock (editor_database.h).

#include <QString>

#include <string>
#include <vector>

#include "station/windows/editors/editor_dialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TBaseDataModule;
class TLabelButton;

// One catalogue entry while the window is open.
struct TCollar {
  std::string Barcode;
  std::string Name;
  std::string Unit;
  int PlanQty = 0;       // planned quantity per interval
  int IntervalDays = 0;  // interval in days
};

namespace cv {
inline constexpr const char* kEmployeeFile = "员工.txt";
}  // namespace cv

class TfrmTakeCollar : public TEditorDialog {
  Q_OBJECT

 public:
  // FormCreate runs here. ProgramDir holds the employee file (without a trailing separator).
  TfrmTakeCollar(QWidget* Owner, TBaseDataModule& DataModule, const std::string& ProgramDir);
  ~TfrmTakeCollar() override;

  // Handlers, as the operator's gestures reach them.
  void ComboBox1Change();  // a consumable chosen from the list
  void ComboBox2Click();   // a quantity chosen from the list
  void DateTimePicker1Click();
  void Edit1Search();      // Enter in the search box
  void LabelButton1Click(int Tag);  // 保存关闭 (Tag 0), 保存继续 (Tag 1)

  // The catalogue in the list's order; ComboBox1's item i is entry i.
  const std::vector<TCollar>& CollarList() const { return FCollarList; }

  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;  // consumable
  QLabel* Label2 = nullptr;
  QLineEdit* Edit1 = nullptr;      // search
  QLabel* Label8 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox2 = nullptr;  // quantity
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;        // unit of the chosen consumable
  QLabel* Label6 = nullptr;
  QDateEdit* DateTimePicker1 = nullptr;
  QLabel* Label7 = nullptr;
  QComboBox* ComboBox3 = nullptr;  // employee
  TLabelButton* LabelButton1 = nullptr;
  TLabelButton* LabelButton2 = nullptr;
  TLabelButton* LabelButton3 = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildLayout();
  void LoadCatalogue();
  void LoadEmployees(const std::string& ProgramDir);
  // The chosen consumable, or nullptr.
  const TCollar* Chosen() const;
  void ShowUnit();

  TBaseDataModule& FDataModule;
  std::vector<TCollar> FCollarList;
};
