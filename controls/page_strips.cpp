/*
 * Lays out, paints and hit-tests two caption strips that share TXWSkinPageBase and its list of
 * TXWSkinPageItem. Each item is placed once, when AddItem builds it: right after the item before
 * it, as wide as its text plus 35, measured in the owner's font and starting from FLeftBgn at that
 * moment. Mouse moves set the items' MouseOver flags. Paint reads those flags with CurrentIndex to
 * choose pictures or colours. A release on a flagged item that is not current makes it current and
 * calls the change event.
 */
#include "controls/page_strips.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "controls/frame_bar.h"

namespace cv {

// Each width moves the running left edge, so places touch with no gaps; e.g. leftBgn 9 and widths
// {40, 60} give {9, 75} and {84, 95}. An empty list gives no places.
std::vector<TItemPlace> PlaceItems(int leftBgn, const std::vector<int>& textWidths) {
  std::vector<TItemPlace> places;
  int left = leftBgn;
  for (int tw : textWidths) {
    places.push_back({left, tw + 35});
    left += tw + 35;
  }
  return places;
}

// Both ends are inclusive, so the shared border x = Left + Width hits two neighbours.
bool PageItemHit(const TItemPlace& item, int height, int x, int y) {
  return item.Left <= x && x <= item.Left + item.Width && 0 <= y && y <= height;
}

// Only the text's own span, centred in the item, counts; e.g. Left 15, Width 95 and textWidth 60
// give c = 32, so x runs from 32 to 92.
bool TabCaptionHit(const TItemPlace& item, int textWidth, int height, int x, int y) {
  const int c = item.Left + (item.Width - textWidth) / 2;
  return c <= x && x <= c + textWidth && 0 <= y && y <= height;
}

// The two 5-column edges are copied unscaled and the middle is stretched; e.g. a 20-wide picture
// over an item from 9 to 84 maps columns 5..15 onto 14..79. An item under 10 wide gets a middle of
// zero or negative width, which CopyRect skips.
std::vector<TThreeSlice> ThreeSlices(int pw, int ph, const TRect& item) {
  return {
      {{0, 0, 5, ph}, {item.Left, item.Top, item.Left + 5, item.Bottom}},
      {{pw - 5, 0, pw, ph}, {item.Right - 5, item.Top, item.Right, item.Bottom}},
      {{5, 0, pw - 5, ph}, {item.Left + 5, item.Top, item.Right - 5, item.Bottom}},
  };
}

}  // namespace cv

// Must run before the item is appended: Index takes the current item count as its own position,
// and Left follows the last item's right edge, or FLeftBgn for the first item. Sizes use the
// owner's font as it is now, so later changes to the font or FLeftBgn never move this item.
TXWSkinPageItem::TXWSkinPageItem(TXWSkinPageBase* owner, const QString& caption)
    : Owner(owner), Caption(caption) {
  const QFontMetrics fm(owner->font());
  TextWidth = fm.horizontalAdvance(caption);
  TextHeight = fm.height();
  Index = owner->ItemCount();
  const int left =
      Index == 0 ? owner->FLeftBgn : owner->Items.back()->Left + owner->Items.back()->Width;
  const cv::TItemPlace place = cv::PlaceItems(left, {TextWidth}).front();
  Left = place.Left;
  Width = place.Width;
  Height = owner->FItemHeight;
}

// Building the item before push_back is what gives it the right Index. The first item added
// becomes current; later ones leave the selection alone.
int TXWSkinPageBase::AddItem(const QString& caption) {
  Items.push_back(std::make_unique<TXWSkinPageItem>(this, caption));
  const int index = int(Items.size()) - 1;
  if (CurrentIndex < 0) CurrentIndex = index;
  return index;
}

// The item's Height serves as Bottom, so the slices span from Top to Height; with Top at its
// default 0 this is the item's full height.
void TXWSkinPageBase::ThreeSlice(QPainter& p, const QImage& picture,
                                 const TXWSkinPageItem& item) const {
  const cv::TRect r{item.Left, item.Top, item.Left + item.Width, item.Height};
  for (const cv::TThreeSlice& s : cv::ThreeSlices(picture.width(), picture.height(), r))
    cv::CopyRect(p, s.Dest, picture, s.Source);
}

