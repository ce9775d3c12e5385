/*
 * Implements the station's list grid: a QTableView over a model of string rows, painted by its own
 * delegate and header. The model never has fewer than one data row, so an empty list is one blank
 * row whose key column is empty. Grid row numbers are model rows offset by FixedRows(). Each row
 * carries ValuesPerRow values, and only the first ones are shown columns; the rest serve pictures,
 * colours and owners. A click on an action column's centred word emits ActionReleased, gated by a
 * TClickGuard, and double clicks are kept apart from such actions.
 */
#include "station/windows/common/list_grid.h"

#include <QAbstractTableModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <stdexcept>

#include "base/clock.h"
#include "controls/skin_pictures.h"
#include "station/windows/common/station_pictures.h"

namespace cv {

namespace {

// The grey of each cell's right and bottom edge lines.
const QColor kGridLine(192, 192, 192);
const QColor kActionBlue(0, 0, 255);
const QColor kHighlightText(255, 255, 255);
const QColor kWindowText(0, 0, 0);

// Keeps a colour channel within 0..255 after darkening.
int Clamp(int v) { return std::clamp(v, 0, 255); }

}  // namespace

// Subtracts Amount from red and blue but only Amount - 2 from green, each clamped. For example,
// (0,128,255) with 3 gives (0,127,252).
QColor DarkenColor(const QColor& Color, int Amount) {
  const QColor c = Color.toRgb();
  return QColor(Clamp(c.red() - Amount), Clamp(c.green() - Amount + 2), Clamp(c.blue() - Amount));
}

// Fills the cell with the base blue, then repaints each scanline one step darker than the one
// above, starting a step darker than the base. Every second line from the third is then overlaid
// with a much darker shade of the last step, giving a striped gradient bar. An empty cell draws
// nothing.
void PaintSelectionBar(QPainter& Painter, const QRect& Cell) {
  if (Cell.isEmpty()) return;
  QColor c(0, 128, 255);
  Painter.save();
  Painter.setRenderHint(QPainter::Antialiasing, false);
  Painter.fillRect(Cell, c);
  const int left = Cell.left(), right = Cell.left() + Cell.width();  // right end excluded
  for (int y = Cell.top(); y < Cell.top() + Cell.height(); ++y) {
    c = DarkenColor(c, 3);
    Painter.fillRect(QRect(left, y, right - left, 1), c);
  }
  const QColor cross = DarkenColor(c, 25);
  for (int i = 2; i < Cell.height(); i += 2) Painter.fillRect(QRect(left, Cell.top() + i, right - left, 1), cross);
  Painter.restore();
}

// The rectangle the word occupies when drawn centred in the cell, used for the hand pointer and
// for click hits. A word wider than the cell gives a left edge outside it.
QRect ActionHitRect(const QRect& Cell, const QFontMetrics& Metrics, const QString& Word) {
  const int w = Metrics.horizontalAdvance(Word);
  const int h = Metrics.height();
  const int left = Cell.left() + (Cell.width() - w) / 2;
  const int top = Cell.top() + (Cell.height() - h) / 2;
  return QRect(left, top, w, h);
}

// The rows of a list grid: data rows only (the header row is the view's header), each holding
// ValuesPerRow values of which the first Shown are columns of the model.
class TListGridModel : public QAbstractTableModel {
 public:
  // Starts with one blank row, so the model is never empty from construction on.
  TListGridModel(const TListGridStyle& Style, QObject* Parent)
      : QAbstractTableModel(Parent), Style_(Style), Rows_(1, Blank()) {}

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : int(Rows_.size());
  }
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : int(Style_.Columns.size());
  }
  // Display text only; values past the shown columns are reached through At.
  QVariant data(const QModelIndex& Index, int Role) const override {
    if (!Index.isValid() || Role != Qt::DisplayRole) return {};
    return Rows_[size_t(Index.row())][Index.column()];
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole) return {};
    if (Section < 0 || Section >= int(Style_.Columns.size())) return {};
    return Style_.Columns[size_t(Section)].Title;
  }
  // Cells can be selected but never edited.
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  int Count() const { return int(Rows_.size()); }
  const QStringList& At(int R) const { return Rows_[size_t(R)]; }

  // No bounds checks: the grid's callers check R against the row count and C against ValuesPerRow.
  void Set(int R, int C, const QString& V) {
    Rows_[size_t(R)][C] = V;
    // A hidden value may change how the row is drawn (a picture, an action word's colour).
    if (C < columnCount())
      emit dataChanged(index(R, C), index(R, C));
    else
      emit dataChanged(index(R, 0), index(R, columnCount() - 1));
  }
  void SetRow(int R, QStringList V) {
    Rows_[size_t(R)] = Fit(std::move(V));
    emit dataChanged(index(R, 0), index(R, columnCount() - 1));
  }
  // Never goes below one row, so resizing to 0 keeps row 0 with its old values.
  void Resize(int N) {
    N = std::max(N, 1);
    const int old = Count();
    if (N > old) {
      beginInsertRows(QModelIndex(), old, N - 1);
      Rows_.resize(size_t(N), Blank());
      endInsertRows();
    } else if (N < old) {
      beginRemoveRows(QModelIndex(), N, old - 1);
      Rows_.resize(size_t(N));
      endRemoveRows();
    }
  }
  // Replaces every row in one model reset; an empty input leaves the single blank row.
  void Load(std::vector<QStringList> Rows) {
    beginResetModel();
    Rows_.clear();
    Rows_.reserve(std::max<size_t>(Rows.size(), 1));
    for (QStringList& r : Rows) Rows_.push_back(Fit(std::move(r)));
    if (Rows_.empty()) Rows_.push_back(Blank());
    endResetModel();
  }
  // With FillFirst, the first new row overwrites row 0 instead of following it. For example,
  // appending 3 rows to an empty list gives 3 rows, not 4.
  void Append(std::vector<QStringList> Rows, bool FillFirst) {
    size_t from = 0;
    if (FillFirst && !Rows.empty()) SetRow(0, std::move(Rows[from++]));
    if (from >= Rows.size()) return;
    const int first = Count();
    beginInsertRows(QModelIndex(), first, first + int(Rows.size() - from) - 1);
    Rows_.reserve(Rows_.size() + Rows.size() - from);
    for (; from < Rows.size(); ++from) Rows_.push_back(Fit(std::move(Rows[from])));
    endInsertRows();
  }
  // First..Last inclusive; the grid's callers keep at least one row.
  void Remove(int First, int Last) {
    beginRemoveRows(QModelIndex(), First, Last);
    Rows_.erase(Rows_.begin() + First, Rows_.begin() + Last + 1);
    endRemoveRows();
  }
  void ClearRow(int R) { SetRow(R, Blank()); }

 private:
  QStringList Blank() const {
    QStringList row;
    row.reserve(Style_.ValuesPerRow);
    for (int i = 0; i < Style_.ValuesPerRow; ++i) row.append(QString());
    return row;
  }
  // Pads or cuts V to exactly ValuesPerRow values, so any index below ValuesPerRow is valid in
  // every row.
  QStringList Fit(QStringList V) const {
    while (V.size() < Style_.ValuesPerRow) V.append(QString());
    if (V.size() > Style_.ValuesPerRow) V.erase(V.begin() + Style_.ValuesPerRow, V.end());
    return V;
  }

  // Refers to the grid's own FStyle, so a title changed there shows here without a copy.
  const TListGridStyle& Style_;
  std::vector<QStringList> Rows_;
};

}  // namespace cv

