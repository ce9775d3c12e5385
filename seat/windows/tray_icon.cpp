/*
 * Puts QSystemTrayIcon and its one-item context menu behind ITrayIcon. The constructor connects
 * the menu's action and the icon's double-click or single-click activation to Restore, which calls
 * OnRestore only when it is set. The setters and queries pass straight through to the Qt icon.
 */
#include "seat/windows/tray_icon.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "desktop/error_boundary.h"
#include "seat/windows/seat_pictures.h"

namespace {

class TSystemTrayIcon final : public ITrayIcon {
 public:
  TSystemTrayIcon() {
    QAction* show = Menu_.addAction(QStringLiteral("显示"));
    cv::GuardedConnect(show, &QAction::triggered, &Menu_, [this] { Restore(); });
    Icon_.setContextMenu(&Menu_);
    cv::GuardedConnect(&Icon_, &QSystemTrayIcon::activated, &Icon_, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) Restore();
    });
  }
  bool IsAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
  void SetHint(const QString& Hint) override { Icon_.setToolTip(Hint); }
  void SetVisible(bool Visible) override { Icon_.setVisible(Visible); }
  bool IsVisible() const override { return Icon_.isVisible(); }
  // The index is ignored: each call loads the same tray.png picture again.
  void SetIcon(int) override { Icon_.setIcon(QIcon(QPixmap::fromImage(cv::SeatPicture(QStringLiteral("tray.png"))))); }

 private:
  void Restore() {
    if (OnRestore) OnRestore();
  }
  // Menu_ is declared before Icon_, so it is destroyed after the icon that uses it as its context
  // menu.
  QMenu Menu_;
  QSystemTrayIcon Icon_;
};

}  // namespace

namespace cv {

std::unique_ptr<ITrayIcon> CreateSystemTrayIcon() { return std::make_unique<TSystemTrayIcon>(); }

}  // namespace cv
