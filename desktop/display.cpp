#include "desktop/display.h"

#include <cstdlib>
#include <cstring>

namespace cv {
namespace {

bool IsSet(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool HasDisplay(int argc, char** argv) {
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
  }
  return false;
}

std::string NoDisplayMessage(const std::string& Program) {
  return Program + ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set); " + Program +
         " needs a desktop. To try it without one, run it under Xvfb (xvfb-run " + Program +
         " ...) or with QT_QPA_PLATFORM=offscreen (no window is shown then).";
}

}  // namespace cv