// Paints every data cell: background (selection bar or white), picture, text, grid lines.
class TListGridDelegate : public QStyledItemDelegate {
 public:
  explicit TListGridDelegate(TListGrid* Grid) : QStyledItemDelegate(Grid), Grid_(Grid) {}

  // The style's callbacks and Occupied take grid rows, so the model row is shifted by FixedRows()
  // first.
  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const cv::TListGridStyle& s = Grid_->FStyle;
    const int col = Index.column();
    const int row = Index.row() + Grid_->FixedRows();
    const cv::TListColumn& column = s.Columns[size_t(col)];
    const QRect line = Option.rect;
    // The cell leaves out the last pixel column and row, where the grid lines are drawn below.
    const QRect cell(line.left(), line.top(), line.width() - 1, line.height() - 1);
    const bool selected = (Option.state & QStyle::State_Selected) != 0;
    const bool occupied = Grid_->Occupied(row);

    P->save();
    // Occupied action cells stay white even on a selected row, so the action word keeps its own
    // colour.
    const bool bar = s.SelectionBar && selected && (!occupied || !column.Action);
    if (bar)
      cv::PaintSelectionBar(*P, cell);
    else
      P->fillRect(cell, Qt::white);
    P->fillRect(QRect(line.right(), line.top(), 1, line.height()), cv::kGridLine);
    P->fillRect(QRect(line.left(), line.bottom(), line.width(), 1), cv::kGridLine);

