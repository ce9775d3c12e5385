// Numbers typed by the operator: what is read and what is refused.
#include <gtest/gtest.h>

#include <QDateEdit>

#include "station/windows/common/date_format.h"
#include "station/windows/common/typed_numbers.h"

namespace {

// Each case goes through both readers on the same text, so one table shows where they differ:
// "12.5" is a number but not an integer, and "3000000000" is refused as an integer because it
// exceeds an int's 2147483647.
TEST(TypedNumbers, ReadsDecimalNumbersAndRefusesEverythingElse) {
  struct TCase {
    const char* Text;
    bool Integer;     // ReadTypedInteger
    bool Number;      // ReadTypedNumber
    double Value;
  };
  const TCase cases[] = {
      {"12", true, true, 12},        {" 12 ", true, true, 12},   {"-3", true, true, -3},
      {"+7", true, true, 7},         {"12.5", false, true, 12.5}, {"0.25", false, true, 0.25},
      {".5", false, true, 0.5},      {"5.", false, true, 5},     {"abc", false, false, 0},
      {"1.2.3", false, false, 0},    {"&", false, false, 0},     {"(", false, false, 0},
      {"", false, false, 0},         {"  ", false, false, 0},    {"-", false, false, 0},
      {".", false, false, 0},        {"nan", false, false, 0},   {"inf", false, false, 0},
      {"1e3", false, false, 0},      {"0x10", false, false, 0},  {"$10", false, false, 0},
      {"12a", false, false, 0},      {"1,5", false, false, 0},   {"3000000000", false, true, 3e9},
      {"１２", false, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const QString text = QString::fromUtf8(c.Text);
    // Starts at -99 so that a reader reporting success without writing its output fails the value
    // check.
    int i = -99;
    EXPECT_EQ(cv::ReadTypedInteger(text, i), c.Integer);
    if (c.Integer) {
      // int() truncates, but every case accepted as an integer holds a whole value, so nothing is
      // rounded here.
      EXPECT_EQ(i, int(c.Value));
    }
    double d = -99;
    EXPECT_EQ(cv::ReadTypedNumber(text, d), c.Number);
    if (c.Number) {
      EXPECT_DOUBLE_EQ(d, c.Value);
    }
  }
}

TEST(TypedNumbers, CurrencyKeepsFourDecimalsTiesToEven) {
  cv::TCurrency c;
  ASSERT_TRUE(cv::ReadTypedCurrency(QStringLiteral("12.5"), c));
  // Raw counts ten-thousandths, so 12.5 × 10000 = 125000.
  EXPECT_EQ(c.Raw, 125000);
  ASSERT_TRUE(cv::ReadTypedCurrency(QStringLiteral("0.00005"), c));
  // 0.00005 is exactly half a ten-thousandth, and ties to even round it down to 0.
  EXPECT_EQ(c.Raw, 0);
  EXPECT_FALSE(cv::ReadTypedCurrency(QStringLiteral("12,5"), c));
}

TEST(TypedNumbers, DigitsAreKeptAsTypedAndNothingElsePasses) {
  struct TCase {
    const char* Text;
    bool Digits;
  };
  // The limit is 9, so "123456789" passes and the ten-digit "1234567890" fails; blanks, signs and
  // full-width digits fail at any length.
  const TCase cases[] = {{"0", true},          {"007", true},  {"123456789", true}, {"1234567890", false},
                         {"", false},          {" 12", false}, {"12 ", false},      {"+12", false},
                         {"-1", false},        {"1.0", false}, {"&", false},        {"(", false},
                         {"1&2", false},       {"１２", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(cv::IsTypedDigits(QString::fromUtf8(c.Text), 9), c.Digits);
  }
}

TEST(StationDates, DateEditsShowYearMonthDayWhateverTheLocale) {
  QDateEdit edit;
  // The US English locale is set first so the check shows that the station's year-month-day order
  // overrides the locale's own date order.
  edit.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  cv::UseStationDateFormat(&edit);
  edit.setDate(QDate(2026, 12, 13));
  EXPECT_EQ(edit.text(), QStringLiteral("2026-12-13"));
}

}  // namespace
