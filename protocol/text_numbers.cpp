/*
 * Converts between numbers and text with '.' as the separator whatever the locale, using
 * std::to_chars and std::from_chars, which do not consult it. FloatToText rounds through Digits15
 * to 15 significant digits, then picks a fixed or scientific layout from the decimal exponent.
 * TextToFloat and TextToInt trim first, accept only a fully consumed text, and on failure return
 * false with Value untouched.
 */
#include "protocol/text_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace cv {

std::string_view TrimText(std::string_view S) {
  size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

namespace {

// Significant digits and decimal exponent of |v| (v = 0.d1d2... * 10^exp),
// rounded to 15 digits, trailing zeros removed.
void Digits15(double v, std::string& digits, int& exp) {
  char buf[64];
  // Scientific format with precision 14 gives one digit before the point and 14 after, so to_chars
  // itself does the rounding to 15 significant digits.
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));  // d.ddddddddddddde[+-]xx
  size_t e = s.find('e');
  digits.clear();
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  int e10 = 0;
  // The '+' of the exponent is stepped over because from_chars takes a '-' but not a '+'. Example:
  // 1234.5 gives "1.23450000000000e+03", digits "12345" after trimming, e10 3.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), e10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // exp counts the digits before the point in the 0.ddd form: 1234.5 = 0.12345 * 10^4, so exp is
  // 4.
  exp = e10 + 1;
}

}  // namespace

std::string FloatToText(double Value) {
  if (!std::isfinite(Value) || Value == 0) return "0";
  std::string digits;
  int exp = 0;
  Digits15(Value, digits, exp);
  std::string r = Value < 0 ? "-" : "";
  const int n = static_cast<int>(digits.size());
  // Fixed form covers exp -3..15, that is magnitudes from 0.0001 up to below 10^15; 0.00001 has
  // exp -4 and is written "1E-5".
  if (exp > 15 || exp < -3) {
    // Scientific: d[.ddd]E[-]x
    r += digits[0];
    if (n > 1) {
      r += '.';
      r.append(digits, 1, std::string::npos);
    }
    r += 'E';
    r += std::to_string(exp - 1);
  } else if (exp <= 0) {
    // Example: 0.00123 has digits "123" and exp -2, giving "0.00123".
    r += "0.";
    r.append(static_cast<size_t>(-exp), '0');
    r += digits;
  } else if (n <= exp) {
    // Example: 1500000 has digits "15" and exp 7, giving "15" plus five zeros.
    r += digits;
    r.append(static_cast<size_t>(exp - n), '0');
  } else {
    // Example: 1234.5 (digits "12345", exp 4) gives "1234" + "." + "5".
    r.append(digits, 0, static_cast<size_t>(exp));
    r += '.';
    r.append(digits, static_cast<size_t>(exp), std::string::npos);
  }
  return r;
}

bool TextToFloat(std::string_view Text, double& Value) {
  Text = TrimText(Text);
  if (!Text.empty() && Text[0] == '+') Text.remove_prefix(1);
  // Only one '+' is dropped, so "++1" is refused here.
  if (Text.empty() || Text[0] == '+') return false;
  // from_chars would also take "inf", "nan" and hex; none of them is a number here.
  for (char c : Text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E')) return false;
  double v = 0;
  auto res = std::from_chars(Text.data(), Text.data() + Text.size(), v, std::chars_format::general);
  // An overflowing text such as "1e999" makes from_chars report an error, so it is refused rather
  // than clamped.
  if (res.ec != std::errc() || res.ptr != Text.data() + Text.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool TextToInt(std::string_view Text, int& Value) {
  Text = TrimText(Text);
  bool neg = false;
  if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) {
    neg = Text[0] == '-';
    Text.remove_prefix(1);
  }
  if (Text.empty()) return false;
  int64_t v = 0;
  if (Text[0] == '$') {
    Text.remove_prefix(1);
    uint32_t u = 0;
    // A sign may come before '$' but not after it: "-$10" gives -16, "$-10" is refused.
    if (Text.empty() || Text[0] == '-' || Text[0] == '+') return false;
    auto res = std::from_chars(Text.data(), Text.data() + Text.size(), u, 16);
    if (res.ec != std::errc() || res.ptr != Text.data() + Text.size()) return false;
    // Hex covers the 32-bit pattern, so $FFFFFFFF is -1.
    v = static_cast<int32_t>(u);
  } else {
    // A second sign after the first one is refused, since from_chars would otherwise take a '-'
    // itself.
    if (Text[0] == '-' || Text[0] == '+') return false;
    auto res = std::from_chars(Text.data(), Text.data() + Text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != Text.data() + Text.size()) return false;
  }
  if (neg) v = -v;
  // The value is read into 64 bits and negated before this check, so "-2147483648" fits while
  // "2147483648" does not.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  Value = static_cast<int>(v);
  return true;
}

}  // namespace cv