    // Colour order: the column's own colour; then ActionColor for action cells off the bar; then a
    // default of blue for action words, white on the bar, and black otherwise. A valid
    // RowTextColor overrides all of these.
    QColor colour = column.Color;
    if (column.Action && s.ActionColor && !bar) colour = s.ActionColor(col, row);
    if (!colour.isValid()) colour = column.Action && !bar ? cv::kActionBlue : (bar ? cv::kHighlightText : cv::kWindowText);
    if (s.RowTextColor) {
      const QColor rowColour = s.RowTextColor(row);
      if (rowColour.isValid()) colour = rowColour;
    }

    const QString text = Index.data(Qt::DisplayRole).toString();
    P->setClipRect(cell);
    P->setFont(Grid_->font());
    P->setPen(colour);
    // With a painter, TextRoom also draws the cell's picture and returns the room to the right of
    // it.
    const QRect room = Grid_->TextRoom(col, row, cell, P);
    const QFontMetrics fm(Grid_->font());
    // A text wider than its cell keeps its beginning and ends in an ellipsis; the whole text is
    // the cell's tool tip.
    if (fm.horizontalAdvance(text) > room.width()) {
      P->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                  fm.elidedText(text, Qt::ElideRight, room.width()));
    } else {
      // Centring applies only to text that fits; elided text always starts at the left.
      const Qt::Alignment h = column.Align == cv::TCellAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft;
      P->drawText(room, h | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    P->restore();
  }

 private:
  TListGrid* Grid_;
};

// ---- header ----

TListGridHeader::TListGridHeader(QWidget* Parent)
    : QHeaderView(Qt::Horizontal, Parent), FPicture(cv::LoadStationPicture(QStringLiteral("listheader"))) {
  // Fixed, unclickable sections keep the widths the style gives the columns.
  setSectionsClickable(false);
  setHighlightSections(false);
  setSectionResizeMode(QHeaderView::Fixed);
}

// Stretches the header picture over the cell, then draws the edge lines and the centred title.
void TListGridHeader::paintSection(QPainter* Painter, const QRect& Rect, int Section) const {
  const QRect cell(Rect.left(), Rect.top(), Rect.width() - 1, Rect.height() - 1);
  Painter->save();
  cv::CopyRect(*Painter, {cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()}, FPicture,
               {0, 0, FPicture.width(), FPicture.height()});
  Painter->fillRect(QRect(Rect.right(), Rect.top(), 1, Rect.height()), cv::kGridLine);
  Painter->fillRect(QRect(Rect.left(), Rect.bottom(), Rect.width(), 1), cv::kGridLine);
  Painter->setFont(font());
  Painter->setPen(Qt::black);
  Painter->drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                    model() ? model()->headerData(Section, Qt::Horizontal).toString() : QString());
  Painter->restore();
}

// ---- grid ----

TListGrid::TListGrid(cv::TListGridStyle Style, QWidget* Parent) : QTableView(Parent), FStyle(std::move(Style)) {
  // A grid needs at least one column: the delegate, the header and the key lookups index the
  // columns.
  if (FStyle.Columns.empty()) throw std::invalid_argument("TListGrid: no columns");
  // Raised to at least the column count, so every shown column has a value.
  FStyle.ValuesPerRow = std::max(FStyle.ValuesPerRow, int(FStyle.Columns.size()));
  // The model has no Qt parent: FModel owns it, and the destructor detaches the view before the
  // model goes.
  FModel = std::make_unique<cv::TListGridModel>(FStyle, nullptr);
  setModel(FModel.get());
  setItemDelegate(new TListGridDelegate(this));

  auto* header = new TListGridHeader(this);
  setHorizontalHeader(header);
  // Header and rows are RowHeight + 1 pixels tall, the extra pixel holding the grid line; columns
  // likewise get Width + 1.
  header->setFixedHeight(FStyle.RowHeight + 1);
  header->setVisible(FStyle.HeaderRow);
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(FStyle.RowHeight + 1);
  for (int c = 0; c < int(FStyle.Columns.size()); ++c) setColumnWidth(c, FStyle.Columns[size_t(c)].Width + 1);

  setShowGrid(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A contiguous range only when both RowSelect and RangeSelect are set; otherwise one cell or one
  // row.
  setSelectionMode(FStyle.RowSelect && FStyle.RangeSelect ? QAbstractItemView::ContiguousSelection
                                                           : QAbstractItemView::SingleSelection);
  setSelectionBehavior(FStyle.RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setMouseTracking(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::white);
  setPalette(pal);

  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& Current, const QModelIndex&) {
            // Reports the new current row as a grid row, so a model row 0 arrives as FixedRows().
            if (Current.isValid()) emit RowChanged(Current.row() + FixedRows());
          });
  // A new grid starts on its first data row.
  SetRow(FixedRows());
}

