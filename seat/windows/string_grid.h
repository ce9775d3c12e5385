#pragma once
// TStringGrid: the owner-drawn text grid of the seat's main window. Row 0 is
// the header row when FixedRows is 1; columns from VisibleCols on are hidden
// stores of the same rows. The window draws each cell (OnDrawCell) and
// hit-tests clicks on its own texts; the grid keeps the cells, the current
// cell, scrolling and the mouse signals.
//
// User-interface thread only. A child widget owned by its parent.

#include <QAbstractScrollArea>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

struct TGridDrawState {
  bool Selected = false;  // the current cell
  bool Fixed = false;     // a header cell
  bool Focused = false;   // the grid has the keyboard focus
};

class TStringGrid : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TStringGrid(QWidget* Parent = nullptr);

  int ColCount() const { return FColCount; }
  void SetColCount(int Value);
  int RowCount() const { return static_cast<int>(FCells.size()); }
  // Rows added come empty; the current row stays inside the grid.
  void SetRowCount(int Value);
  // Replaces every row below the fixed ones by Rows (each cut or filled with
  // empty cells to ColCount), in one step however many there are; the
  // current row stays inside the grid.
  void SetDataRows(std::vector<std::vector<QString>> Rows);
  // Appends Rows (each cut or filled to ColCount) below the last row.
  void AddDataRows(std::vector<std::vector<QString>> Rows);
  int FixedRows = 1;
  int DefaultRowHeight = 24;
  // Widths of the visible columns; the others are never shown.
  std::vector<int> ColWidths;
  int VisibleCols() const { return static_cast<int>(ColWidths.size()); }

  // Empty for a cell outside the grid.
  QString Cells(int Col, int Row) const;
  void SetCell(int Col, int Row, const QString& Text);

  int Col() const { return FCol; }
  int Row() const { return FRow; }
  // Makes a cell in range current (and visible).
  void SetCurrent(int Col, int Row);

  // Rectangle of a cell in the viewport; empty when it is not shown.
  QRect CellRect(int Col, int Row) const;
  // The cell under a viewport point; false when there is none. Costs the
  // same for ten rows as for a hundred thousand.
  bool MouseToCell(QPoint Pos, int& Col, int& Row) const;

  // Draws one cell; without it the grid draws the text plainly.
  std::function<void(QPainter& P, int Col, int Row, const QRect& Rect, TGridDrawState State)> OnDrawCell;

 signals:
  // A click that made a data cell current.
  void Clicked();
  void DblClicked();
  void MouseUp(Qt::MouseButton Button, QPoint Pos);
  void MouseMoved(QPoint Pos);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseReleaseEvent(QMouseEvent* E) override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;
  void keyPressEvent(QKeyEvent* E) override;
  void focusInEvent(QFocusEvent* E) override;
  void focusOutEvent(QFocusEvent* E) override;

 private:
  void UpdateScroll();
  void KeepCurrentInside();
  int VisibleDataRows() const;
  void ScrollTo(int Row);

  int FColCount = 1;
  std::vector<std::vector<QString>> FCells;
  int FCol = 0;
  int FRow = 1;
};
