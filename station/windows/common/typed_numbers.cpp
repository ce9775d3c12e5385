/*
 * Reads typed numbers in two steps. Plain first reduces the text to an ASCII string of an optional
 * sign, digits and a dot, and std::from_chars then parses it and refuses what does not fit. Every
 * reader leaves Value unchanged when it fails.
 */
#include "station/windows/common/typed_numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace cv {

namespace {

// The text without blanks around it, as ASCII, or empty when it holds anything but an optional
// sign, digits and (when Fraction) one '.' with a digit on at least one side.
std::string Plain(const QString& Text, bool Fraction) {
  const QString t = Text.trimmed();
  std::string s;
  s.reserve(size_t(t.size()));
  int digits = 0, dots = 0;
  for (int i = 0; i < t.size(); ++i) {
    const QChar c = t[i];
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      ++digits;
    } else if (c == QLatin1Char('.') && Fraction) {
      if (++dots > 1) return {};
    } else if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0) {
    } else {
      return {};
    }
    s.push_back(char(c.unicode()));
  }
  // A text with no digit, such as "-" or ".", gives empty, as does any text refused above.
  return digits > 0 ? s : std::string();
}

}  // namespace

bool ReadTypedInteger(const QString& Text, int& Value) {
  std::string s = Plain(Text, false);
  if (s.empty()) return false;
  // std::from_chars accepts a leading '-' but not a '+', so the plus is dropped first: "+12" reads
  // 12.
  if (s[0] == '+') s.erase(0, 1);
  int v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  // A value that overflows, such as "3000000000", comes back as result_out_of_range and is
  // refused.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  Value = v;
  return true;
}

bool ReadTypedNumber(const QString& Text, double& Value) {
  std::string s = Plain(Text, true);
  if (s.empty()) return false;
  if (s[0] == '+') s.erase(0, 1);
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool ReadTypedCurrency(const QString& Text, TCurrency& Value) {
  double v = 0;
  return ReadTypedNumber(Text, v) && TCurrency::FromDouble(v, Value);
}

bool IsTypedDigits(const QString& Text, int MaxDigits) {
  if (Text.isEmpty() || Text.size() > MaxDigits) return false;
  for (const QChar c : Text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

}  // namespace cv