TListGrid::~TListGrid() {
  // The view lets go of the model before the model goes.
  setModel(nullptr);
}

int TListGrid::RowCount() const { return FModel->Count() + FixedRows(); }

// Count includes the fixed rows. The current row is set again only when there was none or the
// shrink removed it, clamped to the new last row.
void TListGrid::SetRowCount(int Count) {
  const bool hadCurrent = currentIndex().isValid();
  FModel->Resize(Count - FixedRows());
  if (!hadCurrent || !currentIndex().isValid()) SetRow(std::min(Row(), RowCount() - 1));
}

QString TListGrid::Cells(int Col, int Row) const {
  if (Col < 0 || Col >= FStyle.ValuesPerRow) return QString();
  // Row 0 of the fixed rows gives the titles of the shown columns; other fixed rows, hidden values
  // there, and rows past the end give an empty string.
  if (Row < FixedRows()) return Row == 0 && Col < int(FStyle.Columns.size()) ? FStyle.Columns[size_t(Col)].Title : QString();
  const int r = ModelRow(Row);
  if (r >= FModel->Count()) return QString();
  return FModel->At(r)[Col];
}

// Out-of-range rows or values are ignored silently, as in the other setters.
void TListGrid::SetCells(int Col, int Row, const QString& Value) {
  const int r = ModelRow(Row);
  if (Col < 0 || Col >= FStyle.ValuesPerRow || r < 0 || r >= FModel->Count()) return;
  FModel->Set(r, Col, Value);
}

QStringList TListGrid::RowValues(int Row) const {
  const int r = ModelRow(Row);
  if (r < 0 || r >= FModel->Count()) return QStringList();
  return FModel->At(r);
}

void TListGrid::SetRowValues(int Row, const QStringList& Values) {
  const int r = ModelRow(Row);
  if (r < 0 || r >= FModel->Count()) return;
  FModel->SetRow(r, Values);
}

// A row is filled when its KeyColumn value is non-empty; a fixed row never is.
bool TListGrid::Occupied(int Row) const { return Row >= FixedRows() && !Cells(FStyle.KeyColumn, Row).isEmpty(); }

// The single blank row the model keeps stands for an empty list.
bool TListGrid::IsEmptyList() const { return FModel->Count() == 1 && !Occupied(FixedRows()); }

// 0 for that blank row, else every model row, including later rows whose key happens to be empty.
int TListGrid::DataRowCount() const { return IsEmptyList() ? 0 : FModel->Count(); }

void TListGrid::LoadRows(std::vector<QStringList> Rows) {
  FModel->Load(std::move(Rows));
  // After a load the current row goes back to the first data row.
  SetRow(FixedRows());
}

void TListGrid::AppendRows(std::vector<QStringList> Rows) {
  if (Rows.empty()) return;
  const bool hadCurrent = currentIndex().isValid();
  // Into an empty list the first new row fills the blank row; the current row is set only when
  // there was none.
  FModel->Append(std::move(Rows), IsEmptyList());
  if (!hadCurrent) SetRow(FixedRows());
}

void TListGrid::RemoveRow(int R) {
  const int r = ModelRow(R);
  if (r < 0 || r >= FModel->Count()) return;
  // Removing the only row blanks it instead, keeping the model's one row.
  if (FModel->Count() == 1) {
    FModel->ClearRow(0);
  } else {
    FModel->Remove(r, r);
    Renumber(r);
  }
  // The current row stays at R, clamped to the new last row.
  SetRow(std::min(R, RowCount() - 1));
}

void TListGrid::RemoveRows(int Top, int Bottom) {
  // The range is clamped to the existing model rows; a range that misses all of them does nothing.
  const int first = std::max(ModelRow(Top), 0);
  const int last = std::min(ModelRow(Bottom), FModel->Count() - 1);
  if (first > last) return;
  if (first == 0 && last == FModel->Count() - 1) {
    // The grid keeps one data row: the empty list.
    if (last > 0) FModel->Remove(1, last);
    FModel->ClearRow(0);
  } else {
    FModel->Remove(first, last);
    Renumber(first);
  }
  SetRow(std::min(Top, RowCount() - 1));
}

