#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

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

std::string Utf8Of(uint32_t Cp) {
  std::string s;
  if (Cp < 0x800) {
    s += static_cast<char>(0xC0 | (Cp >> 6));
  } else {
    s += static_cast<char>(0xE0 | (Cp >> 12));
    s += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (Cp & 0x3F));
  return s;
}

TEST(CodePage, EveryCharacterConvertsAsIconvConvertsIt) {
  // Every character of two and three bytes: alone, and once more in one text
  // between ASCII bytes (by then the codec knows them all).
  std::string all, want;
  for (uint32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string in = Utf8Of(cp);
    const std::string form = cv::Utf8ToGbkByIconv(in);
    ASSERT_EQ(cv::Utf8ToGbk(in), form) << std::hex << cp;
    all += in + ",";
    want += form + ",";
  }
  EXPECT_EQ(cv::Utf8ToGbk(all), want);
  EXPECT_EQ(cv::GbkWidth(all), want.size());
  std::string pieces;
  cv::Utf8ToGbk(all, [&](std::string_view Piece) { pieces += Piece; });
  EXPECT_EQ(pieces, want);
}

TEST(CodePage, BrokenSequencesBetweenKnownCharactersBecomeOneQuestionMarkPerUnreadableByte) {
  // Known characters around each broken sequence, so that the lookup of
  // known characters and the fall-back to iconv meet in one text.
  const std::string k = "歌";
  const std::string K = "\xB8\xE8";
  const struct {
    std::string In, Want;
  } cases[] = {
      {k + "\xC0\xAF" + k, K + "?" + K},                  // overlong '/': one sequence without a form
      {k + "\xE0\x80\xAF" + k, K + "?" + K},              // overlong in three bytes
      {k + "\xED\xA0\x80" + k, K + "?" + K},              // a surrogate
      {k + "\xF0\x9F\x98\x80" + k, K + "?" + K},          // four bytes, no GBK form
      {k + "\x80\x80" + k, K + "??" + K},                 // lone continuation bytes
      {k + "\xE6\xAD" + k, K + "??" + K},                 // cut short before a lead byte
      {k + "\xE6\xAD" "a" + k, K + "??a" + K},            // cut short before ASCII
      {"\xE6" + k + "\xFF" + k, "?" + K + "?" + K},         // lone lead byte, byte that is never UTF-8
      {k + "\xC3\xA9\xE2\x82\xAC" + k, K + "\xA8\xA6\x80" + K},  // é and the euro sign: both have forms
  };
  for (const auto& c : cases) EXPECT_EQ(cv::Utf8ToGbk(c.In), c.Want) << c.In;
}

TEST(CodePage, LongTextConvertsWhole) {
  std::string utf8;
  for (int i = 0; i < 5000; ++i) utf8 += "歌曲,";
  const std::string gbk = cv::Utf8ToGbk(utf8);
  EXPECT_EQ(gbk.size(), 5000u * 5);
  EXPECT_EQ(cv::GbkToUtf8(gbk), utf8);
}

}  // namespace
