// TfrmMainClient: the station's lists into the window's controls, and the
// painting of its grids.
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPainter>

#include "controls/page_strips.h"
#include "controls/skin_pictures.h"
#include "base/window_messages.h"
#include "desktop/error_boundary.h"
#include "seat/windows/main_window.h"
#include "seat/windows/roll_label.h"
#include "seat/windows/service_menu.h"
#include "seat/windows/string_grid.h"

namespace {

constexpr uint32_t kSelectedColor = 0xFF8000;  // RGB(0, 128, 255)
// The station sends at most 10 call problems; the menu never shows more.
constexpr int kMenuItems = 10;
// Songs put into the library grid in one turn of the event loop.
constexpr int kLibrarySlice = 2000;
// The background of unselected cells and of the notice frame.
const QColor kPlain(230, 230, 230);

QString Q(const std::string& S) { return QString::fromStdString(S); }

void FillGradient(QPainter& P, const QRect& R) {
  P.fillRect(R, cv::ColorFromTColor(kSelectedColor));
  uint32_t c = kSelectedColor;
  for (int y = R.top(); y <= R.bottom(); ++y) {
    // Each pixel row is darker than the one above: 3 steps in red and blue, 1 in green. The last
    // of 20 rows is 60 darker in red and blue, kept in 0..255.
    c = cv::Darken(c, 3);
    P.setPen(cv::ColorFromTColor(c));
    P.drawLine(R.left(), y, R.right(), y);
  }
  P.setPen(cv::ColorFromTColor(cv::Darken(kSelectedColor, 25)));
  // Every second line from the third onward is drawn over in one fixed darker colour, giving the
  // selected cell its stripes.
  for (int y = R.top() + 2; y <= R.bottom(); y += 2) P.drawLine(R.left(), y, R.right(), y);
}

// Rows 1.. of a list grid; an empty list leaves one cleared row.
void FillRows(TStringGrid* Grid, std::vector<std::vector<QString>> Rows) {
  // An empty list still gets one row, so the grid shows its header above one cleared row rather
  // than no rows at all.
  if (Rows.empty()) Rows.emplace_back();
  Grid->SetDataRows(std::move(Rows));
}

}  // namespace

void TfrmMainClient::ListArrived(int Kind) {
  switch (Kind) {
    case lkNotices:
      FillNotices();
      break;
    case lkMusics:
      FillSongLibrary();
      break;
    case lkGoods:
      // Goods are refreshed by refilling the current tab. An index below 0 (no tab chosen yet)
      // uses the first tab.
      XWSkinTab1TabChangeEvent(XWSkinTab1->Index() < 0 ? 0 : XWSkinTab1->Index());
      break;
    case lkServices:
      FillServiceMenu();
      break;
    case lkSongs:
      FillSongQueue();
      break;
    case lkAll:
      // The flag is set before the fills, so a fill that fails below does not stop it from being
      // recorded.
      ListsArrived_ = true;
      // The lists arrive once per connection: a part that fails is shown and the rest goes on,
      // so the seat still shows its window.
      cv::Guarded([&] {
        FillNotices();
        PaintNoticeFrame();
        FillServiceMenu();
        XWSkinTab1TabChangeEvent(XWSkinTab1->Index() < 0 ? 0 : XWSkinTab1->Index());
        FillSongLibrary();
        FillSongQueue();
      });
      // The tray has its own guard, so a failure there still leaves the panel choice and the
      // showing of the window to run.
      cv::Guarded([&] {
        TrayIcon().SetIcon(0);
        TrayIcon().SetVisible(true);
      });
      SpeedButton4Click(0);
      ShowOrRestore();
      break;
    default:  // the settings are read where they are used
      break;
  }
}

void TfrmMainClient::FillNotices() {
  // The roll label is cleared before the lock is taken. The notices are read only while the lock
  // is held.
  RollLabel1->Clear();
  std::lock_guard lk(*Ctx_.Notices);
  for (const std::string& n : Ctx_.Notices->Items) RollLabel1->AddLine(Q(n));
}

void TfrmMainClient::PaintNoticeFrame() {
  QImage frame(Image1->size(), QImage::Format_RGB32);
  frame.fill(kPlain);
  QPainter p(&frame);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(216, 216, 216));
  p.setBrush(kPlain);
  p.drawRoundedRect(QRectF(0.5, 0.5, frame.width() - 1, frame.height() - 1), 1, 1);
  p.end();
  Image1->setPixmap(QPixmap::fromImage(frame));
  // Lowering stacks the frame picture beneath its sibling widgets, so it is drawn behind them.
  Image1->lower();
}

// Each call takes a new fill number. Slices already queued for an older fill see a different
// number and stop.
void TfrmMainClient::FillSongLibrary() { FillSongLibrarySlice(++LibraryFill_, 0); }

