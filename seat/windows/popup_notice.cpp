#include "seat/windows/popup_notice.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "seat/core/seat_state.h"

namespace {

constexpr int kWidth = 280;
constexpr int kMargin = 8;

// Every notice from its construction to its destruction, oldest first.
QList<TPopupNotice*>& Notices() {
  static QList<TPopupNotice*> list;
  return list;
}

// Stacks the open notices upwards from the bottom right of the work area.
void PlaceNotices() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (s == nullptr) return;
  const QRect area = s->availableGeometry();
  int bottom = area.bottom() - kMargin;
  for (TPopupNotice* n : Notices()) {
    n->move(area.right() - kMargin - n->width(), bottom - n->height());
    bottom -= n->height() + kMargin;
  }
}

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
  setAttribute(Qt::WA_DeleteOnClose);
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
  connect(FCloseTimer, &QTimer::timeout, this, &QWidget::close);
  FCloseTimer->start(std::max(0, TimeMs));
  Notices().append(this);
  PlaceNotices();
  show();
}

TPopupNotice::~TPopupNotice() {
  Notices().removeAll(this);
  PlaceNotices();
}

void TPopupNotice::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(255, 255, 240));
  const int band = TitleLabel->geometry().bottom() + 4;
  p.fillRect(QRect(0, 0, width(), band), QColor(42, 96, 172));
  p.setPen(QColor(24, 52, 96));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace cv {

void InstallPopupNotice() {
  QObject* app = QCoreApplication::instance();
  SetPopupForm([app](const char* Title, const char*, const char* Body, int TitleLen, int, int BodyLen, int TimeMs) {
    const QString title = QString::fromUtf8(Title != nullptr ? Title : "", Title != nullptr ? TitleLen : 0);
    const QString body = BodyText(Body != nullptr ? Body : "", Body != nullptr ? BodyLen : 0);
    QMetaObject::invokeMethod(
        app, [title, body, TimeMs] { new TPopupNotice(title, body, TimeMs); }, Qt::QueuedConnection);
    return 1;
  });
}

void ClosePopupNotices() {
  const QList<TPopupNotice*> open = Notices();
  for (TPopupNotice* n : open) delete n;
}

QList<TPopupNotice*> OpenPopupNotices() {
  QList<TPopupNotice*> out;
  for (TPopupNotice* n : Notices())
    if (n->isVisible()) out.append(n);
  return out;
}

}  // namespace cv