// Writes each row's grid row number into RenumberColumn from model row From on; with FixedRows()
// 1, model row 2 gets "3". A negative RenumberColumn means the grid keeps no numbers.
void TListGrid::Renumber(int From) {
  if (FStyle.RenumberColumn < 0) return;
  for (int k = From; k < FModel->Count(); ++k) FModel->Set(k, FStyle.RenumberColumn, QString::number(k + FixedRows()));
}

// Without RangeSelect, or with no fully selected rows, both ends are the current row. Otherwise
// they are the first and last selected rows, as grid rows.
void TListGrid::Selection(int& Top, int& Bottom) const {
  Top = Bottom = Row();
  if (!FStyle.RangeSelect) return;
  const QModelIndexList rows = selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  Top = Bottom = rows.front().row();
  for (const QModelIndex& i : rows) {
    Top = std::min(Top, i.row());
    Bottom = std::max(Bottom, i.row());
  }
  Top += FixedRows();
  Bottom += FixedRows();
}

int TListGrid::Row() const {
  const QModelIndex i = currentIndex();
  // With no current index the first data row is reported, so callers always get a data row.
  return i.isValid() ? i.row() + FixedRows() : FixedRows();
}

// Keeps the current column, selecting the whole row when RowSelect is set; a row outside the model
// is ignored.
void TListGrid::SetRow(int Row) {
  const int r = ModelRow(Row);
  if (r < 0 || r >= FModel->Count()) return;
  const int col = currentIndex().isValid() ? currentIndex().column() : 0;
  const QModelIndex i = FModel->index(r, col);
  selectionModel()->setCurrentIndex(
      i, QItemSelectionModel::ClearAndSelect | (FStyle.RowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
}

QRect TListGrid::CellRect(int Col, int Row) const {
  const int r = ModelRow(Row);
  if (Col < 0 || Col >= int(FStyle.Columns.size()) || r < 0 || r >= FModel->Count()) return QRect();
  const QRect v = visualRect(FModel->index(r, Col));
  if (v.isEmpty()) return QRect();
  // Shrunk by the grid-line pixels to match the cell the delegate paints; empty when out of range
  // or when the view gives no rect.
  return QRect(v.left(), v.top(), v.width() - 1, v.height() - 1);
}

QRect TListGrid::ActionHitArea(int Col, int Row, const QString& Word) const {
  const QRect cell = CellRect(Col, Row);
  return cell.isEmpty() ? QRect() : cv::ActionHitRect(cell, fontMetrics(), Word);
}

bool TListGrid::CellAt(const QPoint& Pos, int& Col, int& Row) const {
  const QModelIndex i = indexAt(Pos);
  if (!i.isValid()) return false;
  Col = i.column();
  Row = i.row() + FixedRows();
  return true;
}

// Left-aligned columns start after Indent and any picture (its width + 2), while centred columns
// use the whole cell. With a painter the picture is drawn vertically centred; without one it is
// only measured. The width never goes below 0.
QRect TListGrid::TextRoom(int Col, int Row, const QRect& Cell, QPainter* Painter) const {
  const cv::TListColumn& column = FStyle.Columns[size_t(Col)];
  int x = Cell.left();
  if (column.Align == cv::TCellAlign::Left) {
    x += column.Indent;
    if (FStyle.CellPicture) {
      const QImage picture = FStyle.CellPicture(Col, Row);
      if (!picture.isNull()) {
        if (Painter != nullptr) Painter->drawImage(QPoint(x, Cell.top() + (Cell.height() - picture.height()) / 2), picture);
        x += picture.width() + 2;
      }
    }
  }
  return QRect(x, Cell.top(), std::max(0, Cell.right() + 1 - x), Cell.height());
}

QString TListGrid::CellToolTip(int Col, int Row) const {
  const QRect cell = CellRect(Col, Row);
  if (cell.isEmpty()) return QString();
  const QString text = Cells(Col, Row);
  // A tip is shown only for text that does not fit, measured against the same room the delegate
  // uses.
  if (fontMetrics().horizontalAdvance(text) <= TextRoom(Col, Row, cell, nullptr).width()) return QString();
  // Texts come from seats and the database: escaped, so that markup in them shows as typed.
  return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// Handles tool tips itself so that each cell's tip is tied to that cell's rect; returning true
// consumes the event.
bool TListGrid::viewportEvent(QEvent* Event) {
  if (Event->type() != QEvent::ToolTip) return QTableView::viewportEvent(Event);
  auto* help = static_cast<QHelpEvent*>(Event);
  int col = 0, row = 0;
  const QString tip = CellAt(help->pos(), col, row) ? CellToolTip(col, row) : QString();
  if (!tip.isEmpty())
    QToolTip::showText(help->globalPos(), tip, viewport(), CellRect(col, row));
  else if (!toolTip().isEmpty())
    QToolTip::showText(help->globalPos(), toolTip(), viewport());  // the grid's own hint
  else
    QToolTip::hideText();
  return true;
}

bool TListGrid::IsActionColumn(int Col) const {
  return Col >= 0 && Col < int(FStyle.Columns.size()) && FStyle.Columns[size_t(Col)].Action;
}

void TListGrid::SetColumnTitle(int Col, const QString& Title) {
  if (Col < 0 || Col >= int(FStyle.Columns.size())) return;
  FStyle.Columns[size_t(Col)].Title = Title;
  // The model reads titles through its reference to FStyle, so signalling the header change is
  // enough.
  emit FModel->headerDataChanged(Qt::Horizontal, Col, Col);
}

void TListGrid::UpdatePointer(const QPoint& Pos) {
  int col = 0, row = 0;
  bool hand = false;
  // The hand shows only over the word of an occupied action cell. MeasureWord, when set, is
  // measured in place of the cell's text.
  if (CellAt(Pos, col, row) && IsActionColumn(col) && Occupied(row)) {
    const QString& measure = FStyle.Columns[size_t(col)].MeasureWord;
    hand = ActionHitArea(col, row, measure.isEmpty() ? Cells(col, row) : measure).contains(Pos);
  }
  if (hand)
    viewport()->setCursor(Qt::PointingHandCursor);
  else
    viewport()->unsetCursor();
}

void TListGrid::mouseMoveEvent(QMouseEvent* Event) {
  UpdatePointer(Event->position().toPoint());
  // Dragging with a button held extends the selection, which only a range grid has.
  if (Event->buttons() == Qt::NoButton || FStyle.RangeSelect) QTableView::mouseMoveEvent(Event);
}

void TListGrid::mousePressEvent(QMouseEvent* Event) {
  // A fresh press ends any double click still in progress.
  FEndingDoubleClick = false;
  QTableView::mousePressEvent(Event);
}

void TListGrid::mouseReleaseEvent(QMouseEvent* Event) {
  QTableView::mouseReleaseEvent(Event);
  // The release that ends a double click is swallowed, so that click cannot also act as a row
  // action.
  if (FEndingDoubleClick) {
    FEndingDoubleClick = false;
    return;
  }
  const QPoint pos = Event->position().toPoint();
  int col = 0, row = 0;
  if (!CellAt(pos, col, row) || !IsActionColumn(col) || !Occupied(row)) return;
  if (!ActionHitArea(col, row, Cells(col, row)).contains(pos)) return;
  // Acts only when 800 ms have passed since the last action the guard let through.
  if (!FGuard.Pass(cv::GetTickCount())) return;
  // Records that a row action has happened, for the double-click check below.
  FActed = true;
  viewport()->unsetCursor();
  emit ActionReleased(col, row);
}

void TListGrid::mouseDoubleClickEvent(QMouseEvent* Event) {
  // The second press of a double click selects like a press; the double click itself acts on
  // the current row unless a row action has just been carried out.
  QMouseEvent press(QEvent::MouseButtonPress, Event->position(), Event->scenePosition(), Event->globalPosition(),
                    Event->button(), Event->buttons(), Event->modifiers());
  QTableView::mousePressEvent(&press);
  FEndingDoubleClick = true;
  // A grid without action words has no row actions to keep apart.
  if (std::none_of(FStyle.Columns.begin(), FStyle.Columns.end(), [](const cv::TListColumn& C) { return C.Action; })) {
    emit DoubleClicked(Row());
    return;
  }
  const uint32_t now = cv::GetTickCount();
  // Once any row action has happened, a double click within 800 ms of the guard's last action is
  // ignored.
  if (FActed && !FGuard.Elapsed(now)) return;
  const uint32_t before = FGuard.Tag;
  emit DoubleClicked(Row());
  // An owner that asked a question first has taken its answer through the guard; for any
  // other owner the double click itself was the action.
  if (FGuard.Tag == before) FGuard.Note(now);
  FActed = true;
}

void TListGrid::leaveEvent(QEvent* Event) {
  // Leaving the grid drops the hand pointer, which only a mouse move would otherwise clear.
  viewport()->unsetCursor();
  QTableView::leaveEvent(Event);
}
