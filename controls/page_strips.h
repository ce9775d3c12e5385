#pragma once
// Two owner-drawn strips of captions sharing one item class:
//  - TXWSkinPage: the dark page strip across the top of the station's main window (caption row
//    28 high over an 80-high band that holds the current page's toolbar buttons as children);
//  - TXWSkinTab: the light tab strip above grids and lists.
// Picking another caption with the mouse fires the strip's change event once. Items are never
// removed and never move after they are added.
//
// Main (GUI) thread only. Both are child widgets owned by their parent.

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/skin_pictures.h"

class QPainter;

// Sender is the strip, Index the new current item.
using TXWSkinPageChangeEvent = std::function<void(QObject* Sender, int Index)>;

namespace cv {

struct TItemPlace {
  int Left;
  int Width;
  friend bool operator==(const TItemPlace&, const TItemPlace&) = default;
};
// Places of captions measured `textWidths` wide: each is its text + 35, the first at leftBgn.
std::vector<TItemPlace> PlaceItems(int leftBgn, const std::vector<int>& textWidths);
// Page caption hit: Left <= x <= Left + Width and 0 <= y <= height.
bool PageItemHit(const TItemPlace& item, int height, int x, int y);
// Tab caption hit, on the caption's own span only: C <= x <= C + textWidth, 0 <= y <= height,
// C = Left + (Width - textWidth) div 2.
bool TabCaptionHit(const TItemPlace& item, int textWidth, int height, int x, int y);
// Three-slice copies of a picture into an item: its 5 left columns, its 5 right columns, the
// middle stretched over the rest, in that order.
struct TThreeSlice {
  TRect Source, Dest;
};
std::vector<TThreeSlice> ThreeSlices(int pictureWidth, int pictureHeight, const TRect& item);

}  // namespace cv

class TXWSkinPageBase;

// One caption of a strip. Sizes are measured when it is created and never change.
struct TXWSkinPageItem {
  TXWSkinPageItem(TXWSkinPageBase* owner, const QString& caption);

  TXWSkinPageBase* Owner;
  QString Caption;
  int TextWidth = 0, TextHeight = 0;
  int Index = 0;
  int Width = 0;
  int Left = 0;
  int Top = 0;
  int Height = 0;
  bool MouseOver = false;
};

class TXWSkinPageBase : public QWidget {
  Q_OBJECT

 public:
  int ItemCount() const { return int(Items.size()); }
  const TXWSkinPageItem& Item(int i) const { return *Items.at(size_t(i)); }
  int LeftBgn() const { return FLeftBgn; }
  int ItemHeight() const { return FItemHeight; }

 protected:
  using QWidget::QWidget;
  int AddItem(const QString& caption);
  void ThreeSlice(QPainter& p, const QImage& picture, const TXWSkinPageItem& item) const;

  std::vector<std::unique_ptr<TXWSkinPageItem>> Items;
  int FLeftBgn = 0;
  int CurrentIndex = -1;
  int FItemHeight = 0;

  friend struct TXWSkinPageItem;
};

class TXWSkinPage : public TXWSkinPageBase {
  Q_OBJECT

 public:
  // Placed at (4, 25) across the host less 9 pixels, and kept so as the host is resized.
  // Throws std::invalid_argument("只能用于TForm") when `host` is not a window.
  explicit TXWSkinPage(QWidget* host);

  int AddPage(const QString& caption);
  // True without effect for the current page; selects a page in range (no event); False else.
  bool SelectPage(int index);
  int PageIndex() const { return CurrentIndex; }
  void SetPageChangeEvent(TXWSkinPageChangeEvent e) { FPageChangeEvent = std::move(e); }

  static constexpr uint32_t FontColor = 0xE2E2E2;
  static constexpr uint32_t CurrentFontColor = 0x2C2C2C;
  static constexpr uint32_t RowColor = 0x707070;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QWidget* FHost;
  QImage FBandBitmap, FSelectedBitmap, FHoverBitmap;
  TXWSkinPageChangeEvent FPageChangeEvent;
  bool FHoverShown = false;  // hover pictures stand until the pointer leaves the strip
};

class TXWSkinTab : public TXWSkinPageBase {
  Q_OBJECT

 public:
  explicit TXWSkinTab(QWidget* parent = nullptr);

  int AddTab(const QString& caption);
  // Replaces the caption of a tab in range; its measured size and place stay.
  void SetTabCaption(int index, const QString& caption);
  // Caption of a tab, or empty when out of range.
  QString GetTabCaption(int index) const;
  int Index() const { return CurrentIndex; }
  void SetTabChangeEvent(TXWSkinPageChangeEvent e) { FTabChangeEvent = std::move(e); }

  uint32_t Color() const { return FColor; }
  void SetColor(uint32_t c) { FColor = c, update(); }
  uint32_t PenColor() const { return FPenColor; }
  void SetPenColor(uint32_t c) { FPenColor = c, update(); }
  uint32_t SelColor() const { return FSelColor; }
  void SetSelColor(uint32_t c) { FSelColor = c, update(); }
  uint32_t OverColor() const { return FOverColor; }
  void SetOverColor(uint32_t c) { FOverColor = c, update(); }
  uint32_t FontColor() const { return FFontColor; }
  void SetFontColor(uint32_t c) { FFontColor = c, update(); }
  void SetLeftBgn(int v) { FLeftBgn = v; }

  static constexpr uint32_t CurrentTabColor = 0xF0F0F0;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  uint32_t FColor = 0xFFFFFF;
  uint32_t FPenColor = 0x808080;
  uint32_t FSelColor = 0;
  uint32_t FOverColor = 0;
  uint32_t FFontColor = 0;
  TXWSkinPageChangeEvent FTabChangeEvent;
  QImage FBackBitmap;
};
