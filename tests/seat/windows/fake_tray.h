#pragma once
// A tray icon for the seat's tests and benchmarks: there or not as the test
// says, remembering what the window set, failing on demand.
#include <QString>

#include <stdexcept>
#include <string>

#include "seat/windows/tray_icon.h"

namespace seatwin {

class TFakeTray final : public ITrayIcon {
 public:
  bool IsAvailable() const override { return Available; }
  void SetHint(const QString& H) override { Hint = H; }
  void SetVisible(bool V) override { Visible = V; }
  bool IsVisible() const override { return Visible; }
  void SetIcon(int I) override {
    if (!Failure.empty()) throw std::runtime_error(Failure);
    Icon = I;
  }

  std::string Failure;  // SetIcon throws it when set
  bool Available = true;
  bool Visible = false;
  QString Hint;
  int Icon = -1;
};

}  // namespace seatwin