// ---- page strip ----

TXWSkinPage::TXWSkinPage(QWidget* host) : TXWSkinPageBase(cv::CheckedHost(host)), FHost(host) {
  setMouseTracking(true);
  // The font has to be set before any AddPage, because items measure their captions with it.
  setFont(host->font());
  FBandBitmap = cv::LoadPicture("A");
  FSelectedBitmap = cv::LoadPicture("B");
  FHoverBitmap = cv::LoadPicture("C");
  // The caption row is as high as the selected picture, or 28 without one; with 28 the top is 53 -
  // 28 = 25 and the height is 28 plus the band's height.
  FItemHeight = FSelectedBitmap.isNull() ? 28 : FSelectedBitmap.height();
  const int band = FBandBitmap.isNull() ? 80 : FBandBitmap.height();
  setGeometry(4, 53 - FItemHeight, host->width() - 9, FItemHeight + band);
  FLeftBgn = 9;
  // Watching the host's resizes keeps this strip's width at the host's width - 9.
  host->installEventFilter(this);
}

bool TXWSkinPage::eventFilter(QObject* watched, QEvent* event) {
  // Anchored left, top and right: keeps its distance to the host's right edge.
  if (watched == FHost && event->type() == QEvent::Resize) resize(FHost->width() - 9, height());
  // Returning false lets the host handle its own resize as well.
  return false;
}

int TXWSkinPage::AddPage(const QString& caption) { return AddItem(caption); }

// Selecting here never calls FPageChangeEvent; only mouseReleaseEvent does.
bool TXWSkinPage::SelectPage(int index) {
  if (index == CurrentIndex) return true;
  if (index < 0 || index >= ItemCount()) return false;
  CurrentIndex = index;
  update();
  return true;
}

// Order matters: row colour first, then the band stretched below it, then the selected picture,
// hover pictures and captions on top. With no current item only the row and band are drawn.
void TXWSkinPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  p.fillRect(QRect(0, 0, w, FItemHeight), cv::ColorFromTColor(RowColor));
  cv::CopyRect(p, {0, FItemHeight, w, height()}, FBandBitmap,
               {0, 0, FBandBitmap.width(), FBandBitmap.height()});
  if (CurrentIndex < 0 || CurrentIndex >= ItemCount()) return;
  ThreeSlice(p, FSelectedBitmap, *Items[size_t(CurrentIndex)]);
  if (FHoverShown)
    for (const auto& item : Items)
      if (item->Index != CurrentIndex && item->MouseOver) ThreeSlice(p, FHoverBitmap, *item);
  p.setFont(font());
  const int ascent = QFontMetrics(font()).ascent();
  for (const auto& item : Items) {
    p.setPen(cv::ColorFromTColor(item->Index == CurrentIndex ? CurrentFontColor : FontColor));
    // Centres the text in its item: with Width = text + 35, x = Left + 17. Adding ascent turns the
    // top into a baseline.
    const int x = item->Left + (item->Width - item->TextWidth) / 2;
    const int y = item->Top + (FItemHeight - item->TextHeight) / 2;
    p.drawText(QPoint(x, y + ascent), item->Caption);
  }
}

// Only hides the hover pictures; the MouseOver flags keep their values until the next move.
void TXWSkinPage::leaveEvent(QEvent*) {
  FHoverShown = false;
  update();
}

// Recomputes MouseOver for each item that is not current, counting only the caption row (y from 0
// to FItemHeight) and not the band. The current item's flag is left as it was.
void TXWSkinPage::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  for (const auto& item : Items) {
    if (item->Index == CurrentIndex) continue;
    item->MouseOver = cv::PageItemHit({item->Left, item->Width}, FItemHeight, pos.x(), pos.y());
  }
  FHoverShown = true;
  update();
}

// Accepting the press keeps it from reaching the parent; the choice is made on release.
void TXWSkinPage::mousePressEvent(QMouseEvent* e) { e->accept(); }

