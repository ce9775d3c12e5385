#pragma once
// The seat's own widgets for the checks of what a window shows (tests/support/screen_checks.h):
// its text grids as the main window draws their cells, its picture buttons, its scrolling
// notices, its panels' header bars. The seat's tests take their pictures with them
// (tests/support/screen_pictures.h), each with the captions its window must show.
//
// Main (GUI) thread only.

#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "seat/windows/header_bar.h"
#include "seat/windows/picture_button.h"
#include "seat/windows/roll_label.h"
#include "seat/windows/string_grid.h"
#include "tests/support/screen_checks.h"
#include "tests/support/screen_pictures.h"

namespace seatwin {

// The cells of a grid in view. A header cell is drawn centred and whole; a data cell from its
// left, ending in "…" when it is longer than the cell (the window draws it so). A row scrolled
// away, or in view only in part, is one the customer scrolls to. A last column that runs a few
// pixels past the grid's edge shows its text as far as the edge: the text must fit there.
inline bool ReadStringGrid(const QWidget& Widget, std::vector<cvtest::TShownText>& Texts) {
  const auto* grid = qobject_cast<const TStringGrid*>(&Widget);
  if (grid == nullptr) return false;
  const QWidget& port = *grid->viewport();
  const QRect view = port.rect();
  for (int row = 0; row < grid->RowCount(); ++row)
    for (int col = 0; col < grid->VisibleCols(); ++col) {
      const QString text = grid->Cells(col, row);
      if (text.isEmpty()) continue;
      const QRect cell = grid->CellRect(col, row);
      const bool header = row < grid->FixedRows;
      const bool inView = cell.top() >= view.top() && cell.bottom() <= view.bottom() && cell.left() >= view.left() &&
                          cell.left() < view.right();
      Texts.push_back({&port, text, grid->font(), inView ? cell : QRect(),
                       int((header ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter), cell & view, !header});
    }
  return true;
}

// A picture button shows its picture over the whole button; its tool tip names it.
inline bool ReadPictureButton(const QWidget& Widget, std::vector<cvtest::TShownText>& Texts) {
  if (qobject_cast<const TPictureButton*>(&Widget) == nullptr) return false;
  cvtest::TShownText picture{&Widget, Widget.toolTip(), Widget.font(), Widget.rect(), int(Qt::AlignCenter), QRect(), false};
  picture.Picture = true;
  Texts.push_back(picture);
  return true;
}

// The notices' lines where the last frame drew them: one pixel below where their slots stand
// now (each tick draws, then moves the slots up). A line that has scrolled in part out of the
// label is one the customer reads as it passes.
inline bool ReadRollLabel(const QWidget& Widget, std::vector<cvtest::TShownText>& Texts) {
  const auto* label = qobject_cast<const TRollLabel*>(&Widget);
  if (label == nullptr) return false;
  if (label->Frame().isNull()) return true;
  const std::vector<int>& tops = label->Positions();
  for (qsizetype i = 0; i < label->Lines().size() && size_t(i) < tops.size(); ++i) {
    const QString& line = label->Lines()[i];
    if (line.isEmpty()) continue;
    const QRect slot(label->LineLeft, tops[size_t(i)] + 1, label->width() - 2 * label->LineLeft, label->LineHeight());
    cvtest::TShownText text{&Widget, line, label->font(), label->rect().contains(slot) ? slot : QRect(),
                            int(Qt::AlignLeft | Qt::AlignVCenter), QRect(), false};
    text.FromPicture = true;
    Texts.push_back(text);
  }
  return true;
}

// A panel's header bar: its bold caption from the left, its note from the right.
inline bool ReadHeaderBar(const QWidget& Widget, std::vector<cvtest::TShownText>& Texts) {
  const auto* bar = qobject_cast<const THeaderBar*>(&Widget);
  if (bar == nullptr) return false;
  if (!bar->Caption().isEmpty())
    Texts.push_back({&Widget, bar->Caption(), bar->CaptionFont(), bar->CaptionRect(), int(THeaderBar::kCaptionAlign),
                     QRect(), false});
  if (!bar->Note().isEmpty())
    Texts.push_back({&Widget, bar->Note(), bar->font(), bar->NoteRect(), int(THeaderBar::kNoteAlign), QRect(), false});
  return true;
}

// The checks of a seat window's picture, with the captions (Captions) it must show.
inline cvtest::TScreenCheck SeatCheck(std::vector<QString> Captions) {
  return cvtest::TScreenCheck{{ReadStringGrid, ReadPictureButton, ReadRollLabel, ReadHeaderBar}, {}, std::move(Captions)};
}

}  // namespace seatwin
