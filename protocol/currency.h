#pragma once
// Money as the station and seats keep it: a fixed-point amount of 4 decimals
// held as int64 ten-thousandths. Converting from floating point rounds ties to
// even; the text form is the general float format of payloads ('.' separator,
// up to 15 significant digits).
//
// Thread contract: a value type.

#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

class TCurrency {
 public:
  static constexpr int64_t Scale = 10000;

  constexpr TCurrency() = default;
  static constexpr TCurrency FromRaw(int64_t TenThousandths) { TCurrency c; c.Raw = TenThousandths; return c; }
  // False (Result untouched) for non-finite values or values out of int64 range.
  static bool FromDouble(double Value, TCurrency& Result);
  // False for text that is not wholly a finite number, or out of range.
  static bool FromText(std::string_view Text, TCurrency& Result);

  double ToDouble() const { return static_cast<double>(Raw) / Scale; }
  std::string ToText() const;  // "12.5", "0", "-3.25"

  int64_t Raw = 0;

  friend constexpr bool operator==(TCurrency a, TCurrency b) { return a.Raw == b.Raw; }
  friend constexpr auto operator<=>(TCurrency a, TCurrency b) { return a.Raw <=> b.Raw; }
};

// Checked arithmetic: false on int64 overflow.
bool AddCurrency(TCurrency a, TCurrency b, TCurrency& Result);
bool MulCurrency(TCurrency a, int64_t Quantity, TCurrency& Result);

// A purchase's payment memo, as stored with its lines and shown beside them:
// "应付" + Due + " 实付" + Paid + " 找零" + (Paid - Due), each as ToText gives it
// ("应付12.5 实付20 找零7.5"); empty when nothing was paid (Paid not above 0) or
// the change does not fit.
std::string PaymentMemo(TCurrency Due, TCurrency Paid);

}  // namespace cv
