/*
 * Implements the grid helpers: the column setup, a row-choice watcher that passes on the
 * operator's presses and row moves unless a ByProgram change is running, and the append of a
 * catalogue row.
 */
#include "station/windows/editors/editor_grid.h"
#include "desktop/error_boundary.h"

namespace cv {

TListColumn GridColumn(const char* Title, int Width, TCellAlign Align) {
  TListColumn c;
  c.Title = QString::fromUtf8(Title);
  c.Width = Width;
  c.Align = Align;
  c.Indent = 2;
  return c;
}

TRowChoice::~TRowChoice() {
  QObject::disconnect(FRowChanged);
  QObject::disconnect(FPressed);
}

void TRowChoice::Watch(TListGrid* Grid, QObject* Receiver, std::function<void()> Chosen) {
  FChosen = std::move(Chosen);
  FRowChanged = cv::GuardedConnect(Grid, &TListGrid::RowChanged, Receiver, [this](int) { Choose(); });
  // A press on the row that is already current still calls Chosen, because pressed fires even when
  // the row does not change.
  FPressed = cv::GuardedConnect(Grid, &QAbstractItemView::pressed, Receiver, [this](const QModelIndex&) { Choose(); });
}

void TRowChoice::Choose() const {
  if (!FByProgram && FChosen) FChosen();
}

void AppendCatalogueRow(TListGrid* Grid, const QStringList& Values) {
  const bool wasEmpty = Grid->IsEmptyList();
  Grid->AppendRows({Values});
  if (!wasEmpty) Grid->SetRow(Grid->RowCount() - 1);
}

}  // namespace cv
