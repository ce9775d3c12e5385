#pragma once
// Picture buttons of the station's windows and the frame that marks the one under the pointer.
//
//  - TPNGButton: a flat button without border, its picture centred above its caption (toolbar
//    buttons are 60 x 59 with a 9-point black caption). A left release inside emits clicked().
//    A disabled button shows its picture faded and its caption grey.
//  - THoverFrame (the windows' hidden button pngMove): when the pointer enters a watched
//    button, unless the frame already stands on it (same parent, its left edge 2 pixels left of
//    the button's), the frame takes the button's parent, goes behind that parent's other
//    controls, takes the button's bounds grown by 2 pixels on every side and shows; leaving the
//    button hides it.
//
// Main (GUI) thread only. Child widgets owned by their parents.

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>

class TPNGButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TPNGButton(QWidget* Parent = nullptr);

  void SetPicture(const QImage& Picture);
  // Sets the caption; a caption wider than the button widens it (never below 60) rather than
  // being cut.
  void SetCaption(const QString& Caption);
  const QImage& Picture() const { return FPicture; }

  QSize sizeHint() const override { return QSize(60, 59); }

 signals:
  void MouseEntered();
  void MouseLeft();

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  QImage FPicture;
};

class THoverFrame : public QWidget {
  Q_OBJECT

 public:
  // Hidden at first; Picture is stretched over the frame's bounds.
  explicit THoverFrame(const QImage& Picture, QWidget* Parent = nullptr);

  // Moves the frame onto a button the pointer has entered / hides it when the pointer leaves.
  void MouseEnter(QWidget* Button);
  void MouseLeave(QWidget* Button);
  // Enter and leave of Button move and hide the frame.
  void Watch(TPNGButton* Button);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  QImage FPicture;
};
