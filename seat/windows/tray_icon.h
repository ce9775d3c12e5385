#pragma once
// The seat's notification-area icon behind a small interface, so that the
// main window can be tested without a tray host. The real one is a
// QSystemTrayIcon with a context menu "显示"; a double click, a single
// activation (many Linux trays deliver no double click) and "显示" all ask
// for the window.
//
// User-interface thread only. Owned by the main window.

#include <QString>

#include <functional>
#include <memory>

class ITrayIcon {
 public:
  virtual ~ITrayIcon() = default;
  // Whether a tray host is there now (asked at each hide).
  virtual bool IsAvailable() const = 0;
  virtual void SetHint(const QString& Hint) = 0;
  virtual void SetVisible(bool Visible) = 0;
  virtual bool IsVisible() const = 0;
  // Icon Index of the window's icon list (only 0 exists).
  virtual void SetIcon(int Index) = 0;
  // Runs when the customer asks for the window from the tray.
  std::function<void()> OnRestore;
};

namespace cv {

std::unique_ptr<ITrayIcon> CreateSystemTrayIcon();

}  // namespace cv
