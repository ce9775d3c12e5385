#pragma once
// The pop-up notice that shows the station's answers on the seat: a small
// window at the bottom right of the screen with a title and plain text that
// closes itself after the given time. It never takes the keyboard focus from
// what the customer is doing (a game in full flight). Newer notices stand
// above older ones.
//
// Thread contract: TPopupNotice lives on the user-interface thread.
// InstallPopupNotice makes the seat's PopupForm show one from any thread (the
// call is queued to the user-interface thread and returns at once).

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

class TPopupNotice : public QWidget {
  Q_OBJECT

 public:
  // Shown at once without activation; deletes itself when it closes.
  TPopupNotice(const QString& Title, const QString& Body, int TimeMs);
  ~TPopupNotice() override;

  QLabel* TitleLabel;
  QLabel* BodyLabel;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QTimer* FCloseTimer;
};

namespace cv {

// Makes PopupForm (seat/core/seat_state.h) open a TPopupNotice. Call on the
// user-interface thread after the QApplication exists; the notices end with it.
void InstallPopupNotice();

// The open notices, oldest first (user-interface thread).
QList<TPopupNotice*> OpenPopupNotices();
// Frees every notice at once (the program's end).
void ClosePopupNotices();

}  // namespace cv
