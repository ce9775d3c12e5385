#include "desktop/error_boundary.h"

#include <exception>

#include "base/message_box.h"

namespace cv {

namespace {
// Whether the boundary's box is open (UI thread only).
bool BoxOpen = false;
}  // namespace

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
  if (BoxOpen) return false;
  BoxOpen = true;
  try {
    ShowErrorText(text);
  } catch (...) {
    // A box that cannot be shown must not take the program down either.
  }
  BoxOpen = false;
  return false;
}

}  // namespace cv
