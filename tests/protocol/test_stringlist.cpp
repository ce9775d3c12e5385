#include <gtest/gtest.h>

#include "protocol/string_list.h"

namespace {

using Fields = std::vector<std::string>;

TEST(StringList, TextJoinsWithCrLfAndSplitsAtEveryBreak) {
  TStringList l;
  EXPECT_EQ(l.GetText(), "");
  l.SetText("a\r\nb\rc\nd\n\re");
  // "\n\r" is an LF line end followed by a CR line end: an empty line between.
  EXPECT_EQ(l.Items, (Fields{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(l.GetText(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");

  l.SetText("x\r\n");
  EXPECT_EQ(l.Items, (Fields{"x"}));
  l.SetText("x\r\n\r\n");
  EXPECT_EQ(l.Items, (Fields{"x", ""}));
  l.SetText("");
  EXPECT_EQ(l.Count(), 0);
  l.SetText(std::string_view("ab\0cd\r\nef", 9));
  EXPECT_EQ(l.Items, (Fields{"ab"}));
}

// Every text of up to seven bytes made of 'a', CR and LF is cut as the rule
// says, however the breaks follow each other: CR LF, CR alone and LF alone
// end a line, and a final break adds no empty line.
TEST(StringList, EveryMixOfBreaksIsCutByTheRule) {
  auto reference = [](const std::string& t) {
    Fields r;
    std::string line;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '\r' && t[i] != '\n') {
        line += t[i];
        continue;
      }
      r.push_back(line);
      line.clear();
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    }
    if (!line.empty()) r.push_back(line);
    return r;
  };
  const char alphabet[] = {'a', '\r', '\n'};
  TStringList l;
  int texts = 0;
  for (int len = 0; len <= 7; ++len) {
    int combos = 1;
    for (int k = 0; k < len; ++k) combos *= 3;
    for (int c = 0; c < combos; ++c) {
      std::string t;
      for (int k = 0, v = c; k < len; ++k, v /= 3) t += alphabet[v % 3];
      l.SetText(t);
      ASSERT_EQ(l.Items, reference(t)) << ::testing::PrintToString(t);
      ++texts;
    }
  }
  EXPECT_EQ(texts, 3280);
}

TEST(StringList, InsertDeleteCheckBounds) {
  TStringList l;
  l.Add("b");
  l.Insert(0, "a");
  l.Insert(2, "c");
  EXPECT_EQ(l.Items, (Fields{"a", "b", "c"}));
  l.Delete(1);
  EXPECT_EQ(l.Items, (Fields{"a", "c"}));
  EXPECT_THROW(l.Insert(3, "x"), std::out_of_range);
  EXPECT_THROW(l.Delete(2), std::out_of_range);
  EXPECT_THROW(l.Delete(-1), std::out_of_range);
}

struct CommaCase {
  Fields fields;
  std::string text;
};

TEST(CommaText, WriteTable) {
  const CommaCase cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a"}, "a"},
      {{"a", "b", "c"}, "a,b,c"},
      {{"a", ""}, "a,"},
      {{"", "a"}, ",a"},
      {{"", ""}, ","},
      {{"two words", "x"}, "\"two words\",x"},
      {{"a,b"}, "\"a,b\""},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"tab\there"}, "\"tab\there\""},
      {{"歌曲 名", "张三"}, "\"歌曲 名\",张三"},
      {{"a=b", "[x]"}, "a=b,[x]"},
  };
  for (const auto& c : cases) EXPECT_EQ(cv::JoinCommaText(c.fields), c.text) << c.text;
}

TEST(CommaText, ReadTable) {
  const CommaCase cases[] = {
      {{}, ""},
      {{}, "   "},
      {{""}, "\"\""},
      {{"a", "b", "c"}, "a,b,c"},
      {{"a", ""}, "a,"},                     // final comma: final empty field
      {{"a"}, "a, "},                        // ... but not when blanks follow it
      {{"", "a"}, ",a"},
      {{"a", "", "b"}, "a,,b"},
      {{"a", "b"}, "a b"},                   // blanks split outside quotes
      {{"a", "b"}, "  a ,  b  "},
      {{"two words", "x"}, "\"two words\",x"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a", "b", "c"}, "\"a\"b,c"},         // text right after a closing quote starts a field
      {{"a\"b"}, "a\"b"},                    // a quote inside an unquoted field is kept
      {{"unterminated"}, "\"unterminated"},  // the rest of the text, nothing cut
      {{"歌曲", "张三,李四"}, "歌曲,\"张三,李四\""},
      {{"a"}, std::string("a\0,b", 4)},      // NUL ends the text
  };
  for (const auto& c : cases) EXPECT_EQ(cv::SplitCommaText(c.text), c.fields) << c.text;
}

TEST(CommaText, RoundTripKeepsFieldsWhole) {
  const Fields rows[] = {{"song, with comma", "seat 01", "流行 歌曲"},
                         {"", "x", ""},
                         {""},
                         {"\"", "\"\"", " "},
                         {"a\r\nb", "c"}};
  for (const auto& f : rows) {
    TStringList l;
    l.Items = f;
    TStringList back;
    back.SetCommaText(l.GetCommaText());
    EXPECT_EQ(back.Items, f) << l.GetCommaText();
  }
}

}  // namespace
