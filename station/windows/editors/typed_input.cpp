#include "station/windows/editors/typed_input.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "controls/edit_shortcuts.h"

namespace cv {

namespace {

class TTypedKeyFilter : public QObject {
 public:
  TTypedKeyFilter(const QString& Allowed, QObject* Parent) : QObject(Parent), Allowed_(Allowed) {}

  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return QObject::eventFilter(Watched, Event);
    const auto* key = static_cast<QKeyEvent*>(Event);
    if (IsEditShortcut(*key)) return false;
    const QString text = key->text();
    for (const QChar c : text) {
      // Keys that type nothing printable (Backspace, Enter, Tab, Esc) pass.
      if (c.unicode() < 32 || c.unicode() == 127) continue;
      if (!Allowed_.contains(c)) return true;
    }
    return false;
  }

 private:
  QString Allowed_;
};

}  // namespace

void FilterTypedKeys(QWidget* Box, const QString& Allowed) {
  auto* filter = new TTypedKeyFilter(Allowed, Box);
  Box->installEventFilter(filter);
  Box->setAttribute(Qt::WA_InputMethodEnabled, false);
  // An editable combo box hands its keys straight to its line edit, so both are watched.
  if (auto* combo = qobject_cast<QComboBox*>(Box); combo != nullptr && combo->lineEdit() != nullptr) {
    combo->lineEdit()->installEventFilter(filter);
    combo->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
  }
}

void MakeTypingCombo(QComboBox* Box, const QStringList& Items) {
  Box->setEditable(true);
  Box->setInsertPolicy(QComboBox::NoInsert);
  Box->addItems(Items);
}

}  // namespace cv
