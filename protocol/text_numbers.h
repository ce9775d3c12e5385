#pragma once
// Numbers in text, read and written with '.' whatever the locale, and the
// trimming every payload value gets: used by the payload text, the
// currency, the station's settings and every window that reads typed numbers.
//
// Thread contract: every function is safe from any thread.

#include <string>
#include <string_view>

namespace cv {
// Trims bytes 0..32 from both ends.
std::string_view TrimText(std::string_view S);
// General floating-point text: up to 15 significant digits, '.' separator,
// scientific ("1.5E20", "1E-5") when the exponent is beyond the fixed range.
// Non-finite values give "0" (they cannot be stored anywhere).
std::string FloatToText(double Value);
// Whole text (after trimming) must be a finite decimal number; a leading '+' is allowed.
bool TextToFloat(std::string_view Text, double& Value);
// Decimal with optional sign, or hex after "$" (after an optional sign); whole text, int range.
bool TextToInt(std::string_view Text, int& Value);
}  // namespace cv
