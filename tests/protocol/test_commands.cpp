#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ini_text.h"
#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "protocol/string_list.h"
#include "protocol/answers.h"

namespace {

TEST(Commands, Codes) {
  const std::pair<uint16_t, uint16_t> codes[] = {
      {cmdHeartbeat, 10100}, {cmdDisconnected, 10101}, {cmdConnected, 10102}, {cmdLogin, 10201},
      {cmdBuyGoods, 10202},  {cmdRequestSong, 10203},  {cmdCallService, 10204}, {cmdSongs, 10301},
      {cmdNotices, 10302},   {cmdMusics, 10303},       {cmdGoods, 10304},       {cmdServices, 10305},
      {cmdCltOpts, 10306}};
  for (auto [c, v] : codes) {
    EXPECT_EQ(c, v);
    EXPECT_TRUE(cv::IsKnownCommand(c));
  }
  EXPECT_FALSE(cv::IsKnownCommand(10200));
  EXPECT_FALSE(cv::IsKnownCommand(10307));
}

TEST(Commands, LoginAnswerAppendsIpAndAdUrl) {
  TIniFile32 req;
  req.WriteString(cv::secInf, cv::keyCom, "PC01");
  EXPECT_EQ(cv::BuildLoginAnswer(req.GetText(), "192.168.0.5", ""),
            "\r\n[[Inf]]\r\nsCom=PC01\r\nsIP=192.168.0.5\r\nAdUrl=\r\n");
  const std::string urls = cv::JoinCommaText({"http://a.example/x", "http://b.example/y z"});
  TIniFile32 answer;
  answer.SetText(cv::BuildLoginAnswer(req.GetText(), "10.0.0.1", urls));
  // The seat reads the key as AdURL.
  EXPECT_EQ(cv::SplitCommaText(answer.ReadString(cv::secInf, "AdURL", "")),
            (std::vector<std::string>{"http://a.example/x", "http://b.example/y z"}));
  TIniFile32 empty;
  empty.SetText(cv::BuildLoginAnswer(req.GetText(), "10.0.0.1", ""));
  EXPECT_TRUE(cv::SplitCommaText(empty.ReadString(cv::secInf, "AdURL", "")).empty());
}

TEST(Commands, BuyAnswerLines) {
  std::vector<cv::TGoodsLine> lines = {{"6901", "可乐", "瓶", "3.5", "2", "7", "饮料", ""}};
  EXPECT_EQ(cv::BuildBuyAnswer(lines, true, ""),
            "已收到您点购的商品： 共1个\r\n"
            "  数量  品名\r\n"
            "     2  可乐\r\n"
            "\r\n"
            "请稍等，工作人员稍后就送到您位置上！\r\n");
  // Widths are code-page bytes: "2箱" is 3 bytes wide; 7 bytes are never cut.
  lines = {{"", "A", "", "", "2箱", "", "", ""}, {"", "B", "", "", "1234567", "", "", ""}};
  EXPECT_EQ(cv::BuildBuyAnswer(lines, false, "disk full"),
            "已收到您点购的商品： 共2个\r\n"
            "  数量  品名\r\n"
            "   2箱  A\r\n"
            "1234567  B\r\n"
            "\r\n"
            "购买失败，发生如下异常：disk full\r\n");
  // On the wire the heading is two blanks and 数量 (4 bytes) in a 6-byte field.
  EXPECT_EQ(cv::Utf8ToGbk("  数量  品名"), "  \xCA\xFD\xC1\xBF  \xC6\xB7\xC3\xFB");
}

TEST(Commands, SongAnswers) {
  EXPECT_EQ(cv::BuildSongAnswer("月亮代表我的心", "经典"),
            "\r\n  已收到您点播的歌曲：\r\n\r\n    歌曲：月亮代表我的心\r\n\r\n    类别：经典\r\n\r\n"
            "  将按点播先后顺序播放，请注意收听！\r\n");
  std::vector<int> open;
  for (int h = 22; h >= 8; --h) open.push_back(h);
  EXPECT_EQ(cv::BuildClosedHourAnswer(open),
            "本网吧在时段未开放点歌，开发时段如下：8点 9点 10点 11点 12点 13点 14点 15点 16点 17点 18点 19点 "
            "20点 21点 22点\r\n");
  EXPECT_EQ(cv::BuildClosedHourAnswer({}), "本网吧在时段未开放点歌\r\n");
  EXPECT_EQ(cv::BuildClosedHourAnswer({0, 23}), "本网吧在时段未开放点歌，开发时段如下：0点 23点\r\n");
}

TEST(Commands, CallAnswers) {
  EXPECT_EQ(cv::BuildCallAnswer(true, ""), "已收到，马上就有工作人员过来为您服务！");
  EXPECT_EQ(cv::BuildCallAnswer(false, "locked"), "呼叫失败，发生如下异常：locked");
}

TEST(Commands, ListPayloads) {
  EXPECT_EQ(cv::BuildListText(cv::secSongs, {}), "\r\n[[Inf]]\r\niNum=0\r\n");
  const std::vector<std::string> rows = {cv::JoinCommaText({"song, one", "PC 01", "流行"}), "plain"};
  const std::string text = cv::BuildListText(cv::secSongs, rows);
  EXPECT_EQ(text, "\r\n[[Inf]]\r\niNum=2\r\n\r\n[Songs]\r\n0=\"song, one\",\"PC 01\",流行\r\n1=plain\r\n");
  EXPECT_EQ(cv::ReadListRows(text, cv::secSongs), rows);
  EXPECT_EQ(cv::SplitCommaText(cv::ReadListRows(text, "songs")[0]),
            (std::vector<std::string>{"song, one", "PC 01", "流行"}));
  // A hostile count makes no huge list; missing rows read as empty.
  EXPECT_EQ(cv::ReadListRows("[[Inf]]\r\niNum=2147483647\r\n", cv::secSongs, 3).size(), 3u);
  EXPECT_TRUE(cv::ReadListRows("[[Inf]]\r\niNum=-5\r\n", cv::secSongs).empty());
  EXPECT_TRUE(cv::ReadListRows("", cv::secSongs).empty());
}

// The list text as it was written before it was built in one pass: iNum and
// then every row through TIniFile32, each write searching the lines before it.
std::string WrittenThroughIniFile(const std::string& Section, const std::vector<std::string>& Rows) {
  TIniFile32 ini;
  ini.WriteInteger(cv::secInf, cv::keyNum, static_cast<int>(Rows.size()));
  for (size_t i = 0; i < Rows.size(); ++i) ini.WriteString(Section, std::to_string(i), Rows[i]);
  return ini.GetText();
}

// Rows that the search of the lines might take for something else: empty
// fields, commas and quotes, '=' and brackets, what looks like a key line or a
// header, blanks at the ends, line breaks and a NUL (written as blanks),
// Chinese, bytes that are no UTF-8, and a long row.
std::vector<std::string> TrickyRows() {
  std::vector<std::string> rows = {
      "",
      ",",
      ",,",
      cv::JoinCommaText({"", "", ""}),
      cv::JoinCommaText({"song, one", "PC 01", "流行"}),
      cv::JoinCommaText({"\"quoted\" name", "a\"b", ""}),
      "=",
      "a=b=c",
      "0=a row of its own",
      "iNum=7",
      "[Musics]",
      "[[Inf]]",
      " [Goods] ",
      "[",
      "]",
      "  blanks around  ",
      "\t tab",
      "line\r\nbreak",
      "cr\ronly",
      "lf\nonly",
      std::string("nul\0inside", 10),
      cv::JoinCommaText({"月亮代表我的心", "经典老歌", "/home/cafe/歌曲/经典老歌/月亮代表我的心.mp3"}),
      "\xFF\xFE not utf-8 \xE5\xB7",
      std::string(10000, 'x') + "歌",
  };
  return rows;
}

TEST(ListText, HasTheBytesOfTheListWrittenThroughTheIniFile) {
  const std::vector<std::string> tricky = TrickyRows();
  // Row counts that pass from one to two, three and four digits.
  std::vector<std::string> many;
  for (int i = 0; i < 1001; ++i) many.push_back(tricky[static_cast<size_t>(i) % tricky.size()]);
  const struct {
    std::string Section;
    std::vector<std::string> Rows;
  } cases[] = {{cv::secMusics, {}},         {cv::secMusics, {""}},       {cv::secGoods, tricky},
               {cv::secSongs, many},        {"songs", {"a", "b"}},       {cv::secCltOpts, {"", "", "1"}},
               {cv::secNotices, {"[Notices]", "x"}}};
  for (const auto& c : cases) {
    const std::string built = cv::BuildListText(c.Section, c.Rows);
    EXPECT_EQ(built, WrittenThroughIniFile(c.Section, c.Rows)) << c.Section << ", " << c.Rows.size() << " rows";
    // And it reads back: each row as written (line breaks and NUL as blanks,
    // blanks at the ends trimmed, as every value).
    const std::vector<std::string> back = cv::ReadListRows(built, c.Section);
    ASSERT_EQ(back.size(), c.Rows.size());
    for (size_t i = 0; i < back.size(); ++i) {
      TIniFile32 one;
      one.WriteString("S", "k", c.Rows[i]);
      EXPECT_EQ(back[i], one.ReadString("S", "k", "")) << i;
    }
  }
}

// Rows of Chinese: each takes fewer bytes on the wire than in UTF-8, so the
// bound in wire bytes is not the one in UTF-8 bytes.
std::vector<std::string> ChineseRows(size_t N) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < N; ++i)
    rows.push_back(cv::JoinCommaText({"歌曲" + std::to_string(i), "流行", "/歌曲/流行/歌曲" + std::to_string(i) + ".mp3"}));
  return rows;
}

