/*
 * Lists the texts (and pictures) a window's widgets show and checks each one: that its font has
 * every glyph, that it fits its room and the widgets around it, that it does not overlap another
 * widget's text, and that it leaves a mark on screen. Walk goes depth-first through the widgets
 * visible to the window; for each, the caller's readers are tried first, then the built-in
 * readers, which place each text by the style's own rectangles or the skinned control's layout.
 * ScreenFaults turns these texts into fault sentences, using DrawnWithout to compare the window
 * drawn whole with the window drawn without one widget's texts. ShowsEverythingWhole wraps those
 * sentences as a gtest result.
 */
#include "tests/support/screen_checks.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "controls/frame_bar.h"
#include "controls/label_button.h"
#include "controls/main_window_frame.h"
#include "controls/nav_bar.h"
#include "controls/page_strips.h"
#include "controls/status_bar.h"
#include "tests/support/drawn_without.h"

namespace cvtest {

namespace {

// QString::toStdString gives UTF-8, which fmt copies into the messages as it is.
std::string Utf8(const QString& S) { return S.toStdString(); }

// ---- readers of the standard widgets ----

void Add(std::vector<TShownText>& Out, const QWidget& W, const QString& Text, const QRect& Place, int Flags,
         bool Shortens = false, const QRect& Room = QRect()) {
  // An empty Place still records the text: ScreenFaults then checks its glyphs and its font, but
  // not where or whether it shows.
  if (Text.isEmpty()) return;
  Out.push_back({&W, Text, W.font(), Place, Flags, Room, Shortens});
}

// Text the choices of a list hold, not on screen while the list is closed.
void AddListed(std::vector<TShownText>& Out, const QWidget& W, const QString& Text) {
  // Recorded with no place and as shortening, so only its glyphs are checked and it never counts
  // as a caption on screen.
  if (!Text.isEmpty()) Out.push_back({&W, Text, W.font(), QRect(), 0, QRect(), true});
}

void ReadLabel(const QLabel& L, std::vector<TShownText>& Out) {
  // A label that shows a pixmap shows no text, even when its text is set.
  if (!L.pixmap().isNull() || L.text().isEmpty()) return;
  QString text = L.text();
  // Rich text is turned into plain text so that the metrics measure the characters shown, not the
  // markup.
  const bool rich = L.textFormat() == Qt::RichText || (L.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (rich) {
    QTextDocument doc;
    doc.setHtml(text);
    text = doc.toPlainText();
  }
  // Margin first, then indent on the aligned side only: a 100x20 contents rect with margin 2
  // becomes 96x16 at (2, 2), and an indent of 5 with AlignLeft moves its left edge to 7.
  QRect r = L.contentsRect().adjusted(L.margin(), L.margin(), -L.margin(), -L.margin());
  const Qt::Alignment a = L.alignment();
  if (L.indent() > 0) {
    if (a & Qt::AlignLeft) r.setLeft(r.left() + L.indent());
    if (a & Qt::AlignRight) r.setRight(r.right() - L.indent());
  }
  int flags = int(a);
  if (L.wordWrap()) flags |= Qt::TextWordWrap;
  Add(Out, L, text, r, flags);
}

void ReadButton(const QAbstractButton& B, std::vector<TShownText>& Out) {
  if (B.text().isEmpty()) return;
  // The option is filled as the button fills it for painting, so subElementRect gives the same
  // contents rectangle the style draws the text into.
  QStyleOptionButton opt;
  opt.initFrom(&B);
  opt.text = B.text();
  opt.icon = B.icon();
  opt.iconSize = B.iconSize();
  if (qobject_cast<const QCheckBox*>(&B) != nullptr) {
    Add(Out, B, B.text(), B.style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, &B),
        Qt::AlignLeft | Qt::AlignVCenter);
  } else if (qobject_cast<const QRadioButton*>(&B) != nullptr) {
    Add(Out, B, B.text(), B.style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, &B),
        Qt::AlignLeft | Qt::AlignVCenter);
  } else if (qobject_cast<const QPushButton*>(&B) != nullptr) {
    Add(Out, B, B.text(), B.style()->subElementRect(QStyle::SE_PushButtonContents, &opt, &B), Qt::AlignCenter);
  } else if (const auto* tool = qobject_cast<const QToolButton*>(&B)) {
    const Qt::ToolButtonStyle style = tool->toolButtonStyle();
    const bool icon = !tool->icon().isNull();
    // Only an icon is shown; an icon-only button with no icon falls through and shows its text
    // centred.
    if (style == Qt::ToolButtonIconOnly && icon) return;
    // As the style lays out the label: inside the frame width.
    const int fw = B.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &B);
    const QRect inner = B.rect().adjusted(fw, fw, -fw, -fw);
    // The text starts after the icon and 4 pixels: with a frame width of 2, a 16-pixel icon and an
    // 80x24 button, the place is 58x20 at (20, 2).
    if (icon && style == Qt::ToolButtonTextBesideIcon)
      Add(Out, B, B.text(), inner.adjusted(tool->iconSize().width() + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter);
    else if (icon && style == Qt::ToolButtonTextUnderIcon)
      Add(Out, B, B.text(), inner, Qt::AlignHCenter | Qt::AlignBottom);
    else
      Add(Out, B, B.text(), inner, Qt::AlignCenter);
  } else {
    // A button of the program's own (a picture button): its caption across the button.
    Add(Out, B, B.text(), B.rect(), Qt::AlignHCenter | Qt::AlignBottom);
  }
}

void ReadLineEdit(const QLineEdit& E, std::vector<TShownText>& Out) {
  QStyleOptionFrame panel;
  panel.initFrom(&E);
  panel.rect = E.rect();
  // Without a frame the line width is zero; the contents rect is then narrowed by the text margins
  // and 2 more pixels on either side.
  panel.lineWidth = E.hasFrame() ? E.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &E) : 0;
  const QMargins m = E.textMargins();
  const QRect r = E.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &E).adjusted(
      m.left() + 2, m.top(), -m.right() - 2, -m.bottom());
  // displayText is what the box draws, so a masked password is measured as its mask characters.
  const QString shown = E.displayText();
  // Only the horizontal alignment comes from the box; the text is always taken as centred in
  // height.
  const int flags = int(E.alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
  // A box scrolls a text longer than itself: the operator moves through it.
  if (!shown.isEmpty())
    Add(Out, E, shown, r, flags, true);
  else if (!E.placeholderText().isEmpty())
    Add(Out, E, E.placeholderText(), r, flags, true);
}

