#include "desktop/error_boundary.h"

#include <exception>

#include "base/log.h"
#include "base/message_box.h"

namespace cv {

namespace {
// Whether the boundary's box is open (UI thread only).
bool BoxOpen = false;

// The error's line in the log. Its text may quote a file name or a value that came from a seat.
void LogError(const std::string& Text, const char* Note) noexcept {
  try {
    WriteLog(std::string("出错") + Note + "：" + EscapeForLog(Text), logRequests);
  } catch (...) {
    // A line that cannot be built costs that line only.
  }
}
}  // namespace

void ShowErrorText(const std::string& Text) {
  LogError(Text, "");
  ShowMessageBox(Text, MB_ICONERROR);
}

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
  if (BoxOpen) {
    LogError(text, "（上一个出错提示尚未关闭，本次未提示）");
    return false;
  }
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
