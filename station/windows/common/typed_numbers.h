#pragma once
// Numbers the operator types into the station's windows, read strictly: decimal digits with an
// optional sign and, where a fraction is allowed, one '.' whatever the desktop's locale. Blanks
// around the number are ignored; anything else (letters, "1.2.3", "&", "(", a lone sign, hex,
// exponents, "nan", "inf", an empty text, a number out of range) is refused.
//
// Used by every window that reads a typed number (editors, settings, meter readings). Pure
// functions, safe from any thread.

#include <QString>

#include "protocol/currency.h"

namespace cv {

// A whole number that fits an int.
bool ReadTypedInteger(const QString& Text, int& Value);
// A decimal number with at most one '.', finite.
bool ReadTypedNumber(const QString& Text, double& Value);
// A decimal amount held as the four-decimal currency (ties to even past the fourth decimal).
bool ReadTypedCurrency(const QString& Text, TCurrency& Value);
// Digits only, kept as typed (leading zeros included): 1 to MaxDigits ASCII digits and nothing
// else, no sign and no blanks. Meter readings are such counts.
bool IsTypedDigits(const QString& Text, int MaxDigits);

}  // namespace cv
