#pragma once
// How the editors set up and fill their list grids (station/windows/common/list_grid.h): the
// columns, the operator's choice of a row, and a new catalogue row.
//
// Main (GUI) thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "station/windows/common/list_grid.h"

namespace cv {

// A shown column: centred unless Align says otherwise; left-aligned text starts 2 pixels in.
TListColumn GridColumn(const char* Title, int Width, TCellAlign Align = TCellAlign::Center);

// Calls Chosen whenever the operator chooses a row of Grid: a press on a cell (also on the
// current row) or a move of the current row by the keyboard; changes the window makes to the
// grid through ByProgram (loading, adding, removing rows) do not call it.
//
// A member of the window that owns the grid: it lets go of the grid's signals when it goes, so
// the grid's own destruction after it never calls into it.
class TRowChoice {
 public:
  TRowChoice() = default;
  ~TRowChoice();
  TRowChoice(const TRowChoice&) = delete;
  TRowChoice& operator=(const TRowChoice&) = delete;

  void Watch(TListGrid* Grid, QObject* Receiver, std::function<void()> Chosen);

  template <class F>
  void ByProgram(F&& Change) {
    struct TRestore {
      bool& Flag;
      bool Was;
      ~TRestore() { Flag = Was; }
    } restore{FByProgram, FByProgram};
    FByProgram = true;
    Change();
  }

 private:
  void Choose() const;

  std::function<void()> FChosen;
  QMetaObject::Connection FRowChanged, FPressed;
  bool FByProgram = false;
};

// A row added to a catalogue: in an empty list it fills row 1 (which stays as it was chosen);
// otherwise it is appended and becomes the current row.
void AppendCatalogueRow(TListGrid* Grid, const QStringList& Values);

}  // namespace cv
