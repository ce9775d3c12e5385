// The report periods against a fixed opening time, and the figures the reports work out: the
// sales total's two decimals, the consumables plan, the meters' averages per day.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/clock.h"
#include "station/windows/reports/report_figures.h"
#include "station/windows/reports/report_periods.h"

namespace cv {
namespace {

// DayOfWeek is left wrong on purpose: the periods work the weekday out from the date.
TLocalTime At(int Y, int M, int D, int H = 9, int Min = 30) { return {Y, M, D, H, Min, 15, 42, 0}; }

TEST(ReportPeriods, BoundsOfEveryTabFromTheDayTheWindowOpened) {
  using P = TReportPeriod;
  struct TCase {
    const char* Day;  // the opening day, for the trace
    TLocalTime Now;
    P Period;
    const char* A;
    const char* B;
    int Days;
  };
  const TCase cases[] = {
      // A Monday: its week starts that day.
      {"Monday", At(2026, 12, 14), P::Today, "2026-12-14", "2026-12-15", 1},
      {"Monday", At(2026, 12, 14), P::Yesterday, "2026-12-13", "2026-12-14", 1},
      {"Monday", At(2026, 12, 14), P::ThisWeek, "2026-12-14", "2026-12-21", 7},
      {"Monday", At(2026, 12, 14), P::LastWeek, "2026-12-07", "2026-12-14", 7},
      {"Monday", At(2026, 12, 14), P::ThisMonth, "2026-12-01", "2027-01-01", 31},
      {"Monday", At(2026, 12, 14), P::LastMonth, "2026-11-01", "2026-12-01", 30},
      // A Sunday late in the evening: its week began six days earlier.
      {"Sunday", At(2026, 12, 20, 23, 59), P::Today, "2026-12-20", "2026-12-21", 1},
      {"Sunday", At(2026, 12, 20, 23, 59), P::ThisWeek, "2026-12-14", "2026-12-21", 7},
      {"Sunday", At(2026, 12, 20, 23, 59), P::LastWeek, "2026-12-07", "2026-12-14", 7},
      // The first of a month (a Tuesday): yesterday and this week reach back into November.
      {"1st", At(2026, 12, 1), P::Yesterday, "2026-11-30", "2026-12-01", 1},
      {"1st", At(2026, 12, 1), P::ThisWeek, "2026-11-30", "2026-12-07", 7},
      {"1st", At(2026, 12, 1), P::ThisMonth, "2026-12-01", "2027-01-01", 31},
      {"1st", At(2026, 12, 1), P::LastMonth, "2026-11-01", "2026-12-01", 30},
      // The last of a month (a Thursday): this month still starts on the 1st.
      {"31st", At(2026, 12, 31), P::Today, "2026-12-31", "2027-01-01", 1},
      {"31st", At(2026, 12, 31), P::ThisWeek, "2026-12-28", "2027-01-04", 7},
      {"31st", At(2026, 12, 31), P::ThisMonth, "2026-12-01", "2027-01-01", 31},
      {"31st", At(2026, 1, 31), P::LastMonth, "2025-12-01", "2026-01-01", 31},
      // 1 January (a Friday): last month is December of the year before.
      {"1 Jan", At(2027, 1, 1, 0, 0), P::Yesterday, "2026-12-31", "2027-01-01", 1},
      {"1 Jan", At(2027, 1, 1, 0, 0), P::ThisWeek, "2026-12-28", "2027-01-04", 7},
      {"1 Jan", At(2027, 1, 1, 0, 0), P::LastWeek, "2026-12-21", "2026-12-28", 7},
      {"1 Jan", At(2027, 1, 1, 0, 0), P::ThisMonth, "2027-01-01", "2027-02-01", 31},
      {"1 Jan", At(2027, 1, 1, 0, 0), P::LastMonth, "2026-12-01", "2027-01-01", 31},
      // A leap day (a Tuesday).
      {"29 Feb", At(2028, 2, 29), P::Today, "2028-02-29", "2028-03-01", 1},
      {"29 Feb", At(2028, 2, 29), P::Yesterday, "2028-02-28", "2028-02-29", 1},
      {"29 Feb", At(2028, 2, 29), P::ThisWeek, "2028-02-28", "2028-03-06", 7},
      {"29 Feb", At(2028, 2, 29), P::ThisMonth, "2028-02-01", "2028-03-01", 29},
      {"29 Feb", At(2028, 2, 29), P::LastMonth, "2028-01-01", "2028-02-01", 31},
      {"1 Mar", At(2028, 3, 1), P::LastMonth, "2028-02-01", "2028-03-01", 29},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Day << " " << FormatDate(c.Now) << " " << PeriodCaption(c.Period));
    const TPeriodBounds dateOnly = PeriodBounds(c.Period, c.Now, TBoundForm::DateOnly);
    EXPECT_EQ(dateOnly.A, c.A);
    EXPECT_EQ(dateOnly.B, c.B);
    EXPECT_EQ(dateOnly.Days, c.Days);
    const TPeriodBounds withTime = PeriodBounds(c.Period, c.Now, TBoundForm::DateAndTime);
    EXPECT_EQ(withTime.A, std::string(c.A) + " 00:00:00:000");
    EXPECT_EQ(withTime.B, std::string(c.B) + " 00:00:00:000");
  }
}

TEST(ReportPeriods, ATimeTextAtMidnightOfTheEndDateBelongsToTheNextPeriod) {
  const TPeriodBounds today = PeriodBounds(TReportPeriod::Today, At(2026, 12, 14), TBoundForm::DateAndTime);
  const std::string lastOfToday = "2026-12-14 23:59:59:999", midnight = "2026-12-15 00:00:00:000";
  EXPECT_TRUE(lastOfToday >= today.A && lastOfToday < today.B);
  EXPECT_FALSE(midnight < today.B);
  // Date-only bounds against full time texts: the start date's draws are in, the end date's out.
  const TPeriodBounds week = PeriodBounds(TReportPeriod::ThisWeek, At(2026, 12, 14), TBoundForm::DateOnly);
  EXPECT_TRUE("2026-12-14 00:00:00:000" >= week.A);
  EXPECT_FALSE("2026-12-21 00:00:00:000" < week.B);
}

TEST(ReportPeriods, CaptionsOfTheTabs) {
  EXPECT_STREQ(PeriodCaption(TReportPeriod::Today), "今日");
  EXPECT_STREQ(PeriodCaption(TReportPeriod::Yesterday), "昨日");
  EXPECT_STREQ(PeriodCaption(TReportPeriod::ThisWeek), "本周");
  EXPECT_STREQ(PeriodCaption(TReportPeriod::LastWeek), "上周");
  EXPECT_STREQ(PeriodCaption(TReportPeriod::ThisMonth), "本月");
  EXPECT_STREQ(PeriodCaption(TReportPeriod::LastMonth), "上月");
}

TEST(ReportPeriods, DateTextsAreReadStrictly) {
  EXPECT_EQ(ParseDateText("2028-02-29"), (TReportDate{2028, 2, 29}));
  EXPECT_EQ(ParseDateText("0001-01-01"), (TReportDate{1, 1, 1}));
  for (const char* bad : {"2027-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "2026-1-05", "2026/01/05",
                          "2026-01-05 ", " 2026-01-05", "2026-01-0x", "", "abcd-ef-gh", "+026-01-05"})
    EXPECT_FALSE(ParseDateText(bad)) << bad;
  EXPECT_EQ(DaysBetween({2028, 2, 28}, {2028, 3, 1}), 2);
  EXPECT_EQ(DaysBetween({2026, 12, 31}, {2026, 12, 1}), -30);
}

TEST(ReportFigures, TotalsShowTwoDecimalsRoundedHalfAwayFromZero) {
  const struct {
    int64_t Raw;
    const char* Text;
  } cases[] = {
      {0, "0.00"},          {1255000, "125.50"}, {50, "0.01"},      {49, "0.00"},         {12345, "1.23"},
      {12350, "1.24"},      {-12350, "-1.24"},   {-49, "0.00"},     {99995000, "9999.50"}, {9999950, "1000.00"},
      {std::numeric_limits<int64_t>::min(), "-922337203685477.58"},
      {std::numeric_limits<int64_t>::max(), "922337203685477.58"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTwoDecimals(TCurrency::FromRaw(c.Raw)), c.Text) << c.Raw;
}

TEST(ReportFigures, FieldsReadAsNumbersOrAreRefused) {
  EXPECT_EQ(ReportInteger("42"), 42);
  EXPECT_EQ(ReportInteger(" 7 "), 7);
  EXPECT_EQ(ReportInteger("-3"), -3);
  EXPECT_EQ(ReportAmount("5.5").Raw, 55000);
  EXPECT_EQ(ReportAmount("").Raw, 0) << "an amount that is not there counts as 0";
  EXPECT_THROW(ReportInteger(""), EReportConvertError);
  EXPECT_THROW(ReportInteger("12a"), EReportConvertError);
  EXPECT_THROW(ReportInteger("99999999999"), EReportConvertError);
  EXPECT_THROW(ReportAmount("五元"), EReportConvertError);
  try {
    ReportInteger("abc");
  } catch (const EReportConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
}

TEST(ReportFigures, ConsumablesPlanOfAPeriod) {
  const struct {
    int64_t Planned, Interval;
    int Days;
    int64_t Taken;
    const char* Text;
    std::optional<int64_t> Theoretical;
    bool Over;
  } cases[] = {
      {2, 1, 7, 15, "每天", 14, true},     // planned 2 a day, taken 15 in a week
      {2, 1, 7, 14, "每天", 14, false},    //
      {2, 7, 30, 8, "每周", 8, false},     // 60 / 7 = 8 in a 30-day month
      {2, 7, 30, 9, "每周", 8, true},      //
      {5, 30, 31, 5, "每月", 5, false},    // 155 / 30 = 5: taking exactly 5 is within the plan
      {5, 30, 31, 6, "每月", 5, true},     //
      {3, 7, 7, 3, "每周", 3, false},      //
      {3, 14, 7, 2, "", 1, true},          // another interval: no name, planned x days / interval
      {3, 14, 28, 6, "", 6, false},        //
      {4, 0, 7, 100, "", std::nullopt, false},   // no interval: nothing to compare with
      {4, -7, 7, 100, "", std::nullopt, false},  //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Planned << " per " << c.Interval << " days, " << c.Days << " days, taken "
                                    << c.Taken);
    const TConsumablePlan p = ConsumablePlan(c.Planned, c.Interval, c.Days, c.Taken);
    EXPECT_EQ(p.IntervalText, c.Text);
    EXPECT_EQ(p.Theoretical, c.Theoretical);
    EXPECT_EQ(p.Over, c.Over);
  }
}

TEST(ReportFigures, MeterAveragesPerDayBetweenReadings) {
  using V = std::vector<TMeterReading>;
  using Pts = std::vector<TMeterPoint>;
  // 1000 on the 1st, 1030 on the 2nd, 1090 on the 5th: 30 a day, then 20 a day.
  TMeterAverages a = MeterAverages(V{{"2026-12-01", "1000"}, {"2026-12-02", "1030"}, {"2026-12-05", "1090"}});
  EXPECT_EQ(a.Points, (Pts{{30, "2026-12-02"}, {20, "2026-12-05"}}));
  EXPECT_EQ(a.Error, "");
  EXPECT_TRUE(MeterAverages(V{}).Points.empty());
  EXPECT_TRUE(MeterAverages(V{{"2026-12-01", "1000"}}).Points.empty()) << "one reading: nothing to average";
  // A meter replaced: the reading drops and the point is negative, as read.
  EXPECT_EQ(MeterAverages(V{{"2026-12-01", "5000"}, {"2026-12-03", "40"}}).Points, (Pts{{-2480, "2026-12-03"}}));
  // Two readings of one day: the second adds no point and the first stays the one to average from.
  a = MeterAverages(V{{"2026-12-01", "100"}, {"2026-12-02", "110"}, {"2026-12-02", "115"}, {"2026-12-04", "130"}});
  EXPECT_EQ(a.Points, (Pts{{10, "2026-12-02"}, {10, "2026-12-04"}}));
  EXPECT_EQ(a.Error, "");
  // A reading or a date that does not convert stops there; the points before it stay.
  a = MeterAverages(V{{"2026-12-01", "100"}, {"2026-12-02", "107"}, {"2026-12-03", "1O9"}, {"2026-12-04", "120"}});
  EXPECT_EQ(a.Points, (Pts{{7, "2026-12-02"}}));
  EXPECT_EQ(a.Error, "'1O9' is not a valid integer value");
  a = MeterAverages(V{{"2026-12-01", "100"}, {"2026-12-32", "107"}});
  EXPECT_TRUE(a.Points.empty());
  EXPECT_EQ(a.Error, "'2026-12-32' is not a valid date");
}

}  // namespace
}  // namespace cv
