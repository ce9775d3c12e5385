#pragma once
// Opening a web page in the desktop's browser, for the station's web buttons
// and the seats' advertisements.
//
// Thread contract: safe from any thread.

#include <string>

// Opens URL in the desktop's browser (xdg-open, started without a shell and
// not waited for). Only http:// and https:// addresses are opened; every
// failure is ignored.
void OpenURL(const std::string& URL);

namespace cv {

// True for an address OpenURL would open.
bool IsOpenableURL(const std::string& URL);
// Starts Program with URL as its one argument, detached, without a shell.
// False when URL is refused or the program could not be started.
bool OpenURLWith(const std::string& Program, const std::string& URL);

}  // namespace cv
