/*
 * Installs itself as a key-press filter on a box, and also on an editable combo box's line edit.
 * It swallows any key whose text holds a character the predicate refuses. Navigation keys, edit
 * shortcuts and keys without text go through.
 */
#include "station/windows/settings/key_char_filter.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

#include "controls/edit_shortcuts.h"
#include "desktop/error_boundary.h"

namespace cv {

TKeyCharFilter::TKeyCharFilter(QWidget* Box, std::function<bool(QChar)> Allowed, std::function<void()> OnEnter)
    : QObject(Box), Allowed_(std::move(Allowed)), OnEnter_(std::move(OnEnter)) {
  Box->installEventFilter(this);
  if (auto* combo = qobject_cast<QComboBox*>(Box); combo != nullptr && combo->lineEdit() != nullptr)
    combo->lineEdit()->installEventFilter(this);
}

bool TKeyCharFilter::eventFilter(QObject*, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(Event);
  switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (OnEnter_) {
        Guarded([&] { OnEnter_(); });
        return true;
      }
      // Without OnEnter, Enter counts as the character '\r', so returning true eats the key when
      // Allowed refuses '\r'.
      return !Allowed_(QChar(u'\r'));
    default:
      break;
  }
  if (IsEditShortcut(*key)) return false;
  const QString text = key->text();
  if (text.isEmpty()) return false;
  // One refused character in a key's text drops the whole key.
  for (const QChar c : text)
    if (!Allowed_(c)) return true;
  return false;
}

}  // namespace cv
