#pragma once
// The operator's way to replace what a number box holds: Ctrl+A, then the new digits. A key
// filter that drops every key outside its characters would drop Ctrl+A too, and the digits
// would then be added to the old text ("2" and "3" making "23").
//
// Main (GUI) thread only; needs Qt Test.

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace cvtest {

// The text Box (a line edit, or an editable combo box) shows after it held Before and the
// operator pressed Ctrl+A in it and typed Typed. Keys go to Box, as they do when it has the focus.
inline QString SelectAllAndRetype(QWidget& Box, const QString& Before, const QString& Typed) {
  QLineEdit* edit = qobject_cast<QLineEdit*>(&Box);
  if (auto* combo = qobject_cast<QComboBox*>(&Box)) edit = combo->lineEdit();
  if (edit == nullptr) return QStringLiteral("<not a text box>");
  edit->setText(Before);
  edit->end(false);
  QTest::keyClick(&Box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(&Box, Typed);
  return edit->text();
}

}  // namespace cvtest
