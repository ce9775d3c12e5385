#include "desktop/error_boundary.h"

#include <exception>

#include "base/message_box.h"

namespace cv {

void ShowErrorText(const std::string& Text) { ShowMessageBox(Text, MB_ICONERROR); }

bool Guarded(const std::function<void()>& Work) noexcept {
  std::string text;
  try {
    Work();
    return true;
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
    text = UnknownErrorText;
  }
  // The box is shown after the handler's frames are gone, so nothing it held is held while the
  // box waits for the user.
  try {
    ShowErrorText(text);
  } catch (...) {
    // A box that cannot be shown must not take the program down either.
  }
  return false;
}

}  // namespace cv
