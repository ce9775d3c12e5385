#pragma once
// What the station windows' tests do alike on a list grid: a click (with modifiers) and a double
// click as the mouse delivers them, the place of an action word, a row's values.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

#include "station/windows/common/list_grid.h"

namespace wintest {

inline void Click(TListGrid* Grid, QPoint At, Qt::KeyboardModifiers Modifiers = {}) {
  QTest::mousePress(Grid->viewport(), Qt::LeftButton, Modifiers, At);
  QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, Modifiers, At);
}

inline void DoubleClick(TListGrid* Grid, QPoint At) {
  Click(Grid, At);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(At), QPointF(Grid->viewport()->mapToGlobal(At)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Grid->viewport(), &dbl);
  QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, At);
}

// The centre of the action word of a cell.
inline QPoint Word(TListGrid* Grid, int Col, int Row) {
  return Grid->ActionHitArea(Col, Row, Grid->Cells(Col, Row)).center();
}

inline std::vector<std::string> Values(TListGrid* Grid, int Row) {
  std::vector<std::string> v;
  for (const QString& s : Grid->RowValues(Row)) v.push_back(s.toStdString());
  return v;
}

}  // namespace wintest