void ReadComboBox(const QComboBox& C, std::vector<TShownText>& Out) {
  // Each choice is recorded without a place so that its glyphs are checked even while the list is
  // closed.
  for (int i = 0; i < C.count(); ++i) AddListed(Out, C, C.itemText(i));
  // An editable box shows its text in its own line edit, which is read as one.
  if (C.isEditable() || C.currentText().isEmpty()) return;
  QStyleOptionComboBox opt;
  opt.initFrom(&C);
  // Asked as a box that cannot be edited, so the field is the one the style draws the current text
  // into; one pixel is taken off either side.
  opt.editable = false;
  opt.frame = C.hasFrame();
  opt.currentText = C.currentText();
  const QRect field =
      C.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &C).adjusted(1, 0, -1, 0);
  Add(Out, C, C.currentText(), field, Qt::AlignLeft | Qt::AlignVCenter);
}

void ReadGroupBox(const QGroupBox& G, std::vector<TShownText>& Out) {
  if (G.title().isEmpty()) return;
  QStyleOptionGroupBox opt;
  opt.initFrom(&G);
  opt.text = G.title();
  opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  opt.textAlignment = G.alignment();
  const QRect label = G.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &G);
  // The room is the whole box, so a title running past the label rectangle but inside the box is
  // not reported as cut.
  Add(Out, G, G.title(), label, Qt::AlignLeft | Qt::AlignVCenter, false, G.rect());
}

void ReadTabBar(const QTabBar& T, std::vector<TShownText>& Out) {
  for (int i = 0; i < T.count(); ++i)
    Add(Out, T, T.tabText(i), T.tabRect(i), Qt::AlignCenter, T.elideMode() != Qt::ElideNone);
}

void ReadHeader(const QHeaderView& H, std::vector<TShownText>& Out) {
  const QAbstractItemModel* model = H.model();
  if (model == nullptr) return;
  const bool across = H.orientation() == Qt::Horizontal;
  for (int s = 0; s < H.count(); ++s) {
    if (H.isSectionHidden(s)) continue;
    const QString title = model->headerData(s, H.orientation(), Qt::DisplayRole).toString();
    // Positions are in the viewport, so a scrolled section can lie outside the header: a section
    // at -50 with size 40 gets an empty place and only its glyphs are checked.
    const int at = H.sectionViewportPosition(s), size = H.sectionSize(s);
    const QRect section = across ? QRect(at, 0, size, H.height()) : QRect(0, at, H.width(), size);
    Add(Out, H, title, section.intersects(H.rect()) ? section : QRect(), int(H.defaultAlignment()));
  }
}