void TfrmMainClient::FillSongLibrarySlice(int Fill, int First) {
  // For example, if fill 3 has a slice queued from row 2000 and a new library starts fill 4, that
  // queued slice returns at once.
  if (Fill != LibraryFill_) return;  // a newer library is being filled
  // One text for the word of every row and one per category: shared by the
  // rows, not one copy per song.
  const QString word = QStringLiteral("点播");
  QHash<QString, QString> categories;
  std::vector<std::vector<QString>> rows;
  bool more = false;
  {
    std::lock_guard lk(*Ctx_.Musics);
    // Each slice covers First to min(count, First + 2000). A library of 4500 songs takes three
    // turns: rows 0–1999, 2000–3999 and 4000–4499.
    const int last = std::min(Ctx_.Musics->Count(), First + kLibrarySlice);
    rows.reserve(static_cast<size_t>(std::max(0, last - First)));
    for (int i = First; i < last; ++i) {
      const TMusic& m = *Ctx_.Musics->Get(i);
      const QString category = Q(m.Category);
      auto shared = categories.constFind(category);
      if (shared == categories.constEnd()) shared = categories.insert(category, category);
      rows.push_back({Q(m.Name), *shared, word, Q(m.FileName)});
    }
    // Whether more remains is decided under the lock, from the count as it stands at that moment.
    more = last < Ctx_.Musics->Count();
  }
  const int next = First + static_cast<int>(rows.size());
  // The first slice replaces the grid's rows; later slices append to them.
  if (First == 0)
    FillRows(GrdSongList, std::move(rows));
  else
    GrdSongList->AddDataRows(std::move(rows));
  if (more)
    QMetaObject::invokeMethod(
        this, [this, Fill, next] { cv::Guarded([&] { FillSongLibrarySlice(Fill, next); }); }, Qt::QueuedConnection);
}

void TfrmMainClient::FillSongQueue() {
  std::vector<std::vector<QString>> rows;
  {
    std::lock_guard lk(*Ctx_.Songs);
    rows.reserve(Ctx_.Songs->Items.size());
    // The queue columns are song, requesting seat and category. RequestSong counts the seat column
    // to find this seat's waiting songs.
    for (const auto& m : Ctx_.Songs->Items) rows.push_back({Q(m->Name), Q(m->Computer), Q(m->Category)});
  }
  FillRows(GrdSongPlay, std::move(rows));
}

void TfrmMainClient::FillServiceMenu() {
  pmService->ClearItems();
  std::vector<std::string> captions;
  {
    std::lock_guard lk(*Ctx_.Services);
    // At most 10 entries are taken. Each item's tag is its position, which AskServiceClick uses to
    // look the service up again.
    for (int i = 0; i < Ctx_.Services->Count() && i < kMenuItems; ++i) captions.push_back(Ctx_.Services->Get(i)->Text);
  }
  for (size_t i = 0; i < captions.size(); ++i) pmService->AddItem(Q(captions[i]), static_cast<int>(i));
}

void TfrmMainClient::XWSkinTab1TabChangeEvent(int Index) {
  const std::string caption = XWSkinTab1->GetTabCaption(Index).toStdString();
  // Two goods to a row; without a match one empty row.
  std::vector<std::vector<QString>> rows;
  {
    std::lock_guard lk(*Ctx_.Goods);
    size_t n = 0;
    for (const auto& g : Ctx_.Goods->Items) {
      if (g->Category != caption) continue;
      // A new row starts every two goods, so 5 goods make 3 rows, the last holding one name.
      if (n % 2 == 0) rows.emplace_back();
      rows.back().push_back(Q(g->Name));
      ++n;
    }
  }
  FillRows(GrdGood, std::move(rows));
  FocusPaidBox();
}

void TfrmMainClient::SetUpGridPainting() {
  GrdGood->OnDrawCell = [this](QPainter& P, int C, int R, const QRect& Rc, TGridDrawState S) {
    DrawGoodCell(P, C, R, Rc, S);
  };
  for (TStringGrid* g : {GrdSale, GrdSongList, GrdSongPlay}) {
    g->OnDrawCell = [this, g](QPainter& P, int C, int R, const QRect& Rc, TGridDrawState S) {
      DrawListCell(g, P, C, R, Rc, S);
    };
  }
  for (TStringGrid* g : {GrdGood, GrdSale, GrdSongList})
    cv::GuardedConnect(g, &TStringGrid::MouseMoved, this, [this, g](QPoint Pos) { UpdateCursor(g, Pos); });
}

