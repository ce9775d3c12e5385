#pragma once
// The keys a text box keeps for its own shortcuts. Ctrl (or Ctrl+Shift) with a key selects all,
// copies, cuts, pastes or undoes, and the box never types such a key as text, whatever character
// the key event carries (a control character from the keyboard, the letter itself from a
// synthesised event). A key filter that lets only some characters into a box lets these through,
// so Ctrl+A then a digit replaces the box's text as in any other box. Ctrl+Alt is not among
// them: on some keyboards it types characters (AltGr).
//
// Used by the number boxes of both programs. Main (GUI) thread only.

class QKeyEvent;

namespace cv {

bool IsEditShortcut(const QKeyEvent& Key);

}  // namespace cv