void ReadItemView(const QAbstractItemView& V, std::vector<TShownText>& Out) {
  const QAbstractItemModel* model = V.model();
  if (model == nullptr) return;
  const auto* table = qobject_cast<const QTableView*>(&V);
  // Cells are recorded against the viewport, since the viewport paints them; DrawnWithout and
  // Describe treat it that way.
  const QWidget& port = *V.viewport();
  const QModelIndex root = V.rootIndex();
  // Only the root index's own rows and columns are read; hidden rows and columns are skipped only
  // in a table view.
  for (int r = 0; r < model->rowCount(root); ++r) {
    if (table != nullptr && table->isRowHidden(r)) continue;
    for (int c = 0; c < model->columnCount(root); ++c) {
      if (table != nullptr && table->isColumnHidden(c)) continue;
      const QModelIndex i = model->index(r, c, root);
      const QString text = model->data(i, Qt::DisplayRole).toString();
      if (text.isEmpty()) continue;
      // A cell's own font and alignment roles win over the view's font and left, vertically
      // centred alignment.
      const QVariant font = model->data(i, Qt::FontRole);
      const QVariant align = model->data(i, Qt::TextAlignmentRole);
      const QRect cell = V.visualRect(i);
      // The item delegate's own margin of a few pixels either side; a row the view shows only in
      // part is one the operator scrolls to.
      const QRect place = port.rect().contains(cell) ? cell.adjusted(3, 0, -3, 0) : QRect();
      Out.push_back({&port, text, font.isValid() ? font.value<QFont>() : V.font(), place,
                     align.isValid() ? align.toInt() : int(Qt::AlignLeft | Qt::AlignVCenter), QRect(),
                     V.textElideMode() != Qt::ElideNone});
    }
  }
}

// ---- readers of the skinned controls ----

void ReadLabelButton(const TLabelButton& B, std::vector<TShownText>& Out) {
  // Any alignment other than centre or right is read as left, and any layout other than centre or
  // bottom as top.
  int flags = B.Alignment() == taCenter ? Qt::AlignHCenter : B.Alignment() == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  flags |= B.Layout() == tlCenter ? Qt::AlignVCenter : B.Layout() == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  if (B.WordWrap()) flags |= Qt::TextWordWrap;
  // Inside the one-pixel border.
  Add(Out, B, B.Caption(), B.rect().adjusted(1, 1, -1, -1), flags);
}

void ReadTabStrip(const TXWSkinTab& T, std::vector<TShownText>& Out) {
  const int h = T.height();
  for (int i = 0; i < T.ItemCount(); ++i) {
    const TXWSkinPageItem& item = T.Item(i);
    // Text sits one pixel below the centre of the strip: with a height of 24 and a text height of
    // 14, top is 6 and the place is 18 high, while the room is the whole item.
    const int top = (h - item.TextHeight) / 2 + 1;
    Add(Out, T, item.Caption, QRect(item.Left + 2, top, item.Width - 2, h - top), Qt::AlignHCenter | Qt::AlignTop, false,
        QRect(item.Left, 0, item.Width, h));
  }
}

void ReadPageStrip(const TXWSkinPage& P, std::vector<TShownText>& Out) {
  for (int i = 0; i < P.ItemCount(); ++i) {
    const TXWSkinPageItem& item = P.Item(i);
    // Each page item is placed at its own left and top, as high as the strip says its items are.
    Add(Out, P, item.Caption, QRect(item.Left, item.Top, item.Width, P.ItemHeight()), Qt::AlignCenter);
  }
}

void ReadNavBar(const TXWNavBar& N, std::vector<TShownText>& Out) {
  // The caption starts where the title layout puts it for the picture's size, in a band 20 pixels
  // high at the top of the bar.
  const int left = cv::NavTitleLayout(N.Picture().width(), N.Picture().height()).CaptionLeft;
  Add(Out, N, N.Caption(), QRect(left, 0, N.width() - left, 20), Qt::AlignLeft | Qt::AlignVCenter);
}

void ReadStatusBar(const TXWStatusBar& S, std::vector<TShownText>& Out) {
  const QFontMetrics fm(S.font());
  std::vector<int> widths;
  // The panel widths are measured in the bar's font, as the layout needs them to find each text's
  // x.
  for (int i = 0; i < S.Count(); ++i) widths.push_back(fm.horizontalAdvance(S.PanelText(i)));
  const cv::TStatusLayout layout = cv::StatusBarLayout(widths, S.LeftPixel(), S.SpacePixel());
  // Texts are centred in height: a bar 22 high with a font 16 high gives a top of 3; each text may
  // run to the bar's right end.
  const int top = (S.height() - fm.height()) / 2;
  for (int i = 0; i < S.Count(); ++i) {
    const int x = layout.TextX[size_t(i)];
    Add(Out, S, S.PanelText(i), QRect(x, top, S.width() - x, fm.height()), Qt::AlignLeft | Qt::AlignTop, false,
        QRect(x, 0, S.width() - x, S.height()));
  }
}