TEST(ListText, IsCutToTheRowsAReceiverAcceptsWhole) {
  const std::vector<std::string> rows = ChineseRows(120);
  const auto wireSize = [&](size_t k) {
    return cv::Utf8ToGbk(cv::BuildListText(cv::secMusics, std::vector<std::string>(rows.begin(), rows.begin() + k))).size();
  };
  const size_t all = wireSize(rows.size());
  const struct {
    size_t MaxRows, MaxBytes, Kept;
  } cases[] = {
      {SIZE_MAX, SIZE_MAX, 120},             // no bounds
      {120, all, 120},                       // both met exactly
      {100, SIZE_MAX, 100},                  // cut at the rows
      {0, SIZE_MAX, 0},                      // nothing accepted: iNum=0 and no section
      {SIZE_MAX, all - 1, 119},              // one byte short: the last row goes
      {SIZE_MAX, wireSize(50), 50},          // exactly 50 rows' text
      {SIZE_MAX, wireSize(50) + 1, 50},      // not quite 51
      {SIZE_MAX, wireSize(0), 0},            // room for the head alone
      {SIZE_MAX, 1, 0},                      // not even that: still the head of an empty list
      {60, wireSize(80), 60},                // the rows bound first
      {80, wireSize(60), 60},                // the bytes bound first
  };
  for (const auto& c : cases) {
    cv::TListTextBuilder list(cv::secMusics);
    for (const std::string& r : rows) list.Add(r);
    EXPECT_EQ(list.Count(), rows.size());
    std::string text;
    EXPECT_EQ(list.Take(text, c.MaxRows, c.MaxBytes), c.Kept) << c.MaxRows << " rows, " << c.MaxBytes << " bytes";
    EXPECT_EQ(text, cv::BuildListText(cv::secMusics, std::vector<std::string>(rows.begin(), rows.begin() + c.Kept)));
    EXPECT_EQ(list.Count(), 0u) << "empty after Take";
  }
  // A builder is used again after Take.
  cv::TListTextBuilder list(cv::secSongs);
  list.Add("a");
  std::string text;
  list.Take(text);
  list.Add("b");
  list.Take(text);
  EXPECT_EQ(text, cv::BuildListText(cv::secSongs, {"b"}));
}

TEST(Commands, GoodsLineFields) {
  cv::TGoodsLine g = cv::TGoodsLine::FromCommaText("1,\"可 乐\",瓶");
  EXPECT_EQ(g.Barcode, "1");
  EXPECT_EQ(g.Name, "可 乐");
  EXPECT_EQ(g.Unit, "瓶");
  EXPECT_EQ(g.Promotion, "");
  EXPECT_EQ(cv::TGoodsLine::FromCommaText(g.ToCommaText()).Name, "可 乐");
}

}  // namespace
