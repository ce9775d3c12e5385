#pragma once
// The pop-up notices that show the station's answers on the seat: small
// windows at the bottom right of the screen with a title and plain text that
// close themselves after the given time. They never take the keyboard focus
// from what the customer is doing (a game in full flight). Newer notices
// stand above older ones, and at most TPopupNotices::MaxOpen are open at
// once: a new one closes the oldest, so a burst of answers from a broken
// station costs a few windows, not one per answer.
//
// Thread contract: TPopupNotice and TPopupNotices live on the user-interface
// thread. Once Install has run, the seat's PopupForm (any thread) hands its
// notice over to the host and returns at once.

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <deque>
#include <memory>

class QLabel;
class QTimer;

class TPopupNotice : public QWidget {
  Q_OBJECT

 public:
  // Not shown yet (the host places and shows it). Expired comes TimeMs later.
  TPopupNotice(const QString& Title, const QString& Body, int TimeMs);

  QLabel* TitleLabel;
  QLabel* BodyLabel;

 signals:
  // The display time is over.
  void Expired();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QTimer* FCloseTimer;
};

namespace cv {

class TPopupNotices final : public QObject {
  Q_OBJECT

 public:
  // Notices open at once.
  static constexpr int MaxOpen = 4;

  TPopupNotices();
  // Closes every notice; PopupForm shows nothing afterwards.
  ~TPopupNotices() override;
  TPopupNotices(const TPopupNotices&) = delete;
  TPopupNotices& operator=(const TPopupNotices&) = delete;

  // Makes PopupForm (seat/core/seat_state.h) show its notices here. Notices
  // that arrive faster than the user-interface thread takes them wait in a
  // queue of at most MaxOpen: an older one that would only be closed by the
  // newer ones at once is dropped.
  void Install();
  // Shows a notice now, closing the oldest when MaxOpen are open.
  TPopupNotice* Show(const QString& Title, const QString& Body, int TimeMs);
  // The open notices, oldest first.
  QList<TPopupNotice*> Open() const;
  // Notices shown since this host was made.
  int Shown() const { return Shown_; }
  // Closes every notice at once.
  void CloseAll();

 private:
  struct TQueue;
  void TakeQueued();
  void Close(TPopupNotice* Notice);
  void Place();

  std::shared_ptr<TQueue> Queue_;
  std::deque<std::unique_ptr<TPopupNotice>> Open_;
  int Shown_ = 0;
  bool Installed_ = false;
};

}  // namespace cv
