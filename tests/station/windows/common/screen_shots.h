#pragma once
// The pictures the station windows' gui tests leave for a person to look at, each saved as
// build/screens/<name>.png, and the checks of what each must show (tests/support/
// screen_checks.h): the captions its test lists, every text drawable in its font, none cut, none
// drawn over another, each inked, and the picture not one flat colour. The station's list grids
// are read as they draw their cells: an ellipsis is how a long name shows (its tool tip has the
// whole text), but an action word must always show whole.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "station/windows/common/list_grid.h"
#include "tests/support/screen_checks.h"
#include "tests/support/screen_pictures.h"

namespace cvtest {

// The cells of a station list grid, where and how its delegate draws them.
inline bool ReadListGrid(const QWidget& Widget, std::vector<TShownText>& Texts) {
  const auto* grid = qobject_cast<const TListGrid*>(&Widget);
  if (grid == nullptr) return false;
  const QWidget& port = *grid->viewport();
  for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
    for (int col = 0; col < int(grid->Style().Columns.size()); ++col) {
      const QString text = grid->Cells(col, row);
      if (text.isEmpty()) continue;
      const cv::TListColumn& column = grid->Style().Columns[size_t(col)];
      // A row the grid shows only in part is one the operator scrolls to.
      QRect place = grid->CellRect(col, row);
      if (!port.rect().contains(place)) place = QRect();
      const bool left = column.Align == cv::TCellAlign::Left;
      if (left && !place.isEmpty()) place.setLeft(place.left() + column.Indent);
      Texts.push_back({&port, text, grid->font(), place,
                       int((left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter), grid->CellRect(col, row),
                       !column.Action});
    }
  return true;
}

// The checks of a station window's picture, with the captions (Captions) it must show and the
// known cuts (KnownCuts, see TScreenCheck).
inline TScreenCheck StationCheck(std::vector<QString> Captions, std::vector<QString> KnownCuts = {}) {
  return TScreenCheck{{ReadListGrid}, std::move(KnownCuts), std::move(Captions)};
}

// Grabs Window (a window, or a part of one such as a toolbar band) once its pending layout and
// painting are done, checks that it shows everything whole with the captions Check lists and
// writes its picture; returns the picture.
inline QImage SaveScreen(QWidget& Window, const QString& Name, const TScreenCheck& Check) {
  SCOPED_TRACE(Name.toStdString());
  const QImage picture = CheckedPicture(Window, Check);
  WriteScreen(picture, Name);
  return picture;
}

// The shown columns of a list grid's data rows; the empty list has none.
inline std::vector<std::vector<std::string>> GridRows(const TListGrid& Grid) {
  if (Grid.IsEmptyList()) return {};
  return ShownRows(Grid);
}

}  // namespace cvtest
