#pragma once
// A header bar of one of the seat window's panels: the grid header picture stretched across it,
// a bold caption on the left and a grey note on the right ("网吧公告" with "各种优惠信息，尽在网吧公告").
//
// User-interface thread only. A child widget owned by its parent.

#include <QImage>
#include <QString>
#include <QWidget>

class THeaderBar final : public QWidget {
  Q_OBJECT

 public:
  // Back is the picture behind the texts; a null picture gives a plain light blue bar.
  THeaderBar(QWidget* Parent, const QString& Caption, const QString& Note, const QImage& Back);

  const QString& Caption() const { return Caption_; }
  const QString& Note() const { return Note_; }
  // Where the texts are drawn, in the bar's coordinates, and how they are aligned.
  QRect CaptionRect() const { return rect().adjusted(4, 0, 0, 0); }
  QRect NoteRect() const { return rect().adjusted(0, 0, -8, 0); }
  static constexpr Qt::Alignment kCaptionAlign = Qt::AlignLeft | Qt::AlignVCenter;
  static constexpr Qt::Alignment kNoteAlign = Qt::AlignRight | Qt::AlignVCenter;
  // The caption's font: the bar's, made bold.
  QFont CaptionFont() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString Caption_, Note_;
  QImage Back_;
};
