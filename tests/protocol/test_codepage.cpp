#include <gtest/gtest.h>

#include "protocol/gbk_codec.h"

namespace {

TEST(CodePage, ChineseTextRoundTripsThroughGbkBytes) {
  const std::string utf8 = "已收到 abc";
  const std::string gbk = cv::Utf8ToGbk(utf8);
  // 已 D2 D1, 收 CA D5, 到 B5 BD
  EXPECT_EQ(gbk, "\xD2\xD1\xCA\xD5\xB5\xBD abc");
  EXPECT_EQ(cv::GbkToUtf8(gbk), utf8);
  EXPECT_EQ(cv::Utf8ToGbk(""), "");
  EXPECT_EQ(cv::GbkToUtf8(""), "");
}

TEST(CodePage, WidthCountsCodePageBytes) {
  EXPECT_EQ(cv::GbkWidth(""), 0u);
  EXPECT_EQ(cv::GbkWidth("12"), 2u);
  EXPECT_EQ(cv::GbkWidth("数量"), 4u);   // 6 UTF-8 bytes
  EXPECT_EQ(cv::GbkWidth("2箱"), 3u);
  EXPECT_EQ(cv::GbkWidth("\xF0\x9F\x98\x80"), 1u);  // no GBK form: one '?'
}

TEST(CodePage, UnconvertibleInputBecomesQuestionMarks) {
  // A character without a GBK form, and broken UTF-8 (lone continuation byte,
  // truncated sequence at the end).
  EXPECT_EQ(cv::Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b");
  EXPECT_EQ(cv::Utf8ToGbk("a\x80" "b"), "a?b");
  EXPECT_EQ(cv::Utf8ToGbk("a\xE5\xB7"), "a??");
  // GBK: a lead byte followed by a byte that cannot trail, and a lone lead
  // byte at the end. The ASCII byte after the bad lead byte survives, so a
  // separator is never swallowed or forged.
  EXPECT_EQ(cv::GbkToUtf8("\x81,x"), "?,x");
  EXPECT_EQ(cv::GbkToUtf8("ab\xD2"), "ab?");
  EXPECT_EQ(cv::GbkToUtf8("\xFF" "a"), "?a");
}

TEST(CodePage, LongTextConvertsWhole) {
  std::string utf8;
  for (int i = 0; i < 5000; ++i) utf8 += "歌曲,";
  const std::string gbk = cv::Utf8ToGbk(utf8);
  EXPECT_EQ(gbk.size(), 5000u * 5);
  EXPECT_EQ(cv::GbkToUtf8(gbk), utf8);
}

}  // namespace
