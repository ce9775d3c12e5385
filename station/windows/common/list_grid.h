#pragma once
// The owner-drawn list grid of every station window (the main window's request lists, the
// editors, the reports): a string grid whose rows carry more values than they show, painted by
// one delegate in the station's look, with action words that behave like links.
//
//  - Rows. Row 0 is the header row when the grid has one (FixedRows() 1), data rows follow. A
//    row holds ValuesPerRow values; the first Columns.size() are shown, the rest ride along
//    unseen (record ids, flags, full times) and move with the row. The grid never has fewer
//    than one data row: the empty list is one data row whose values are all empty. A row is
//    occupied when its key value (KeyColumn) is not empty.
//  - Look. The header is painted from the picture "listheader" with centred text; a selected
//    data cell gets the shaded blue selection bar (DarkenColor), unless it lies in an action
//    column of an occupied row, which stays white like every unselected cell; text is drawn on
//    one line, vertically centred, centred or left-aligned with an indent, in the row's or the
//    column's own colour, on the bar as well (else white under the bar and black elsewhere); a
//    text wider than its cell shows its beginning and an ellipsis, and the whole text as the
//    cell's tool tip.
//  - Actions. In an action column the cell's text is a link: the pointer becomes a hand only
//    over the word of an occupied data row; releasing any mouse button inside that word's hit
//    area is a row action (ActionReleased). A double click emits DoubleClicked for the current
//    row.
//  - One action per grid with action words per 800 ms, whatever mix of presses, releases and
//    double clicks arrives (a triple click, a double click followed by a click): every row
//    action passes the grid's click guard, and a double click within 800 ms of the last action
//    is dropped. A double click is an action of its own: an owner that asks a question before
//    acting takes a Yes through Guard() itself; otherwise (a No included) the grid records the
//    double click once DoubleClicked has been handled. The release that ends a double click is
//    never a row action either, because the row under the pointer may by then be the one that
//    moved up into the place of the row just acted on. A grid without action words passes
//    every double click on.
//
// Main (GUI) thread only. A child widget owned by its parent. Row numbers in the API are the
// string grid's (header included); values are plain text and are never read as rich text.

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

#include "station/windows/common/click_guard.h"

class QFontMetrics;
class QPainter;

namespace cv {

// The colour the canvas had after DarkenColor: red and blue less Amount, green less Amount but
// 2 more, each kept in 0..255.
QColor DarkenColor(const QColor& Color, int Amount);

// The shaded blue selection bar over Cell: a fill of RGB(0, 128, 255), then each pixel line
// darkened by 3 from the line above, crossed every second line (offsets 2, 4, ...) by a line
// 25 darker than the last colour. A 20-pixel cell runs from RGB(0, 127, 252) to RGB(0, 108, 195)
// with cross lines of RGB(0, 85, 170).
void PaintSelectionBar(QPainter& Painter, const QRect& Cell);

// Where a word is hit in a cell: its measured width and height centred in the cell, halves
// rounded towards zero.
QRect ActionHitRect(const QRect& Cell, const QFontMetrics& Metrics, const QString& Word);

enum class TCellAlign { Center, Left };

struct TListColumn {
  QString Title;
  int Width = 64;
  TCellAlign Align = TCellAlign::Center;
  int Indent = 2;  // left-aligned text starts this far in
  // Colour of the column's text, on the selection bar too (a red quantity stays red there);
  // invalid: black off the bar, white on it, and blue for an action word.
  QColor Color;
  bool Action = false;
  // The word the pointer test measures; empty: the cell's own text.
  QString MeasureWord;
};

struct TListGridStyle {
  std::vector<TListColumn> Columns;  // the shown columns, left to right
  int ValuesPerRow = 0;              // at least Columns.size()
  bool HeaderRow = true;
  bool RowSelect = true;      // whole-row selection; false selects single cells
  // With RowSelect: a run of rows may be selected (shift-click, dragging); see Selection().
  bool RangeSelect = false;
  bool SelectionBar = true;   // false: every data cell is white
  int KeyColumn = 0;          // value that makes a row occupied
  int RenumberColumn = -1;    // kept as 1, 2, 3, ... when rows are removed; -1 none
  int RowHeight = 20;         // of a cell, without its grid line
  // Colour of an action word in a row (e.g. by a hidden flag); empty: the column's colour.
  std::function<QColor(int Col, int Row)> ActionColor;
  // A picture drawn before the text of a left-aligned cell, vertically centred at its indent,
  // the text then starting 2 pixels after it; a null image draws none.
  std::function<QImage(int Col, int Row)> CellPicture;
  // Colour of every text of a data row (a row that a report flags in red), on the selection bar
  // too; invalid or empty: the colours above.
  std::function<QColor(int Row)> RowTextColor;
};

class TListGridModel;

}  // namespace cv

class TListGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TListGrid(cv::TListGridStyle Style, QWidget* Parent = nullptr);
  ~TListGrid() override;

  const cv::TListGridStyle& Style() const { return FStyle; }

  // ---- the string grid ----
  int FixedRows() const { return FStyle.HeaderRow ? 1 : 0; }
  // Header row included; at least FixedRows() + 1.
  int RowCount() const;
  // Adds empty rows or drops the last ones; never below FixedRows() + 1.
  void SetRowCount(int Count);
  int ValuesPerRow() const { return FStyle.ValuesPerRow; }
  // Value Col of Row (the header's title for row 0 of a grid with a header); empty outside.
  QString Cells(int Col, int Row) const;
  // A change of a hidden value repaints the whole row (its picture or action colour may follow it).
  void SetCells(int Col, int Row, const QString& Value);
  QStringList RowValues(int Row) const;
  // Values are padded with empty ones or cut to ValuesPerRow.
  void SetRowValues(int Row, const QStringList& Values);

  bool Occupied(int Row) const;
  bool IsEmptyList() const;
  // Rows shown to the operator: 0 for the empty list, else the data rows.
  int DataRowCount() const;
  // Replaces every data row; no rows gives the empty list.
  void LoadRows(std::vector<QStringList> Rows);
  // Fills the empty list's row first, then appends; one change of the model for all rows.
  void AppendRows(std::vector<QStringList> Rows);
  // Removes data row R as the station's lists do: the rows below move up one; the last data
  // row is emptied instead of removed; RenumberColumn is renumbered. The current row stays R,
  // or becomes the last row when R no longer exists. Rows outside the data rows: nothing.
  void RemoveRow(int R);
  // Removes data rows Top .. Bottom at once, as RemoveRow would one by one: when no data row
  // is left the list is the empty list. The current row becomes Top, or the last row.
  void RemoveRows(int Top, int Bottom);

  // The current row (the string grid's Row); FixedRows() when there is none.
  int Row() const;
  void SetRow(int Row);
  // The selected run of rows (the string grid's Selection.Top .. Selection.Bottom): the current
  // row alone unless a range grid has a run selected.
  void Selection(int& Top, int& Bottom) const;

  // ---- geometry and actions ----
  // The cell's drawing rectangle in viewport coordinates (its grid lines excluded); empty when
  // the cell is not laid out. Row 0 of a grid with a header has no cell in the viewport.
  QRect CellRect(int Col, int Row) const;
  // The hit area of Word in that cell.
  QRect ActionHitArea(int Col, int Row, const QString& Word) const;
  // Column and grid row under a viewport point; false off the cells.
  bool CellAt(const QPoint& Pos, int& Col, int& Row) const;
  bool IsActionColumn(int Col) const;
  // Replaces the header title of shown column Col; other columns: nothing.
  void SetColumnTitle(int Col, const QString& Title);
  // The tool tip of a cell whose text does not fit: the whole text, escaped (shown as typed,
  // never as markup); empty when the text fits. Elsewhere the grid's own toolTip(), if any.
  QString CellToolTip(int Col, int Row) const;
  cv::TClickGuard& Guard() { return FGuard; }

 signals:
  // A row action: a release on the action word of an occupied data row, past the click guard.
  // The grid's cursor is the default cursor again.
  void ActionReleased(int Col, int Row);
  // A double click on the grid, anywhere, with the current row; in a grid with action words,
  // not within 800 ms of its last action.
  void DoubleClicked(int Row);
  // The current row changed (keyboard or mouse).
  void RowChanged(int Row);

 protected:
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  bool viewportEvent(QEvent* Event) override;

 private:
  friend class TListGridDelegate;
  // Where a cell's text goes: after its indent and picture (drawn when Painter is given).
  QRect TextRoom(int Col, int Row, const QRect& Cell, QPainter* Painter) const;
  void UpdatePointer(const QPoint& Pos);
  // Keeps RenumberColumn at 1, 2, 3, ... from model row From down.
  void Renumber(int From);
  int ModelRow(int Row) const { return Row - FixedRows(); }

  cv::TListGridStyle FStyle;
  std::unique_ptr<cv::TListGridModel> FModel;
  cv::TClickGuard FGuard;
  bool FEndingDoubleClick = false;  // the next release ends a double click
  bool FActed = false;              // the guard has let an action through
};

// The header row of a list grid: sections painted from the header picture with centred titles.
class TListGridHeader : public QHeaderView {
  Q_OBJECT

 public:
  explicit TListGridHeader(QWidget* Parent = nullptr);

 protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int Section) const override;

 private:
  QImage FPicture;
};