// Takes the first non-current item flagged by the last move, selects it, then fires the event with
// the new index, at most once per release.
void TXWSkinPage::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  for (const auto& item : Items) {
    if (item->Index == CurrentIndex || !item->MouseOver) continue;
    SelectPage(item->Index);
    if (FPageChangeEvent) FPageChangeEvent(this, PageIndex());
    return;
  }
}

// ---- tab strip ----

TXWSkinTab::TXWSkinTab(QWidget* parent) : TXWSkinPageBase(parent) {
  // Tabs start 15 from the left and get height 0; SetLeftBgn only affects tabs added after it.
  setMouseTracking(true);
  FLeftBgn = 15;
  FItemHeight = 0;
  resize(100, 25);
  FBackBitmap = cv::LoadPicture("D");
}

int TXWSkinTab::AddTab(const QString& caption) { return AddItem(caption); }

// Only the text changes: TextWidth stays, so hit-testing keeps the old text's span.
void TXWSkinTab::SetTabCaption(int index, const QString& caption) {
  if (index < 0 || index >= ItemCount()) return;
  Items[size_t(index)]->Caption = caption;
  update();
}

QString TXWSkinTab::GetTabCaption(int index) const {
  if (index < 0 || index >= ItemCount()) return QString();
  return Items[size_t(index)]->Caption;
}

// The polyline runs from the bottom-left, up and across the current tab at y = 1, down, and on to
// the right edge; the fill with CurrentTabColor is drawn after it. Without a current tab only
// FColor is painted.
void TXWSkinTab::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  p.fillRect(rect(), cv::ColorFromTColor(FColor));
  if (CurrentIndex < 0 || CurrentIndex >= ItemCount()) return;
  cv::CopyRect(p, {0, 0, w, h}, FBackBitmap, {0, 0, FBackBitmap.width(), FBackBitmap.height()});
  const TXWSkinPageItem& cur = *Items[size_t(CurrentIndex)];
  const int x0 = cur.Left, w0 = cur.Width;
  p.setPen(cv::ColorFromTColor(FPenColor));
  const QPoint path[] = {{0, h - 1}, {x0, h - 1}, {x0, 1}, {x0 + w0, 1}, {x0 + w0, h - 1}, {w, h - 1}};
  p.drawPolyline(path, 6);
  p.fillRect(QRect(x0, 1, w0, h - 2), cv::ColorFromTColor(CurrentTabColor));
  p.setFont(font());
  for (const auto& item : Items) {
    // Colour priority: the current tab first, then a hovered tab, then the plain colour.
    uint32_t colour = FFontColor;
    if (item->Index == CurrentIndex)
      colour = FSelColor;
    else if (item->MouseOver)
      colour = FOverColor;
    p.setPen(cv::ColorFromTColor(colour));
    // The box top is the vertical centre plus 1; e.g. h 25 and text height 17 give top 5 and box
    // height 20.
    const QRect r(item->Left + 2, (h - item->TextHeight) / 2 + 1, item->Width - 2,
                  h - ((h - item->TextHeight) / 2 + 1));
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, item->Caption);
  }
}

// Clears the flag on every tab that is missed and sets it on each non-current tab that is hit. A
// hit on the current tab leaves its flag unchanged, and the hand cursor shows only over a
// non-current caption.
void TXWSkinTab::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  bool hand = false;
  for (const auto& item : Items) {
    const bool hit = cv::TabCaptionHit({item->Left, item->Width}, item->TextWidth, height(),
                                       pos.x(), pos.y());
    if (!hit) {
      item->MouseOver = false;
    } else if (item->Index != CurrentIndex) {
      item->MouseOver = true;
      hand = true;
    }
  }
  setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void TXWSkinTab::mousePressEvent(QMouseEvent* e) { e->accept(); }

// Sets CurrentIndex directly and resets the cursor, since mouseMoveEvent gives the hand only to
// tabs that are not current.
void TXWSkinTab::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  for (const auto& item : Items) {
    if (item->Index == CurrentIndex || !item->MouseOver) continue;
    setCursor(Qt::ArrowCursor);
    CurrentIndex = item->Index;
    update();
    if (FTabChangeEvent) FTabChangeEvent(this, CurrentIndex);
    return;
  }
}
