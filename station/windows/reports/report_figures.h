#pragma once
// The figures the station's reports work out from the rows they read: the sales total as the
// operator reads it, the consumables plan for a period and whether an item went over it, and
// the meters' average use per day between readings. Field texts are read as the reports read
// them: whole numbers as decimal (or "$" hex) text, amounts as the four-decimal currency.
//
// Used by the report windows (station/windows/reports) and their tests. Plain C++, no state:
// safe from any thread.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/currency.h"

namespace cv {

// A field that does not convert; what() is the message the operator sees.
class EReportConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A field read as a whole number (int range) or as an amount (an empty field is 0); throws
// EReportConvertError naming the text otherwise.
int ReportInteger(const std::string& Text);
TCurrency ReportAmount(const std::string& Text);

// An amount with exactly two decimals, halves rounded away from zero, no thousands separator:
// "0.00", "125.50", "-3.14".
std::string FormatTwoDecimals(TCurrency Amount);

// The consumables plan of one item over a period of Days days.
struct TConsumablePlan {
  std::string IntervalText;                 // "每天", "每周", "每月"; empty for any other interval
  std::optional<int64_t> Theoretical;       // Planned x Days / Interval, truncated; none for N <= 0
  bool Over = false;                        // Taken is at least one more than Theoretical
};
TConsumablePlan ConsumablePlan(int64_t Planned, int64_t Interval, int Days, int64_t Taken);

// One meter reading as stored: its date text and its reading text.
struct TMeterReading {
  std::string Date, Reading;
};
struct TMeterPoint {
  double Value = 0;   // average use per day since the reading before
  std::string Label;  // the later reading's date text
  friend bool operator==(const TMeterPoint&, const TMeterPoint&) = default;
};
struct TMeterAverages {
  std::vector<TMeterPoint> Points;
  std::string Error;  // the first date or reading that did not convert; the points before it stay
};
// Readings in date order give one point per reading after the first. A reading dated the same
// day as the reading held before it adds no point and is passed over (the held reading stays),
// so a duplicate day never divides by zero.
TMeterAverages MeterAverages(const std::vector<TMeterReading>& Readings);

}  // namespace cv
