#pragma once
// What the song library, timed-announcement and settings windows share as windows: the tool
// frame set-up, the choosing of a sound file from one of the program folder's sound folders, and
// the restart note.
//
// Main (GUI) thread only.

#include <QSize>

#include <string>

#include "station/windows/settings/settings_window_context.h"

class QDialog;
class QWidget;
class TXWSkinForm;

namespace cv {

// Names the window, gives it its caption, the station's font, a fixed size and the tool frame,
// and centres it on the screen. Returns the frame (a child of the window).
TXWSkinForm* SetUpToolWindow(QDialog& Window, const char* Name, const char* Caption, QSize Size);

// Lets the operator choose a sound file, the chooser starting in the program folder's Folder
// (kPromptFolder or kTimedFolder). A file outside that folder is refused with the question
// whether to open the folder, so that the file can be copied there; Yes opens it in the file
// manager. A file inside whose name holds '\' (it could never be found again) or that is no
// regular file is refused with a message saying so. True when a file inside was chosen: Chosen
// is its path, Stored the form the database keeps it in. False when cancelled or refused.
bool ChooseSoundFile(QWidget* Parent, const TSettingsWindowContext& Context, const char* Folder, std::string& Chosen,
                     std::string& Stored);

// The restart note of a window whose changes the station reads only at start: shown once, when
// the window closes after a change was stored.
class TRestartNote {
 public:
  void Changed() { FChanged = true; }
  bool IsChanged() const { return FChanged; }
  // Call whenever the window closes (its done()).
  void Closing();

 private:
  bool FChanged = false;
  bool FShown = false;
};

}  // namespace cv
