#include "seat/windows/tray_icon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "seat/windows/seat_pictures.h"

namespace {

class TSystemTrayIcon final : public ITrayIcon {
 public:
  TSystemTrayIcon() {
    QAction* show = Menu_.addAction(QStringLiteral("显示"));
    QObject::connect(show, &QAction::triggered, [this] { Restore(); });
    Icon_.setContextMenu(&Menu_);
    QObject::connect(&Icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) Restore();
    });
  }
  bool IsAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
  void SetHint(const QString& Hint) override { Icon_.setToolTip(Hint); }
  void SetVisible(bool Visible) override { Icon_.setVisible(Visible); }
  bool IsVisible() const override { return Icon_.isVisible(); }
  void SetIcon(int) override { Icon_.setIcon(QIcon(QPixmap::fromImage(cv::SeatPicture(QStringLiteral("tray.png"))))); }

 private:
  void Restore() {
    if (OnRestore) OnRestore();
  }
  QMenu Menu_;
  QSystemTrayIcon Icon_;
};

}  // namespace

namespace cv {

std::unique_ptr<ITrayIcon> CreateSystemTrayIcon() { return std::make_unique<TSystemTrayIcon>(); }

}  // namespace cv
