/*
 * Converts report field texts to integers and currency amounts, throwing EReportConvertError with
 * the offending text, and works out the reports' figures from them. MeterAverages calls
 * ReportInteger and catches its exception, so a bad reading becomes the Error text and does not
 * escape. ParseDateText and DaysBetween from the period code supply its dates and day gaps.
 */
#include "station/windows/reports/report_figures.h"

#include <fmt/format.h>

#include <cstdlib>

#include "protocol/text_numbers.h"
#include "station/windows/reports/report_periods.h"

namespace cv {

int ReportInteger(const std::string& Text) {
  int v = 0;
  if (!TextToInt(Text, v)) throw EReportConvertError(fmt::format("'{}' is not a valid integer value", Text));
  return v;
}

TCurrency ReportAmount(const std::string& Text) {
  // Checked after TrimText, so any text that TrimText reduces to nothing reads as a zero amount
  // instead of throwing.
  if (TrimText(Text).empty()) return TCurrency{};
  TCurrency c;
  if (!TCurrency::FromText(Text, c)) throw EReportConvertError(fmt::format("'{}' is not a valid currency value", Text));
  return c;
}

std::string FormatTwoDecimals(TCurrency Amount) {
  // Ten-thousandths to hundredths, a half rounded away from zero; done on the magnitude so the
  // lowest int64 cannot overflow a negation.
  const bool negative = Amount.Raw < 0;
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(Amount.Raw) : static_cast<uint64_t>(Amount.Raw);
  const uint64_t hundredths = (magnitude + 50) / 100;
  // Example: Raw -49 gives (49 + 50) / 100 = 0, so a tiny negative prints "0.00", never "-0.00";
  // Raw 12345 gives 123, printed "1.23".
  if (hundredths == 0) return "0.00";
  return fmt::format("{}{}.{:02}", negative ? "-" : "", hundredths / 100, hundredths % 100);
}

TConsumablePlan ConsumablePlan(int64_t Planned, int64_t Interval, int Days, int64_t Taken) {
  TConsumablePlan p;
  if (Interval <= 0) return p;
  switch (Interval) {
    case 1: p.IntervalText = "每天"; break;
    case 7: p.IntervalText = "每周"; break;
    case 30: p.IntervalText = "每月"; break;
    default: break;  // an interval the catalogue does not offer has no name
  }
  // Example: Planned 2 per 7-day interval over a 30-day month gives 2 * 30 / 7 = 8 (60 / 7
  // truncated); Taken 9 is then Over, Taken 8 is not.
  p.Theoretical = Planned * Days / Interval;
  p.Over = Taken - *p.Theoretical >= 1;
  return p;
}

TMeterAverages MeterAverages(const std::vector<TMeterReading>& Readings) {
  TMeterAverages out;
  std::optional<TReportDate> heldDate;
  int heldReading = 0;
  for (const TMeterReading& r : Readings) {
    const std::optional<TReportDate> date = ParseDateText(r.Date);
    if (!date) {
      out.Error = fmt::format("'{}' is not a valid date", r.Date);
      return out;
    }
    int reading = 0;
    try {
      reading = ReportInteger(r.Reading);
    } catch (const EReportConvertError& e) {
      out.Error = e.what();
      return out;
    }
    // The first reading only sets the held values. Each later one is divided by its day gap from
    // the held one: 100, then 130 three days later, gives 10 per day.
    if (heldDate) {
      const int gap = DaysBetween(*heldDate, *date);
      if (gap == 0) continue;
      out.Points.push_back({(static_cast<double>(reading) - heldReading) / gap, r.Date});
    }
    heldDate = date;
    heldReading = reading;
  }
  return out;
}

}  // namespace cv