// The host's title on the caption bar, in the bar's font made bold, up to the caption boxes.
void ReadCaptionBar(const cv::TSkinFrameBar& F, std::vector<TShownText>& Out) {
  const QString title = F.HostForm()->windowTitle();
  if (title.isEmpty()) return;
  const cv::TFrameMetrics& m = F.Metrics();
  const int w = F.HostForm()->width();
  // The title may run up to w minus the left of the first caption box: with a width of 800 and a
  // Left of 30, up to x 770.
  const int boxes = w - (m.ThreeButtons ? m.MinButtonRect.Left : m.CloseButtonRect.Left);
  const cv::TRect& band = m.CaptionTextRect;
  QFont font = F.font();
  font.setBold(true);
  // The main form's bar centres its title across the whole width; its room still ends at the
  // boxes, so a centred title reaching them counts as cut.
  const bool centred = qobject_cast<const TXWSkinFormMain*>(&F) != nullptr;
  const int left = centred ? 0 : band.Left;
  // The band's bottom is inclusive, hence the added pixel of height.
  const QRect place(left, band.Top, (centred ? w : boxes) - left, band.Bottom - band.Top + 1);
  Out.push_back({&F, title, font, place, int((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter),
                 QRect(left, 0, boxes - left, F.height()), false});
}

void ReadKnown(const QWidget& W, std::vector<TShownText>& Out) {
  // The first matching class decides, so subclasses come before their bases: a QHeaderView is a
  // QAbstractItemView and must be read as a header first.
  if (const auto* v = qobject_cast<const QLabel*>(&W)) return ReadLabel(*v, Out);
  if (const auto* v = qobject_cast<const QAbstractButton*>(&W)) return ReadButton(*v, Out);
  if (const auto* v = qobject_cast<const QLineEdit*>(&W)) return ReadLineEdit(*v, Out);
  if (const auto* v = qobject_cast<const QComboBox*>(&W)) return ReadComboBox(*v, Out);
  if (const auto* v = qobject_cast<const QGroupBox*>(&W)) return ReadGroupBox(*v, Out);
  if (const auto* v = qobject_cast<const QTabBar*>(&W)) return ReadTabBar(*v, Out);
  if (const auto* v = qobject_cast<const QHeaderView*>(&W)) return ReadHeader(*v, Out);
  if (const auto* v = qobject_cast<const QAbstractItemView*>(&W)) return ReadItemView(*v, Out);
  // A text edit's whole text is only listed: its glyphs are checked, not its place.
  if (const auto* v = qobject_cast<const QTextEdit*>(&W)) return AddListed(Out, W, v->toPlainText());
  if (const auto* v = qobject_cast<const QPlainTextEdit*>(&W)) return AddListed(Out, W, v->toPlainText());
  if (const auto* v = qobject_cast<const TLabelButton*>(&W)) return ReadLabelButton(*v, Out);
  if (const auto* v = qobject_cast<const TXWSkinTab*>(&W)) return ReadTabStrip(*v, Out);
  if (const auto* v = qobject_cast<const TXWSkinPage*>(&W)) return ReadPageStrip(*v, Out);
  if (const auto* v = qobject_cast<const TXWNavBar*>(&W)) return ReadNavBar(*v, Out);
  if (const auto* v = qobject_cast<const TXWStatusBar*>(&W)) return ReadStatusBar(*v, Out);
  if (const auto* v = qobject_cast<const cv::TSkinFrameBar*>(&W)) return ReadCaptionBar(*v, Out);
}

void Walk(const QWidget& Window, const QWidget& W, const std::vector<TTextReader>& Readers,
          std::vector<TShownText>& Out) {
  // The first reader of the caller that returns true claims the widget and the built-in readers
  // skip it; its children are walked either way.
  bool read = false;
  for (const TTextReader& reader : Readers)
    if (reader(W, Out)) {
      read = true;
      break;
    }
  if (!read) ReadKnown(W, Out);
  for (const QObject* child : W.children()) {
    const auto* c = qobject_cast<const QWidget*>(child);
    // Non-widget children, separate windows and widgets hidden from the window are skipped, along
    // with all that lies under them.
    if (c == nullptr || c->isWindow() || !c->isVisibleTo(&Window)) continue;
    Walk(Window, *c, Readers, Out);
  }
}

// ---- geometry in the window ----

QRect InWindow(const QWidget& Window, const QWidget& W, const QRect& R) {
  // Only the top-left is mapped; the size is kept, since widgets are not scaled in a window.
  return QRect(W.mapTo(&Window, R.topLeft()), R.size());
}

// The part of W that the widgets around it let show, in the window's coordinates.
QRect ShownPart(const QWidget& Window, const QWidget& W) {
  QRect shown = InWindow(Window, W, W.rect());
  if (&W == &Window) return shown;
  // Each ancestor up to the window cuts the shown part: a widget 30 wide at x 90 in a parent 100
  // wide at the window's origin shows only 10 pixels, from x 90.
  for (const QWidget* p = W.parentWidget(); p != nullptr && p != &Window; p = p->parentWidget())
    shown &= InWindow(Window, *p, p->rect());
  return shown & Window.rect();
}

// Where the text's pixels go, in the widget's coordinates: each line as wide as the pen moves
// along it, as high as the font's ascent and descent, placed as the flags say.
QRect Drawn(const TShownText& T) {
  const QFontMetrics fm(T.Font);
  int w = 0, lines = 1;
  // Wrapped or multi-line text is laid out by the metrics for its width; its line count is its
  // height over the line spacing, rounded: 47 high at 16 a line gives (47 + 8) / 16 = 3.
  if ((T.Flags & Qt::TextWordWrap) || T.Text.contains(QLatin1Char('\n'))) {
    const QRect laid = fm.boundingRect(T.Place, T.Flags, T.Text);
    w = laid.width();
    lines = std::max(1, (laid.height() + fm.lineSpacing() / 2) / fm.lineSpacing());
  } else {
    w = fm.horizontalAdvance(T.Text);
  }
  // The leading under the last line is not drawn: two lines at a spacing of 16 with a leading of 1
  // are 31 high.
  const int h = lines * fm.lineSpacing() - fm.leading();
  const QRect& p = T.Place;
  // Centred by default, with left or right alignment taking over: a text 40 wide in a place from 0
  // to 99 starts at 30 when centred.
  int left = p.left() + (p.width() - w) / 2;
  if (T.Flags & Qt::AlignLeft) left = p.left();
  if (T.Flags & Qt::AlignRight) left = p.right() + 1 - w;
  int top = p.top() + (p.height() - h) / 2;
  if (T.Flags & Qt::AlignTop) top = p.top();
  if (T.Flags & Qt::AlignBottom) top = p.bottom() + 1 - h;
  return QRect(left, top, w, h);
}

std::string Rect(const QRect& R) { return fmt::format("{}x{} at ({}, {})", R.width(), R.height(), R.x(), R.y()); }

std::string CodePoints(const QList<char32_t>& Missing) {
  std::string s;
  // Each code point shows as U+ and at least four hex digits, separated by single spaces.
  for (char32_t c : Missing) s += fmt::format("{}U+{:04X}", s.empty() ? "" : " ", uint32_t(c));
  return s;
}

// R (in the window's coordinates) in the pixels of Image.
QRect Pixels(const QImage& Image, const QRect& R) {
  const qreal ratio = Image.devicePixelRatio();
  // Each coordinate is scaled and truncated on its own, then clipped to the image: at a ratio of
  // 1.5, 5x5 at (3, 3) becomes 7x7 at (4, 4).
  return QRect(QPoint(int(R.left() * ratio), int(R.top() * ratio)), QSize(int(R.width() * ratio), int(R.height() * ratio))) &
         Image.rect();
}

// At least two colours in R of the picture (in the window's coordinates).
bool TwoColours(const QImage& Picture, const QRect& R) {
  const QRect px = Pixels(Picture, R);
  // An area outside the picture is not reported as flat.
  if (px.isEmpty()) return true;
  const QRgb first = Picture.pixel(px.topLeft());
  for (int y = px.top(); y <= px.bottom(); ++y)
    for (int x = px.left(); x <= px.right(); ++x)
      if (Picture.pixel(x, y) != first) return true;
  return false;
}

// Whether A and B (of one size and format, 32 bits a pixel) differ anywhere in R (in the
// window's coordinates).
bool Differ(const QImage& A, const QImage& B, const QRect& R) {
  // The pixel area comes from A alone, so B must be of A's size; each row of it is compared as
  // bytes, four to a pixel.
  const QRect px = Pixels(A, R);
  if (px.isEmpty()) return false;
  const size_t bytes = size_t(px.width()) * 4;
  for (int y = px.top(); y <= px.bottom(); ++y)
    if (std::memcmp(A.constScanLine(y) + size_t(px.left()) * 4, B.constScanLine(y) + size_t(px.left()) * 4, bytes) != 0)
      return true;
  return false;
}

// Where one shown text (or picture) must leave its mark, in the window's coordinates.
struct TMark {
  const TShownText* Text;
  QRect Area;
};

// The marks whose area the window drawn without their widget's texts (pictures: without the
// widget) shows the same as the window drawn whole: nothing of them shows. Both drawings go the
// same way (drawn_without.h), so they differ only by what was left out.
std::vector<const TMark*> Unmarked(const QWidget& Window, const std::vector<TMark>& Marks) {
  std::map<std::pair<const QWidget*, bool>, std::vector<const TMark*>> byWidget;
  // Marks are grouped by widget and by whether they are pictures, so each group costs one drawing
  // without that widget's texts (or without all of it).
  for (const TMark& m : Marks) byWidget[{m.Text->Widget, m.Text->Picture}].push_back(&m);
  std::vector<const TMark*> unmarked;
  // With no marks nothing is drawn at all.
  if (byWidget.empty()) return unmarked;
  // The window drawn whole, the same way as the drawings without, so the two differ only by what
  // was left out.
  const QImage with = DrawnWithout(Window, Window, TLeftOut::Nothing, Window.rect());
  for (const auto& [key, marks] : byWidget) {
    QRect region;
    for (const TMark* m : marks) region |= m->Area;
    region &= Window.rect();
    // Only the union of the group's areas is drawn; the rest of that image stays transparent and
    // is never compared.
    const QImage without = DrawnWithout(Window, *key.first, key.second ? TLeftOut::Everything : TLeftOut::Texts, region);
    for (const TMark* m : marks)
      if (!Differ(with, without, m->Area)) unmarked.push_back(m);
  }
  return unmarked;
}

// The child of Ancestor on the way down to W (W itself when it is a child of Ancestor).
const QWidget* ChildOnPath(const QWidget* Ancestor, const QWidget* W) {
  // Climbs from W until its parent is Ancestor; null when W is not below Ancestor.
  for (; W != nullptr; W = W->parentWidget())
    if (W->parentWidget() == Ancestor) return W;
  return nullptr;
}

// True when Upper is painted after Lower, so over it: siblings paint in the order of their
// parent's children, and a widget paints before its children.
bool PaintedOver(const QWidget* Upper, const QWidget* Lower) {
  // Climbs from Lower: the first ancestor that also holds Upper decides, by which of its two
  // children on the way comes later in its children list.
  for (const QWidget* a = Lower; a != nullptr; a = a->parentWidget()) {
    const QWidget* up = ChildOnPath(a, Upper);
    // Upper contains Lower, so it paints first.
    if (a == Upper) return false;
    if (up == nullptr) continue;
    if (a == Lower) return true;  // Upper lies inside Lower
    const QWidget* low = ChildOnPath(a, Lower);
    return a->children().indexOf(up) > a->children().indexOf(low);
  }
  return false;
}

// A widget that paints its whole surface, hiding what lies under it.
bool Opaque(const QWidget& W) {
  // A framed line edit is taken as opaque too, since it fills its frame.
  if (W.autoFillBackground() || W.testAttribute(Qt::WA_OpaquePaintEvent)) return true;
  const auto* edit = qobject_cast<const QLineEdit*>(&W);
  return edit != nullptr && edit->hasFrame();
}

}  // namespace