void TfrmMainClient::DrawGoodCell(QPainter& P, int Col, int Row, const QRect& R, const TGridDrawState& S) {
  const QString text = GrdGood->Cells(Col, Row);
  // Only a cell with text that is selected in the focused grid gets the gradient. Empty cells stay
  // plain.
  const bool gradient = S.Selected && S.Focused && !text.isEmpty();
  if (gradient)
    FillGradient(P, R);
  else
    P.fillRect(R, kPlain);
  P.setPen(gradient ? QColor(Qt::white) : QColor(0, 128, 0));
  const QRect box = R.adjusted(8, 0, -2, 0);
  P.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             P.fontMetrics().elidedText(text, Qt::ElideRight, box.width()));
}

void TfrmMainClient::DrawListCell(TStringGrid* Grid, QPainter& P, int Col, int Row, const QRect& R,
                                  const TGridDrawState& S) {
  const QString text = Grid->Cells(Col, Row);
  if (Row == 0) {
    if (Image4.isNull())
      P.fillRect(R, QColor(214, 220, 230));
    else
      P.drawImage(R, Image4);
    P.setPen(Qt::black);
    P.drawText(R, Qt::AlignCenter | Qt::TextSingleLine, text);
    return;
  }
  bool gradient = false;
  // The current row gets the gradient on columns 0 and 1, or on every column when it is the
  // cleared placeholder row. The queue grid never highlights.
  if (Grid != GrdSongPlay && Row == Grid->Row()) gradient = Col <= 1 || Grid->Cells(0, Row).isEmpty();
  if (gradient)
    FillGradient(P, R);
  else
    P.fillRect(R, kPlain);
  QColor ink = gradient ? QColor(Qt::white) : QColor(Qt::black);
  int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  QRect box = R;
  if (Grid == GrdSongPlay) {
    ink = QColor(0, 128, 0);
    box.adjust(2, 0, 0, 0);
    flags |= Qt::AlignLeft;
    // The first queue row has the playing mark before its name, and its text starts 7 px after the
    // mark.
    if (Row == 1 && Col == 0 && !text.isEmpty() && !Image7.isNull()) {
      P.drawImage(R.left() + 2, R.top() + (R.height() - Image7.height()) / 2, Image7);
      box = R.adjusted(2 + Image7.width() + 7, 0, 0, 0);
    }
  } else if (Col == 2) {
    // Column 2 holds the action word in blue. It is centred in the cart and indented 25 px in the
    // library.
    ink = QColor(Qt::blue);
    if (Grid == GrdSale)
      flags |= Qt::AlignHCenter;
    else
      box.adjust(25, 0, 0, 0), flags |= Qt::AlignLeft;
  } else if (Col == 0 || (Grid == GrdSongList && Col != 1)) {
    box.adjust(2, 0, 0, 0);
    flags |= Qt::AlignLeft;
  } else {
    flags |= Qt::AlignHCenter;
  }
  P.setPen(ink);
  // A long name ends in "…" rather than being cut through a character.
  P.drawText(box, flags, P.fontMetrics().elidedText(text, Qt::ElideRight, box.width() - 2));
}

bool TfrmMainClient::OverCentredText(TStringGrid* Grid, int Col, int Row, QPoint Pos) const {
  const QRect cell = Grid->CellRect(Col, Row);
  if (cell.isEmpty()) return false;
  const QFontMetrics fm(Grid->font());
  const QString text = Grid->Cells(Col, Row);
  const int w = fm.horizontalAdvance(text), h = fm.height();
  // This is the rectangle of the text as if centred in the cell. In a 100 px cell, 40 px of text
  // spans left + 30 to left + 70. The grid's font is used.
  const QRect r(cell.left() + (cell.width() - w) / 2, cell.top() + (cell.height() - h) / 2, w, h);
  return r.contains(Pos);
}

void TfrmMainClient::UpdateCursor(TStringGrid* Grid, QPoint Pos) {
  int c = 0, r = 0;
  bool hand = false;
  if (Grid->MouseToCell(Pos, c, r)) {
    if (Grid == GrdGood) {
      const QString text = Grid->Cells(c, r);
      if (!text.isEmpty()) {
        const QRect cell = Grid->CellRect(c, r);
        const QFontMetrics fm(Grid->font());
        // A goods name counts as under the pointer only over its text, measured from 2 px inside
        // the cell.
        const QRect t(cell.left() + 2, cell.top() + (cell.height() - fm.height()) / 2, fm.horizontalAdvance(text),
                      fm.height());
        hand = t.contains(Pos);
      }
    } else if (c == 2 && r >= 1 && !Grid->Cells(0, r).isEmpty()) {
      hand = OverCentredText(Grid, c, r, Pos);
    }
  }
  // The cursor is set on the viewport, the widget that receives the mouse over the cells.
  Grid->viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
