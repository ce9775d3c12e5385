#pragma once
// What the editors' input boxes take from the keyboard:
//  - key filters: a box for numbers or barcodes discards every typed character outside its set
//    (digits, "&", "(", and "." where a fraction may be typed); keys that type nothing
//    (arrows, Tab, Esc, Backspace, Enter) and the box's own shortcuts (Ctrl+A selects all,
//    controls/edit_shortcuts.h) pass. The filter only eases typing: what a box holds is still
//    read strictly when it is used (typed_numbers.h), because text can also be pasted.
//  - (length limits are those of controls/text_limit.h, in bytes of code page 936);
//  - editable combo boxes that never add what is typed to their list.
//
// Main (GUI) thread only.

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QWidget;

namespace cv {

// The character sets of the number and barcode boxes.
inline const QString kDigitKeys = QStringLiteral("0123456789&(");
inline const QString kFractionKeys = QStringLiteral("0123456789&(.");

// Installs the key filter on Box (a line edit or a combo box and its line edit); the input
// method is switched off there, since it would type around the filter.
void FilterTypedKeys(QWidget* Box, const QString& Allowed);
// Makes Box an editable combo box with Items whose typed text is never added to its list.
void MakeTypingCombo(QComboBox* Box, const QStringList& Items);

}  // namespace cv