std::vector<TShownText> ShownTexts(const QWidget& Window, const std::vector<TTextReader>& Readers) {
  std::vector<TShownText> texts;
  // Texts come out in Walk's order: each widget before its children, children in their parent's
  // order.
  Walk(Window, Window, Readers, texts);
  return texts;
}

QList<char32_t> MissingGlyphs(const QString& Text, const QFont& Font) {
  const QFontMetrics fm(Font);
  QList<char32_t> missing;
  for (const char32_t c : Text.toUcs4()) {
    // Spaces and control characters are not drawn as glyphs; each missing code point is listed
    // once, in order of first appearance.
    if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) continue;
    if (!fm.inFontUcs4(c) && !missing.contains(c)) missing.append(c);
  }
  return missing;
}

std::string Describe(const QWidget& Window, const TShownText& Text) {
  std::string path;
  // Names run from the window down to the widget, each by its object name or else its class;
  // without Window among the ancestors the path goes up to the top widget.
  for (const QWidget* w = Text.Widget; w != nullptr; w = w->parentWidget()) {
    // A grid's cells are drawn by its viewport: name the grid.
    if (w->objectName() == QLatin1String("qt_scrollarea_viewport")) continue;
    const std::string name = w->objectName().isEmpty() ? w->metaObject()->className() : Utf8(w->objectName());
    path = path.empty() ? name : name + "/" + path;
    if (w == &Window) break;
  }
  return fmt::format("{} \"{}\"", path, Utf8(Text.Text));
}

