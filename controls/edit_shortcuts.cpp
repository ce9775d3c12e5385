/*
 * Tests a key event's modifiers, keypad flag ignored, against Ctrl and Ctrl+Shift.
 */
#include "controls/edit_shortcuts.h"

#include <QKeyEvent>

namespace cv {

bool IsEditShortcut(const QKeyEvent& Key) {
  const Qt::KeyboardModifiers held = Key.modifiers() & ~Qt::KeypadModifier;
  return held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier);
}

}  // namespace cv
