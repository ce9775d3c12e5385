/*
 * A scrollable grid of strings: FixedRows header rows stay at the top while the data rows below
 * them scroll by whole rows. FCells holds the rows, each padded to FColCount cells. The vertical
 * scroll bar's value counts the data rows scrolled past. CellRect, MouseToCell and paintEvent all
 * turn rows into pixels from that value and a row pitch of DefaultRowHeight + 1. Every change to
 * the rows ends in KeepCurrentInside, which pulls the current cell back into range and recomputes
 * the scroll range. Columns up to VisibleCols are drawn with widths from ColWidths, and OnDrawCell
 * can take over drawing a cell.
 */
#include "seat/windows/string_grid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "desktop/error_boundary.h"

TStringGrid::TStringGrid(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setMouseTracking(true);
  // The grid starts with two blank rows.
  FCells.assign(2, std::vector<QString>(static_cast<size_t>(FColCount)));
  // The scroll value is read again at paint time, so a repaint is all that a scroll needs.
  cv::GuardedConnect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

void TStringGrid::SetColCount(int Value) {
  // At least one column; existing rows are padded or cut to the new count.
  FColCount = std::max(1, Value);
  for (auto& row : FCells) row.resize(static_cast<size_t>(FColCount));
  viewport()->update();
}

void TStringGrid::SetRowCount(int Value) {
  // At least one row; added rows come blank with FColCount cells.
  FCells.resize(static_cast<size_t>(std::max(1, Value)), std::vector<QString>(static_cast<size_t>(FColCount)));
  KeepCurrentInside();
}

void TStringGrid::SetDataRows(std::vector<std::vector<QString>> Rows) {
  // Keeps only the header rows; shrink_to_fit gives back the storage of a long old list.
  FCells.resize(static_cast<size_t>(std::max(0, FixedRows)));
  FCells.shrink_to_fit();
  AddDataRows(std::move(Rows));
}

void TStringGrid::AddDataRows(std::vector<std::vector<QString>> Rows) {
  FCells.reserve(FCells.size() + Rows.size());
  for (auto& row : Rows) {
    // A row that is too short is padded and one that is too long is cut, so every row has
    // FColCount cells.
    row.resize(static_cast<size_t>(FColCount));
    FCells.push_back(std::move(row));
  }
  // Only reached with FixedRows 0 and no rows given: one blank row keeps FCells from being empty.
  if (FCells.empty()) FCells.emplace_back(static_cast<size_t>(FColCount));
  KeepCurrentInside();
}

void TStringGrid::KeepCurrentInside() {
  // With 5 rows and FRow 7, FRow becomes 4. With FixedRows 1, 3 rows and FRow 0, the next line
  // moves it to 1. When only header rows exist, FRow may stay in the header.
  if (FRow >= RowCount()) FRow = RowCount() - 1;
  if (FRow < FixedRows && RowCount() > FixedRows) FRow = FixedRows;
  UpdateScroll();
  viewport()->update();
}

QString TStringGrid::Cells(int Col, int Row) const {
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= FColCount) return QString();
  return FCells[static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

void TStringGrid::SetCell(int Col, int Row, const QString& Text) {
  if (Row < 0 || Row >= RowCount() || Col < 0 || Col >= FColCount) return;
  FCells[static_cast<size_t>(Row)][static_cast<size_t>(Col)] = Text;
  viewport()->update();
}

void TStringGrid::SetCurrent(int Col, int Row) {
  if (Row < FixedRows || Row >= RowCount() || Col < 0 || Col >= FColCount) return;
  FCol = Col;
  FRow = Row;
  ScrollTo(Row);
  viewport()->update();
}

int TStringGrid::VisibleDataRows() const {
  // The whole height: the scroll bar stands beside the rows, not below them.
  const int h = height() - FixedRows * (DefaultRowHeight + 1);
  // With a height of 250, FixedRows 1 and DefaultRowHeight 24: h = 225, and 225 / 25 gives 9 rows.
  // The result is never below 1.
  return std::max(1, h / (DefaultRowHeight + 1));
}

void TStringGrid::UpdateScroll() {
  const int data = RowCount() - FixedRows;
  // With 20 data rows and 9 in view, the range is 0 to 11, so the last value shows the last 9
  // rows.
  verticalScrollBar()->setRange(0, std::max(0, data - VisibleDataRows()));
  verticalScrollBar()->setPageStep(VisibleDataRows());
}

void TStringGrid::ScrollTo(int Row) {
  const int top = verticalScrollBar()->value() + FixedRows;
  // With value 3 and FixedRows 1, top is 4. Row 2 sets the value to 1. With 9 rows in view, row 15
  // sets the value to 15 - 1 - 9 + 1 = 6, which shows rows 7 to 15.
  if (Row < top)
    verticalScrollBar()->setValue(Row - FixedRows);
  else if (Row >= top + VisibleDataRows())
    verticalScrollBar()->setValue(Row - FixedRows - VisibleDataRows() + 1);
}

QRect TStringGrid::CellRect(int Col, int Row) const {
  if (Col < 0 || Col >= VisibleCols() || Row < 0 || Row >= RowCount()) return QRect();
  int x = 0;
  // The + 1 is the one-pixel line between columns.
  for (int c = 0; c < Col; ++c) x += ColWidths[static_cast<size_t>(c)] + 1;
  int y;
  if (Row < FixedRows) {
    y = Row * (DefaultRowHeight + 1);
  } else {
    const int shown = Row - FixedRows - verticalScrollBar()->value();
    // Rows scrolled off above or below the viewport give an empty rectangle, which callers treat
    // as not shown.
    if (shown < 0) return QRect();
    y = (FixedRows + shown) * (DefaultRowHeight + 1);
    if (y >= viewport()->height()) return QRect();
  }
  return QRect(x, y, ColWidths[static_cast<size_t>(Col)], DefaultRowHeight);
}

bool TStringGrid::MouseToCell(QPoint Pos, int& Col, int& Row) const {
  if (Pos.y() < 0 || Pos.x() < 0) return false;
  // The row from the height of a row and the rows scrolled by, the column
  // from the widths; the cell's own rectangle then leaves out the lines
  // between cells.
  const int slot = Pos.y() / (DefaultRowHeight + 1);
  // Header slots map to rows directly; lower slots are offset by the rows scrolled past.
  const int r = slot < FixedRows ? slot : slot + verticalScrollBar()->value();
  int c = 0;
  // A point beyond the last column leaves c at VisibleCols, which CellRect rejects.
  for (int x = 0; c < VisibleCols(); ++c) {
    x += ColWidths[static_cast<size_t>(c)] + 1;
    if (Pos.x() < x) break;
  }
  const QRect rc = CellRect(c, r);
  // A point on a one-pixel line between cells lies outside rc and hits no cell.
  if (rc.isEmpty() || !rc.contains(Pos)) return false;
  Col = c;
  Row = r;
  return true;
}

void TStringGrid::paintEvent(QPaintEvent*) {
  cv::Guarded([&] {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(216, 216, 216));
    const bool focused = hasFocus();
    // The fixed rows, then the data rows in view only.
    const int first = FixedRows + verticalScrollBar()->value();
    // The + 1 takes in a partly visible bottom row; CellRect drops any row that starts below the
    // viewport.
    const int last = std::min(RowCount(), first + VisibleDataRows() + 1);
    auto paintRow = [&](int r) {
      for (int c = 0; c < VisibleCols(); ++c) {
        const QRect rc = CellRect(c, r);
        if (rc.isEmpty()) continue;
        TGridDrawState st{c == FCol && r == FRow, r < FixedRows, focused};
        p.save();
        p.setClipRect(rc);
        if (OnDrawCell) {
          OnDrawCell(p, c, r, rc, st);
        } else {
          p.fillRect(rc, QColor(230, 230, 230));
          p.drawText(rc.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Cells(c, r));
        }
        p.restore();
      }
    };
    for (int r = 0; r < std::min(FixedRows, RowCount()); ++r) paintRow(r);
    for (int r = first; r < last; ++r) paintRow(r);
  });
}

void TStringGrid::resizeEvent(QResizeEvent* E) {
  QAbstractScrollArea::resizeEvent(E);
  cv::Guarded([&] { UpdateScroll(); });
}

void TStringGrid::showEvent(QShowEvent* E) {
  QAbstractScrollArea::showEvent(E);
  cv::Guarded([&] { UpdateScroll(); });
}

void TStringGrid::mousePressEvent(QMouseEvent* E) {
  cv::Guarded([&] {
    int c = 0, r = 0;
    // Only data rows can be chosen by clicking; a click on a header cell just goes on to the base
    // class.
    if (E->button() == Qt::LeftButton && MouseToCell(E->position().toPoint(), c, r) && r >= FixedRows) {
      SetCurrent(c, r);
      emit Clicked();
    }
  });
  QAbstractScrollArea::mousePressEvent(E);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* E) {
  cv::Guarded([&] { emit MouseUp(E->button(), E->position().toPoint()); });
  QAbstractScrollArea::mouseReleaseEvent(E);
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* E) {
  cv::Guarded([&] {
    int c = 0, r = 0;
    if (E->button() == Qt::LeftButton && MouseToCell(E->position().toPoint(), c, r) && r >= FixedRows)
      emit DblClicked();
  });
}

void TStringGrid::mouseMoveEvent(QMouseEvent* E) {
  cv::Guarded([&] { emit MouseMoved(E->position().toPoint()); });
  QAbstractScrollArea::mouseMoveEvent(E);
}

void TStringGrid::keyPressEvent(QKeyEvent* E) {
  int c = FCol, r = FRow;
  switch (E->key()) {
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    default:
      QAbstractScrollArea::keyPressEvent(E);
      return;
  }
  cv::Guarded([&] {
    // Right at the last column stays there. Left at column 0 fails the c >= 0 test, and Up into
    // the header or Down past the end fails the row test, so nothing moves.
    if (c >= VisibleCols()) c = VisibleCols() - 1;
    if (r >= FixedRows && r < RowCount() && c >= 0) {
      SetCurrent(c, r);
      emit Clicked();
    }
  });
}

void TStringGrid::focusInEvent(QFocusEvent* E) {
  QAbstractScrollArea::focusInEvent(E);
  // The focused flag in each cell's draw state changes, so every cell is painted again.
  viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* E) {
  QAbstractScrollArea::focusOutEvent(E);
  viewport()->update();
}