std::vector<std::string> ScreenFaults(const QWidget& Window, const QImage& Picture, const TScreenCheck& Check) {
  std::vector<std::string> faults;
  // A flat picture is reported, but the other checks still run.
  if (!HasContent(Picture)) faults.push_back("the picture is one flat colour");
  const std::vector<TShownText> texts = ShownTexts(Window, Check.Readers);
  struct TOnScreen {
    const TShownText* Text;
    QRect Drawn;  // in the window, where the widgets around it let it show
    QRect Area;   // its place in the window, where it must leave its mark
    bool Hidden = false;  // under an opaque widget laid over it on purpose
  };
  std::vector<TOnScreen> onScreen;
  for (const TShownText& t : texts) {
    // Pictures are not checked for glyphs.
    const QList<char32_t> missing = t.Picture ? QList<char32_t>() : MissingGlyphs(t.Text, t.Font);
    if (!missing.isEmpty())
      faults.push_back(fmt::format("{}: font \"{}\" has no {}", Describe(Window, t), Utf8(QFontInfo(t.Font).family()),
                                   CodePoints(missing)));
    // A text with no place on screen is checked only for its glyphs.
    if (t.Place.isEmpty()) continue;
    const QRect room = t.Room.isEmpty() ? t.Place : t.Room;
    const QRect drawn = t.Picture ? t.Place : Drawn(t);
    const QRect shown = ShownPart(Window, *t.Widget);
    const QRect drawnInWindow = InWindow(Window, *t.Widget, drawn);
    // A known cut, named by the widget's object name, silences only the cut fault, not the others.
    const bool known = std::find(Check.KnownCuts.begin(), Check.KnownCuts.end(), t.Widget->objectName()) !=
                       Check.KnownCuts.end();
    // A text is cut across when it does not fit its room or the widgets around it; a shortened
    // text only when its lines are cut in height.
    const bool cutAcross = !t.Shortens && (drawn.left() < room.left() || drawn.right() > room.right() ||
                                           drawnInWindow.left() < shown.left() || drawnInWindow.right() > shown.right());
    const QFontMetrics fm(t.Font);
    // For a shortened text, a one-pixel column of its first line stands in for it, so running past
    // its room sideways is never reported, but being cut in height is.
    const QRect lines = t.Shortens ? QRect(drawn.left(), drawn.top(), 1, std::min(drawn.height(), fm.height())) : drawn;
    const QRect linesInWindow = InWindow(Window, *t.Widget, lines);
    const bool cutInHeight = lines.top() < room.top() || lines.bottom() > room.bottom() ||
                             linesInWindow.top() < shown.top() || linesInWindow.bottom() > shown.bottom();
    if ((cutAcross || cutInHeight) && !known)
      faults.push_back(fmt::format("{} is cut: drawn {} in room {}, widget shown {} of the window", Describe(Window, t),
                                   Rect(drawn), Rect(room), Rect(shown)));
    // What can show of the text: its drawn rectangle, within its room and within the part of its
    // widget the window shows.
    const QRect visible = drawnInWindow & InWindow(Window, *t.Widget, room) & shown;
    if (visible.isEmpty()) {
      faults.push_back(fmt::format("{} is drawn where nothing of it shows ({})", Describe(Window, t), Rect(drawnInWindow)));
      continue;
    }
    // Drawn is used to find overlaps; Area, the whole place within the room and shown part, is
    // where its mark is looked for and what counts as on screen.
    onScreen.push_back({&t, visible, InWindow(Window, *t.Widget, t.Place & room) & shown});
  }
  // Each pair is compared once; texts of one widget are never compared with each other.
  for (size_t i = 0; i < onScreen.size(); ++i)
    for (size_t j = i + 1; j < onScreen.size(); ++j) {
      TOnScreen &a = onScreen[i], &b = onScreen[j];
      if (a.Text->Widget == b.Text->Widget || !a.Drawn.intersects(b.Drawn)) continue;
      // An opaque widget laid over another's text on purpose (an editor over a grid's cell)
      // hides that text: nothing is drawn twice.
      const auto hides = [&](const TOnScreen& Up, const TOnScreen& Low) {
        // All three must hold: the upper widget is opaque, paints after the lower, and its shown
        // part covers the lower text entirely.
        return Opaque(*Up.Text->Widget) && PaintedOver(Up.Text->Widget, Low.Text->Widget) &&
               ShownPart(Window, *Up.Text->Widget).contains(Low.Drawn);
      };
      // A text found hidden still takes part in later pairs and can be found hidden again.
      if (hides(a, b)) {
        b.Hidden = true;
      } else if (hides(b, a)) {
        a.Hidden = true;
      } else {
        faults.push_back(fmt::format("{} and {} are drawn over each other ({} and {})", Describe(Window, *a.Text),
                                     Describe(Window, *b.Text), Rect(a.Drawn), Rect(b.Drawn)));
      }
    }
  // What shows leaves its mark in its place.
  std::vector<TMark> marks;
  for (const TOnScreen& o : onScreen) {
    if (o.Hidden || o.Area.isEmpty()) continue;
    // Texts found in the picture are checked against the picture itself for more than one colour;
    // the others by drawing the window without them.
    if (!o.Text->FromPicture)
      marks.push_back({o.Text, o.Area});
    else if (!TwoColours(Picture, o.Area))
      faults.push_back(fmt::format("{}: its place {} is one flat colour in the picture", Describe(Window, *o.Text),
                                   Rect(o.Area)));
  }
  for (const TMark* m : Unmarked(Window, marks))
    faults.push_back(fmt::format("{}: nothing of it shows in its place {}: the window drawn without it is the same there",
                                 Describe(Window, *m->Text), Rect(m->Area)));
  // The listed captions among the texts on screen.
  std::map<QString, int> listed, shownTimes;
  // Captions are trimmed and counted with their repeats: "OK" listed twice but shown once gives
  // "on screen 1 of the 2 times listed"; showing more often than listed is no fault.
  for (const QString& c : Check.Captions) ++listed[c.trimmed()];
  for (const TOnScreen& o : onScreen)
    if (!o.Hidden && !o.Text->Picture && !o.Area.isEmpty()) ++shownTimes[o.Text->Text.trimmed()];
  for (const auto& [caption, times] : listed) {
    // A caption never shown is read here as zero.
    const int shown = shownTimes[caption];
    if (shown < times)
      faults.push_back(shown == 0 ? fmt::format("the caption \"{}\" is not on screen", Utf8(caption))
                                  : fmt::format("the caption \"{}\" is on screen {} of the {} times listed",
                                                Utf8(caption), shown, times));
  }
  return faults;
}

