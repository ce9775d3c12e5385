#include "station/windows/common/modal_window.h"

#include "base/message_box.h"

namespace cv {

void ShowOperationError(const std::string& What) { ShowMessageBox("操作失败：" + What, MB_ICONERROR); }

int ShowModalWindow(QWidget* Owner, const std::function<std::unique_ptr<QDialog>(QWidget* Owner)>& Create) {
  std::unique_ptr<QDialog> window;
  try {
    window = Create(Owner);
    if (!window) return QDialog::Rejected;
    window->setWindowModality(Qt::ApplicationModal);
    return window->exec();
  } catch (const std::exception& e) {
    window.reset();
    ShowOperationError(e.what());
  } catch (...) {
    window.reset();
    ShowOperationError("未知错误");
  }
  return QDialog::Rejected;
}

}  // namespace cv
