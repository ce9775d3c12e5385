#pragma once
// Length limits of text boxes, counted as the old boxes counted them: in bytes of code page 936,
// so a Chinese character counts two and a letter, digit or space one (a character without a
// form in that code page travels as "?" and counts one). A limit of 50 holds 25 Chinese
// characters, which is what the windows' messages tell the operator.
//
// A limited box refuses typing that would pass its limit; a longer paste (or an input method's
// text) is cut at the limit on a character boundary, so as much of it as fits goes in. Text the
// program sets (a list item chosen in a combo box, a value loaded from the database) is not
// limited, and may be shortened but not lengthened by the operator.
//
// Used by the windows of both programs. Main (GUI) thread only.

#include <QString>

class QComboBox;
class QLineEdit;

namespace cv {

// Bytes of Text in code page 936.
int Cp936Length(const QString& Text);

// The longest beginning of Text that ends on a character boundary (a character as the
// operator sees it, with its accents or modifiers) and takes at most MaxBytes bytes.
QString Cp936Left(const QString& Text, int MaxBytes);

// Limits what the operator types or pastes into Edit to MaxBytes bytes (see above). Replaces
// any validator Edit had.
void SetMaxLength(QLineEdit* Edit, int MaxBytes);
// The same for the text of an editable combo box.
void SetMaxLength(QComboBox* Box, int MaxBytes);

}  // namespace cv