::testing::AssertionResult ShowsEverythingWhole(const QWidget& Window, const QImage& Picture, const TScreenCheck& Check) {
  const std::vector<std::string> faults = ScreenFaults(Window, Picture, Check);
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult r = ::testing::AssertionFailure();
  // Each fault goes on its own indented line of the failure message.
  for (const std::string& f : faults) r << "\n  " << f;
  return r;
}

bool HasContent(const QImage& Image) {
  if (Image.isNull()) return false;
  const QRgb first = Image.pixel(0, 0);
  // Only every third pixel across and down is compared with the first: a 10x10 image has 16 pixels
  // sampled, at 0, 3, 6 and 9 each way.
  for (int y = 0; y < Image.height(); y += 3)
    for (int x = 0; x < Image.width(); x += 3)
      if (Image.pixel(x, y) != first) return true;
  return false;
}

std::vector<std::vector<std::string>> ShownRows(const QAbstractItemView& View) {
  std::vector<std::vector<std::string>> rows;
  const QAbstractItemModel* model = View.model();
  if (model == nullptr) return rows;
  const auto* table = qobject_cast<const QTableView*>(&View);
  const QModelIndex root = View.rootIndex();
  // Hidden rows and columns are skipped only in a table view; empty cells are kept as empty
  // strings, so each row keeps its column positions.
  for (int r = 0; r < model->rowCount(root); ++r) {
    if (table != nullptr && table->isRowHidden(r)) continue;
    std::vector<std::string> row;
    for (int c = 0; c < model->columnCount(root); ++c)
      if (table == nullptr || !table->isColumnHidden(c))
        row.push_back(Utf8(model->data(model->index(r, c, root), Qt::DisplayRole).toString()));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::string> ShownHeader(const QAbstractItemView& View) {
  std::vector<std::string> titles;
  const QAbstractItemModel* model = View.model();
  if (model == nullptr) return titles;
  const auto* table = qobject_cast<const QTableView*>(&View);
  // The titles are the model's horizontal header data for each column not hidden, whether or not
  // the view shows a header.
  for (int c = 0; c < model->columnCount(View.rootIndex()); ++c)
    if (table == nullptr || !table->isColumnHidden(c))
      titles.push_back(Utf8(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
  return titles;
}

}  // namespace cvtest
