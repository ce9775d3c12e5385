#pragma once
// Whether a desktop program can open its windows here. Without a display, Qt's
// default platform plugin aborts the process with its own message; both
// programs ask first and end with a line that says what is missing.

#include <string>

namespace cv {

// True when Qt has a platform to draw on: one chosen explicitly (the
// QT_QPA_PLATFORM variable or a "-platform" argument, e.g. offscreen), an X
// display (DISPLAY) or a Wayland display (WAYLAND_DISPLAY).
bool HasDisplay(int argc, char** argv);

// The line Program prints when HasDisplay is false: what is missing and how
// to try the program without a desktop.
std::string NoDisplayMessage(const std::string& Program);

}  // namespace cv
