#pragma once
// The call-problem menu of the seat's main window: items 24 pixels high, as
// wide as the widest caption + 24, each painted on a band of the menu
// background picture (rows 0-23 normal, 24-47 selected) with its caption from
// (15, 6). Captions are the station's texts: an "&" in them is shown, never
// made a shortcut key. The widest caption is measured once per item as it is
// added, so opening the menu costs the same per item however many there are.
//
// User-interface thread only. Owned by the main window.

#include <QImage>
#include <QMenu>

class QAction;

class TServiceMenu : public QMenu {
  Q_OBJECT

 public:
  explicit TServiceMenu(QWidget* Parent = nullptr);

  // Null when Sub.bmp was missing or unreadable: plain bands are painted.
  QImage MenuBitmap;

  // Adds an item with Caption as shown and Tag as its position.
  QAction* AddItem(const QString& Caption, int Tag);
  // Removes and frees every item (the menu owns them).
  void ClearItems();
  // The caption an item shows.
  static QString Caption(const QAction* Item);
  // The item size (AskServiceMeasureItem).
  QSize ItemSize() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* E) override;

 private:
  void MeasureAll();

  int Widest_ = 0;  // pixel width of the widest caption in the menu's font
};

namespace cv {
// Text for a Qt caption that must show every "&" of Text as it is.
QString EscapeAmpersands(const QString& Text);
}  // namespace cv
