#include "station/windows/common/modal_window.h"

#include "desktop/error_boundary.h"

namespace cv {

int ShowModalWindow(QWidget* Owner, const std::function<std::unique_ptr<QDialog>(QWidget* Owner)>& Create) {
  std::unique_ptr<QDialog> window;
  // A window half made is freed before its error is shown.
  if (!Guarded([&] { window = Create(Owner); }) || !window) return QDialog::Rejected;
  window->setWindowModality(Qt::ApplicationModal);
  return window->exec();
}

}  // namespace cv
