#include "seat/windows/popup_notice.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

#include "desktop/error_boundary.h"
#include "seat/core/seat_state.h"

namespace {

constexpr int kWidth = 280;
constexpr int kMargin = 8;

// A station text as the customer reads it: CR LF line ends, no trailing break.
QString BodyText(const char* Body, int Len) {
  QString t = QString::fromUtf8(Body, Len);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar('\r'), QChar('\n'));
  while (t.endsWith(QChar('\n'))) t.chop(1);
  while (t.startsWith(QChar('\n'))) t.remove(0, 1);
  return t;
}

// Where the platform allows it the notice is a tool-tip window, which no
// window manager ever gives the focus (an X11 override-redirect window).
// Wayland places such windows only beside a window of the program, which may
// be hidden in the tray: there it is a tool window that asks not to be
// focused.
Qt::WindowFlags NoticeFlags() {
  const Qt::WindowFlags common = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
  return (QGuiApplication::platformName().startsWith(QStringLiteral("wayland")) ? Qt::Tool : Qt::ToolTip) | common;
}

}  // namespace

TPopupNotice::TPopupNotice(const QString& Title, const QString& Body, int TimeMs)
    : QWidget(nullptr, NoticeFlags()), FCloseTimer(new QTimer(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(Title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 6, 10, 10);
  layout->setSpacing(8);
  TitleLabel = new QLabel(Title, this);
  TitleLabel->setTextFormat(Qt::PlainText);
  TitleLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  BodyLabel = new QLabel(Body, this);
  BodyLabel->setTextFormat(Qt::PlainText);
  BodyLabel->setWordWrap(true);
  BodyLabel->setStyleSheet(QStringLiteral("color: black;"));
  layout->addWidget(TitleLabel);
  layout->addWidget(BodyLabel);
  setFixedWidth(kWidth);
  adjustSize();
  FCloseTimer->setSingleShot(true);
  cv::GuardedConnect(FCloseTimer, &QTimer::timeout, this, [this] { emit Expired(); });
  FCloseTimer->start(std::max(0, TimeMs));
}

void TPopupNotice::paintEvent(QPaintEvent*) {
  cv::Guarded([&] {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 255, 240));
    const int band = TitleLabel->geometry().bottom() + 4;
    p.fillRect(QRect(0, 0, width(), band), QColor(42, 96, 172));
    p.setPen(QColor(24, 52, 96));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  });
}

namespace cv {

// The notices PopupForm hands over, shared with the installed function so
// that a call on the connection thread never meets a host that has gone.
struct TPopupNotices::TQueue {
  struct TItem {
    QString Title, Body;
    int TimeMs;
  };
  std::mutex Mutex;
  std::deque<TItem> Items;          // at most MaxOpen, newest last
  TPopupNotices* Host = nullptr;    // cleared when the host goes
  bool Posted = false;              // a TakeQueued is on its way
};

TPopupNotices::TPopupNotices() : Queue_(std::make_shared<TQueue>()) { Queue_->Host = this; }

TPopupNotices::~TPopupNotices() {
  {
    std::lock_guard lk(Queue_->Mutex);
    Queue_->Host = nullptr;
    Queue_->Items.clear();
  }
  if (Installed_) SetPopupForm(nullptr);
  CloseAll();
}

void TPopupNotices::Install() {
  std::shared_ptr<TQueue> queue = Queue_;
  SetPopupForm([queue](const char* Title, const char*, const char* Body, int TitleLen, int, int BodyLen, int TimeMs) {
    TQueue::TItem item{QString::fromUtf8(Title != nullptr ? Title : "", Title != nullptr ? TitleLen : 0),
                       BodyText(Body != nullptr ? Body : "", Body != nullptr ? BodyLen : 0), TimeMs};
    std::lock_guard lk(queue->Mutex);
    if (queue->Host == nullptr) return 0;
    queue->Items.push_back(std::move(item));
    while (queue->Items.size() > static_cast<size_t>(MaxOpen)) queue->Items.pop_front();
    if (!queue->Posted) {
      // Posted under the lock: the host cannot go before the post is queued,
      // and a queued call dies with its host.
      queue->Posted = true;
      TPopupNotices* host = queue->Host;
      QMetaObject::invokeMethod(host, [host] { cv::Guarded([&] { host->TakeQueued(); }); }, Qt::QueuedConnection);
    }
    return 1;
  });
  Installed_ = true;
}

void TPopupNotices::TakeQueued() {
  std::deque<TQueue::TItem> items;
  {
    std::lock_guard lk(Queue_->Mutex);
    items.swap(Queue_->Items);
    Queue_->Posted = false;
  }
  for (const TQueue::TItem& i : items) Show(i.Title, i.Body, i.TimeMs);
}

TPopupNotice* TPopupNotices::Show(const QString& Title, const QString& Body, int TimeMs) {
  auto notice = std::make_unique<TPopupNotice>(Title, Body, TimeMs);
  TPopupNotice* n = notice.get();
  // Queued: the notice is freed after its timer's signal has returned.
  // A QPointer: a newer notice may have pushed this one out (and another may live at its
  // address) before the queued call runs.
  GuardedConnect(
      n, &TPopupNotice::Expired, this, [this, p = QPointer<TPopupNotice>(n)] { if (p) Close(p); },
      Qt::QueuedConnection);
  Open_.push_back(std::move(notice));
  while (Open_.size() > static_cast<size_t>(MaxOpen)) Open_.pop_front();
  ++Shown_;
  Place();
  n->show();
  return n;
}

void TPopupNotices::Close(TPopupNotice* Notice) {
  auto it = std::find_if(Open_.begin(), Open_.end(), [Notice](const auto& n) { return n.get() == Notice; });
  if (it == Open_.end()) return;  // closed already by a newer one
  Open_.erase(it);
  Place();
}

QList<TPopupNotice*> TPopupNotices::Open() const {
  QList<TPopupNotice*> out;
  for (const auto& n : Open_) out.append(n.get());
  return out;
}

void TPopupNotices::CloseAll() { Open_.clear(); }

void TPopupNotices::Place() {
  // Stacks the visible notices upwards from the bottom right of the work area.
  QScreen* s = QGuiApplication::primaryScreen();
  if (s == nullptr) return;
  const QRect area = s->availableGeometry();
  int bottom = area.bottom() - kMargin;
  for (const auto& n : Open_) {
    n->move(area.right() - kMargin - n->width(), bottom - n->height());
    bottom -= n->height() + kMargin;
  }
}

}  // namespace cv
