#pragma once
// The periods of the station's report windows: the tabs "今日" "昨日" "本周" "上周" "本月" "上月",
// each a start date (in the period) and an end date (the first day after it), computed from the
// moment the window was opened, and written as the bound texts the report statements compare
// with the database's date and time texts.
//
// Used by every report window (station/windows/reports) and its tests. Plain C++, no state:
// safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace cv {

enum class TReportPeriod { Today, Yesterday, ThisWeek, LastWeek, ThisMonth, LastMonth };

// How a bound is written: "yyyy-mm-dd 00:00:00:000" against full time texts, "yyyy-mm-dd"
// against date columns (and where a date alone must take in every time of that day).
enum class TBoundForm { DateAndTime, DateOnly };

// A calendar date (proleptic Gregorian).
struct TReportDate {
  int Year = 0, Month = 0, Day = 0;
  friend bool operator==(const TReportDate&, const TReportDate&) = default;
};

struct TPeriodBounds {
  TReportDate Start;  // in the period
  TReportDate End;    // the first day after it
  std::string A;      // Start as a bound text
  std::string B;      // End as a bound text
  int Days = 0;       // whole days from Start to End
};

// The tab caption of a period ("今日" ...).
const char* PeriodCaption(TReportPeriod Period);

// The bounds of Period as seen from OpenedAt (only its date counts; its DayOfWeek is not
// trusted and is worked out from the date): weeks run Monday to Sunday, months from the 1st.
TPeriodBounds PeriodBounds(TReportPeriod Period, const TLocalTime& OpenedAt, TBoundForm Form);

// "yyyy-mm-dd", and the bound text of a date in either form.
std::string DateText(const TReportDate& Date);
std::string BoundText(const TReportDate& Date, TBoundForm Form);

// A "yyyy-mm-dd" text read strictly: ten characters, digits and hyphens where they belong, a
// real calendar date. Nothing for anything else.
std::optional<TReportDate> ParseDateText(std::string_view Text);

// Whole days from From to To (negative when To is earlier).
int DaysBetween(const TReportDate& From, const TReportDate& To);

}  // namespace cv
