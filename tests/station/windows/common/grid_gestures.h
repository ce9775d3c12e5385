#pragma once
// What the operator's mouse delivers to a list grid in the window tests: a click (press and
// release, with modifiers), a double click (press, release, double click, release) and the
// centre of a cell's action word.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "station/windows/common/list_grid.h"

namespace cvtest {

inline void ClickGrid(TListGrid* Grid, QPoint At, Qt::KeyboardModifiers Modifiers = {}) {
  QTest::mousePress(Grid->viewport(), Qt::LeftButton, Modifiers, At);
  QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, Modifiers, At);
}

inline void DoubleClickGrid(TListGrid* Grid, QPoint At) {
  ClickGrid(Grid, At);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(At), QPointF(Grid->viewport()->mapToGlobal(At)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Grid->viewport(), &dbl);
  QTest::mouseRelease(Grid->viewport(), Qt::LeftButton, {}, At);
}

inline QPoint ActionWord(TListGrid* Grid, int Col, int Row) {
  return Grid->ActionHitArea(Col, Row, Grid->Cells(Col, Row)).center();
}

}  // namespace cvtest
