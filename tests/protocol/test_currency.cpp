/*
 * Tests TCurrency, a fixed-point amount kept in Raw as ten-thousandths. It covers conversion from
 * double, parsing and printing text, and checked add and multiply. Each conversion or operation
 * returns false on bad input or overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protocol/currency.h"

namespace {

using cv::TCurrency;

TEST(Currency, FromDoubleRoundsTiesToEven) {
  struct Case {
    double v;
    int64_t raw;
  } const cases[] = {
      // 1/32 and 3/32 are exact in binary: 312.5 and 937.5 ten-thousandths.
      {0.03125, 312},     {0.09375, 938},   {-0.03125, -312},
      {12.5, 125000},     {19.99, 199900},  {-3.25, -32500},
      {0.12344, 1234},    {0.12346, 1235},
  };
  // A tie goes to the even neighbour: 312.5 stays 312 and 937.5 goes up to 938. Non-ties such as
  // 1234.4 and 1234.6 round to nearest.
  for (const auto& c : cases) {
    TCurrency r;
    ASSERT_TRUE(TCurrency::FromDouble(c.v, r)) << c.v;
    EXPECT_EQ(r.Raw, c.raw) << c.v;
  }
}

TEST(Currency, RefusesNonFiniteAndOutOfRange) {
  TCurrency r = TCurrency::FromRaw(7);
  EXPECT_FALSE(TCurrency::FromDouble(std::numeric_limits<double>::infinity(), r));
  EXPECT_FALSE(TCurrency::FromDouble(std::nan(""), r));
  EXPECT_FALSE(TCurrency::FromDouble(1e15, r));   // 1e19 ten-thousandths > int64
  EXPECT_FALSE(TCurrency::FromDouble(-1e15, r));
  // 9e14 times 10000 is 9e18, just under the int64 limit of about 9.22e18, so it fits.
  EXPECT_TRUE(TCurrency::FromDouble(9e14, r));
  EXPECT_EQ(r.Raw, 9000000000000000000);
  r = TCurrency::FromRaw(7);
  EXPECT_FALSE(TCurrency::FromText("12.5abc", r));
  EXPECT_FALSE(TCurrency::FromText("inf", r));
  EXPECT_FALSE(TCurrency::FromText("", r));
  EXPECT_EQ(r.Raw, 7);
}

TEST(Currency, TextForms) {
  TCurrency r;
  ASSERT_TRUE(TCurrency::FromText(" 23.5 ", r));
  EXPECT_EQ(r.Raw, 235000);
  EXPECT_EQ(r.ToText(), "23.5");
  EXPECT_EQ(TCurrency::FromRaw(0).ToText(), "0");
  EXPECT_EQ(TCurrency::FromRaw(-12345).ToText(), "-1.2345");
  EXPECT_EQ(TCurrency::FromRaw(1000000).ToText(), "100");
}

TEST(Currency, CheckedArithmetic) {
  TCurrency r;
  ASSERT_TRUE(cv::MulCurrency(TCurrency::FromRaw(25000), 3, r));
  EXPECT_EQ(r.Raw, 75000);
  ASSERT_TRUE(cv::AddCurrency(r, TCurrency::FromRaw(5), r));
  EXPECT_EQ(r.Raw, 75005);
  // Half the maximum plus one, doubled, is one past INT64_MAX.
  EXPECT_FALSE(cv::MulCurrency(TCurrency::FromRaw(INT64_MAX / 2 + 1), 2, r));
  EXPECT_FALSE(cv::AddCurrency(TCurrency::FromRaw(INT64_MAX), TCurrency::FromRaw(1), r));
}

}  // namespace
