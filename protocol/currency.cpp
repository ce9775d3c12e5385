#include "protocol/currency.h"

#include <cfenv>
#include <cmath>

#include "protocol/text_numbers.h"

namespace cv {

bool TCurrency::FromDouble(double Value, TCurrency& Result) {
  if (!std::isfinite(Value)) return false;
  const double scaled = Value * static_cast<double>(Scale);
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!(scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)) return false;
  // nearbyint rounds ties to even in the default rounding mode, which the
  // programs never change.
  Result.Raw = static_cast<int64_t>(std::nearbyint(scaled));
  return true;
}

bool TCurrency::FromText(std::string_view Text, TCurrency& Result) {
  double v = 0;
  return TextToFloat(Text, v) && FromDouble(v, Result);
}

std::string TCurrency::ToText() const { return FloatToText(ToDouble()); }

bool AddCurrency(TCurrency a, TCurrency b, TCurrency& Result) {
  int64_t r = 0;
  if (__builtin_add_overflow(a.Raw, b.Raw, &r)) return false;
  Result.Raw = r;
  return true;
}

bool MulCurrency(TCurrency a, int64_t Quantity, TCurrency& Result) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a.Raw, Quantity, &r)) return false;
  Result.Raw = r;
  return true;
}

std::string PaymentMemo(TCurrency Due, TCurrency Paid) {
  TCurrency change;
  if (Paid.Raw <= 0 || !AddCurrency(Paid, TCurrency::FromRaw(-Due.Raw), change)) return std::string();
  return "应付" + Due.ToText() + " 实付" + Paid.ToText() + " 找零" + change.ToText();
}

}  // namespace cv
