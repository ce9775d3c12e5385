/*
 * Computes the report periods from the date the window was opened, using std::chrono day counts.
 * ToDays and FromDays convert between calendar dates and sys_days, so day arithmetic carries
 * across month and year ends. FirstOfMonth counts in whole months instead. PeriodBounds picks a
 * tab's start and end, then writes both as bound texts and counts the days between them. The meter
 * averages also use ParseDateText and DaysBetween.
 */
#include "station/windows/reports/report_periods.h"

#include <fmt/format.h>

#include <chrono>
#include <stdexcept>

namespace cv {

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

sys_days ToDays(const TReportDate& D) {
  return sys_days{year_month_day{std::chrono::year{D.Year}, std::chrono::month{static_cast<unsigned>(D.Month)},
                                 std::chrono::day{static_cast<unsigned>(D.Day)}}};
}

TReportDate FromDays(sys_days Day) {
  const year_month_day ymd{Day};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// The first of the month Delta months after D's (Delta may be negative).
TReportDate FirstOfMonth(const TReportDate& D, int Delta) {
  // Months are counted as one running number, so Delta can cross a year end. Example: 2024-01 with
  // Delta -1 gives 2024 * 12 + 0 - 1 = 24287, which is year 2023, month 12.
  const int months = D.Year * 12 + (D.Month - 1) + Delta;
  return {months / 12, months % 12 + 1, 1};
}

}  // namespace

const char* PeriodCaption(TReportPeriod Period) {
  switch (Period) {
    case TReportPeriod::Today: return "今日";
    case TReportPeriod::Yesterday: return "昨日";
    case TReportPeriod::ThisWeek: return "本周";
    case TReportPeriod::LastWeek: return "上周";
    case TReportPeriod::ThisMonth: return "本月";
    case TReportPeriod::LastMonth: return "上月";
  }
  // Reached only for a value outside the enumerators, which gets an empty caption.
  return "";
}

TPeriodBounds PeriodBounds(TReportPeriod Period, const TLocalTime& OpenedAt, TBoundForm Form) {
  const TReportDate d{OpenedAt.Year, OpenedAt.Month, OpenedAt.Day};
  const sys_days day = ToDays(d);
  if (!year_month_day{day}.ok()) throw std::invalid_argument("PeriodBounds: not a calendar date");
  // Monday of D's week: weekday counted Monday 1 to Sunday 7.
  const unsigned isoWeekday = std::chrono::weekday{day}.iso_encoding();
  // Example: a Wednesday has ISO weekday 3, so Monday is two days back. A Sunday (7) goes back six
  // days, which keeps it in the week that began the Monday before.
  const sys_days monday = day - days{isoWeekday - 1};
  TPeriodBounds b;
  switch (Period) {
    case TReportPeriod::Today:
      // End is always the first day after the period, so statements compare with >= A and < B, and
      // every time on the period's last day is included.
      b.Start = d, b.End = FromDays(day + days{1});
      break;
    case TReportPeriod::Yesterday:
      b.Start = FromDays(day - days{1}), b.End = d;
      break;
    case TReportPeriod::ThisWeek:
      b.Start = FromDays(monday), b.End = FromDays(monday + days{7});
      break;
    case TReportPeriod::LastWeek:
      b.Start = FromDays(monday - days{7}), b.End = FromDays(monday);
      break;
    case TReportPeriod::ThisMonth:
      b.Start = FirstOfMonth(d, 0), b.End = FirstOfMonth(d, 1);
      break;
    case TReportPeriod::LastMonth:
      b.Start = FirstOfMonth(d, -1), b.End = FirstOfMonth(d, 0);
      break;
  }
  b.A = BoundText(b.Start, Form);
  b.B = BoundText(b.End, Form);
  // Days is the period's length: 1 for a day, 7 for a week, 28 to 31 for a month.
  b.Days = DaysBetween(b.Start, b.End);
  return b;
}

std::string DateText(const TReportDate& Date) {
  return fmt::format("{:04}-{:02}-{:02}", Date.Year, Date.Month, Date.Day);
}

std::string BoundText(const TReportDate& Date, TBoundForm Form) {
  return Form == TBoundForm::DateAndTime ? DateText(Date) + " 00:00:00:000" : DateText(Date);
}

std::optional<TReportDate> ParseDateText(std::string_view Text) {
  // Length and hyphen positions are checked first, so the digit loop below can index all ten
  // characters.
  if (Text.size() != 10 || Text[4] != '-' || Text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::pair<size_t, size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
  for (int i = 0; i < 3; ++i) {
    for (size_t k = spans[i].first; k < spans[i].first + spans[i].second; ++k) {
      if (Text[k] < '0' || Text[k] > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (Text[k] - '0');
    }
  }
  const TReportDate d{parts[0], parts[1], parts[2]};
  // This range check keeps month and day in range before they become unsigned chrono values; ok()
  // then rejects dates such as 2023-02-29.
  if (d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > 31) return std::nullopt;
  if (!year_month_day{std::chrono::year{d.Year}, std::chrono::month{static_cast<unsigned>(d.Month)},
                      std::chrono::day{static_cast<unsigned>(d.Day)}}.ok())
    return std::nullopt;
  return d;
}

int DaysBetween(const TReportDate& From, const TReportDate& To) {
  return static_cast<int>((ToDays(To) - ToDays(From)).count());
}

}  // namespace cv
