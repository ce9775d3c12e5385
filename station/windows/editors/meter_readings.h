#pragma once
// TfrmRecWater, where the operator enters the daily readings of the café's water and
// electricity meters (T13): the last seven days, today included, side by side for both meters.
// Days up to the latest day that has a reading are fixed ("-" where none was taken); the days
// after it are open and are typed into an editor laid over the cell (Enter and the down arrow
// move to the next open day, the up arrow to the one before; Enter never closes the window).
// Saving, after the operator confirms, adds one row per filled open day; all rows of a saving
// are one transaction, so a failed saving stores none and can be repeated.
//
// A reading is a count of whole units: digits only, at most 9, stored as typed (leading zeros
// kept). The dates are fixed when the window opens.
//
// Main (GUI) thread only; every statement holds the data module's lock (editor_database.h).

#include <QDate>
#include <QString>

#include "station/windows/editors/editor_dialog.h"

class QLabel;
class QLineEdit;
class QMouseEvent;
class TBaseDataModule;
class TLabelButton;
class TListGrid;

namespace cv {
// Columns of the meter grids; mcLock (hidden) is "1" on a fixed day, empty on an open one.
enum TMeterColumn { mcDate, mcReading, mcLock, MeterValues };
inline constexpr int kMeterDays = 7;
inline constexpr int kMaxReadingDigits = 9;
}  // namespace cv

class TfrmRecWater : public TEditorDialog {
  Q_OBJECT

 public:
  // FormCreate runs here: Today is the clock's date at creation.
  TfrmRecWater(QWidget* Owner, TBaseDataModule& DataModule);

  void GrdWaterMouseDown(TListGrid* Grid, int Col, int Row);
  void Edit1Change();
  // Moves the editor a row down (Down, Enter) or up; false when the row there is fixed or
  // there is none.
  bool MoveEditor(int Step);
  void LabelButton1Click();  // 保存

  // The grid and row being edited; nullptr while the editor is hidden.
  TListGrid* EditedGrid() const { return FEditGrid; }
  int EditedRow() const { return FEditRow; }

  TLabelButton* LabelButton1 = nullptr;
  TLabelButton* LabelButton2 = nullptr;
  TListGrid* GrdWater = nullptr;     // Tag 1
  TListGrid* GrdAmmeter = nullptr;   // Tag 2
  QLineEdit* Edit1 = nullptr;        // the in-place editor
  QLabel* Label1 = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;  // FormMouseDown

 private:
  TListGrid* MakeGrid(const char* Name, const char* Title);
  void FillGrid(TListGrid* Grid, int Meter);
  void ShowEditor(TListGrid* Grid, int Row);
  void HideEditor();
  // The first filled open cell that is no reading, with its grid; false when all are readings.
  bool FindBadReading(TListGrid*& Grid, int& Row) const;

  TBaseDataModule& FDataModule;
  QDate Today;
  TListGrid* FEditGrid = nullptr;
  int FEditRow = 0;
};
