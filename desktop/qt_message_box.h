#pragma once
// The real message box behind ShowMessageBox (base/message_box.h) in both
// programs: a QMessageBox with the platform flags' buttons, icon and default
// button, showing its text as plain text.
//
// Thread contract: install on the user-interface thread after the
// QApplication exists. A box asked for on another thread is shown on the
// user-interface thread while the asking thread waits for the answer.

namespace cv {

void InstallQtMessageBoxBackEnd();

// The QMessageBox buttons, icon and default button for the flags; exposed
// for tests, which never show a real box.
struct TQtBoxLayout {
  int Buttons = 0;        // QMessageBox::StandardButtons
  int DefaultButton = 0;  // QMessageBox::StandardButton
  int Icon = 0;           // QMessageBox::Icon
};
TQtBoxLayout QtBoxLayoutFor(unsigned Flags);
// The platform's answer (IDOK, IDYES, ...) for a pressed QMessageBox button.
int AnswerForButton(int Button);

}  // namespace cv
