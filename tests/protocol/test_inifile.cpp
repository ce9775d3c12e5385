/*
 * Tests TIniFile32, which holds INI text as a list of lines. Writes place headers and keys in the
 * layout sent on the wire. Reads trim names and values, match sections and keys without case by
 * default, and fall back to Default on empty or missing values. Integer and float text is parsed
 * strictly and floats are printed in a fixed general format. Line breaks and NUL in values become
 * blanks. SetIniText reads an exact byte count, TIniRowIndex must agree with ReadString row by
 * row, and LoadFromFile reads a file.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "protocol/ini_text.h"
#include "protocol/text_numbers.h"

namespace {

using Lines = std::vector<std::string>;

TEST(IniFile, WritesBuildTheWireLayout) {
  TIniFile32 ini;
  // The section name is wrapped in one more pair of brackets, so "[Inf]" gives the header
  // "[[Inf]]". Each new section is preceded by an empty line, which is why the text opens with
  // CRLF.
  ini.WriteString("[Inf]", "sCom", "PC01");
  ini.WriteString("Goods", "0", "a,b");
  EXPECT_EQ(ini.Lines.Items, (Lines{"", "[[Inf]]", "sCom=PC01", "", "[Goods]", "0=a,b"}));
  // A new key of an earlier section goes right before the next header, after
  // the empty line that closes it.
  ini.WriteInteger("[Inf]", "iNum", 1);
  EXPECT_EQ(ini.Lines.Items, (Lines{"", "[[Inf]]", "sCom=PC01", "", "iNum=1", "[Goods]", "0=a,b"}));
  // Every line, the last one included, ends with CRLF.
  EXPECT_EQ(ini.GetText(), "\r\n[[Inf]]\r\nsCom=PC01\r\n\r\niNum=1\r\n[Goods]\r\n0=a,b\r\n");
  // An existing key is replaced in place, matched without case.
  ini.WriteString("[INF]", "SCOM", "PC02");
  // The replaced line takes the key spelling of this write, "SCOM".
  EXPECT_EQ(ini.Lines[2], "SCOM=PC02");
  // A key appended to the last section goes to the end.
  ini.WriteString("goods", "1", "c");
  EXPECT_EQ(ini.Lines.Items.back(), "1=c");
}

TEST(IniFile, EmptyIdentWritesOnlyAMissingHeader) {
  TIniFile32 ini;
  ini.WriteString("S", "", "x");
  EXPECT_EQ(ini.Lines.Items, (Lines{"", "[S]"}));
  // A second write finds the header and adds nothing.
  ini.WriteString("S", "", "x");
  EXPECT_EQ(ini.Lines.Count(), 2);
  // An empty key is never found on read.
  EXPECT_EQ(ini.ReadString("S", "", "dflt"), "dflt");
}

TEST(IniFile, ReadRules) {
  TIniFile32 ini;
  ini.SetText(
      "[[Inf]]\r\n"
      "  Key A  =  value one  \r\n"
      "dup=\r\n"
      "dup=second\r\n"
      "twice=first\r\n"
      "twice=second\r\n"
      "   \r\n"
      "blank=   \r\n"
      "eq=a=b\r\n"
      "[Next] \r\n"  // not found as a header (blank after ']'), yet it ends [Inf]
      "after=1\r\n"
      "[Other]\r\n"
      "x=1\r\n");
  EXPECT_EQ(ini.ReadString("[Inf]", "key a", "d"), "value one");
  EXPECT_EQ(ini.ReadString("[iNF]", "KEY A", "d"), "value one");
  EXPECT_EQ(ini.ReadString("[Inf]", "dup", "d"), "d");  // first match empty: Default
  EXPECT_EQ(ini.ReadString("[Inf]", "twice", "d"), "first");
  // A value of only blanks trims to empty and so gives Default, like "dup".
  EXPECT_EQ(ini.ReadString("[Inf]", "blank", "d"), "d");
  EXPECT_EQ(ini.ReadString("[Inf]", "eq", "d"), "a=b");
  // "after" lies past the line that ends [Inf], and "Next" is not found, so neither read reaches
  // it.
  EXPECT_EQ(ini.ReadString("[Inf]", "after", "d"), "d");
  EXPECT_EQ(ini.ReadString("Next", "after", "d"), "d");
  EXPECT_EQ(ini.ReadString("Other", "x", "d"), "1");
  EXPECT_EQ(ini.ReadString("Missing", "x", "d"), "d");
  EXPECT_EQ(ini.ReadString("[Inf]", "missing", "d"), "d");

  ini.WriteString("[Inf]", "twice", "new");
  EXPECT_EQ(ini.ReadString("[Inf]", "twice", "d"), "new");
  // Only the first match, the one reads return, is replaced; the later duplicate at index 5 keeps
  // its old value.
  EXPECT_EQ(ini.Lines[5], "twice=second");
}

TEST(IniFile, CaseSensitiveKeysButNotSections) {
  TIniFile32 ini("", false, true);
  ini.WriteString("[Inf]", "AdUrl", "x");
  // Keys match with case here while sections still match without it.
  EXPECT_EQ(ini.ReadString("[inf]", "AdUrl", "d"), "x");
  EXPECT_EQ(ini.ReadString("[Inf]", "AdURL", "d"), "d");
  TIniFile32 folded;
  folded.SetText(ini.GetText());
  // A default reader folds key case, so the same text gives "x" for "AdURL".
  EXPECT_EQ(folded.ReadString("[Inf]", "AdURL", "d"), "x");
}

TEST(IniFile, ReadIntegerTable) {
  struct Case {
    const char* value;
    int expected;
  } const cases[] = {
      {"42", 42},          {"-17", -17},         {"+5", 5},          {"0x1F", 31},
      {"0X1f", 31},        {"$1F", 31},          {"-$10", -16},      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},                {"-2147483648", -2147483647 - 1},
      {"2147483648", -9},  {"abc", -9},          {"12abc", -9},      {"1.5", -9},
      {"0x", -9},          {"$", -9},            {"- 1", -9},        {"--1", -9},
      {"", -9},            {"0x-1", -9},         {"$100000000", -9},
  };
  // Decimal text may carry a sign, and hex may be written with 0x, 0X or $. Hex is read as 32
  // bits, so $FFFFFFFF gives -1. Out-of-range, partial, empty or misplaced-sign text gives the
  // Default -9.
  for (const auto& c : cases) {
    TIniFile32 ini;
    ini.WriteString("S", "k", c.value);
    EXPECT_EQ(ini.ReadInteger("S", "k", -9), c.expected) << c.value;
  }
}

TEST(IniFile, FloatsUseADotWhateverTheLocale) {
  // A comma-decimal locale must not change the text (available or not, the
  // check holds; it only bites where the locale exists).
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The locale name is copied because the pointer setlocale returns may be overwritten by the next
  // call.
  std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  TIniFile32 ini;
  ini.WriteFloat("S", "a", 12.5);
  EXPECT_EQ(ini.ReadString("S", "a", ""), "12.5");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "a", 0), 12.5);
  // The old locale is restored so later tests run under the one they started with.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(IniFile, FloatTextIsGeneralFormatOf15Digits) {
  struct Case {
    double v;
    const char* text;
  } const cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.25e-7, "-1.25E-7"},
      {19.99, "19.99"},
      {100, "100"},
  };
  // Up to 15 significant digits are kept, with no trailing zeros. From 1e15 up and below 1e-4 the
  // text uses an exponent with a capital E and no plus sign. 2/3 rounds its last digit to 7, and
  // -0 prints as "0".
  for (const auto& c : cases) EXPECT_EQ(cv::FloatToText(c.v), c.text) << c.text;
  // Non-finite values print as "0".
  EXPECT_EQ(cv::FloatToText(std::numeric_limits<double>::infinity()), "0");
  EXPECT_EQ(cv::FloatToText(std::nan("")), "0");
}

TEST(IniFile, ReadFloatRefusesPartialAndNonFinite) {
  struct Case {
    const char* value;
    double expected;
  } const cases[] = {
      {"3.25", 3.25}, {"-1e3", -1000}, {"+2", 2}, {".5", 0.5},
      {"1,5", -1},    {"1.5x", -1},    {"inf", -1}, {"nan", -1}, {"1e999", -1},
      {"0x10", -1},   {"", -1},        {"-", -1},   {"++1", -1},
  };
  // The whole value must be a finite decimal with a dot. A comma, trailing characters, inf, nan,
  // overflow, hex or a lone sign gives the Default -1.
  for (const auto& c : cases) {
    TIniFile32 ini;
    ini.WriteString("S", "k", c.value);
    EXPECT_EQ(ini.ReadFloat("S", "k", -1), c.expected) << c.value;
  }
}

TEST(IniFile, LineBreaksInAValueCannotForgeKeys) {
  TIniFile32 ini;
  // CRLF becomes two blanks and a lone LF one blank. The value therefore stays on one line, and
  // its "sCom=" and "[Goods]" never become lines of their own.
  ini.WriteString("[Inf]", "sMemo", "help\r\nsCom=other\n[Goods]");
  ini.WriteString("[Inf]", "sCom", "PC01");
  TIniFile32 back;
  back.SetText(ini.GetText());
  EXPECT_EQ(back.ReadString("[Inf]", "sCom", ""), "PC01");
  EXPECT_EQ(back.ReadString("[Inf]", "sMemo", ""), "help  sCom=other [Goods]");
  // Equal line counts show no line was added by the value.
  EXPECT_EQ(back.Lines.Count(), ini.Lines.Count());
  // A NUL would end the whole text on the receiver: written as a blank too.
  ini.WriteString("[Inf]", "x", std::string("a\0b", 3));
  back.SetText(ini.GetText());
  EXPECT_EQ(back.ReadString("[Inf]", "sCom", ""), "PC01");
  EXPECT_EQ(back.ReadString("[Inf]", "x", ""), "a b");
}

TEST(IniFile, SetIniTextTakesExactlyLenBytes) {
  TIniFile32 ini;
  const char buf[] = "[S]\r\nk=v\r\nz=1";
  SetIniText(buf, 9, ini);  // "[S]\r\nk=v\r"
  // The lone CR at the cut still ends the line "k=v".
  EXPECT_EQ(ini.Lines.Items, (Lines{"[S]", "k=v"}));
  SetIniText(buf, 0, ini);
  EXPECT_EQ(ini.Lines.Count(), 0);
  const char withNul[] = {'[', 'S', ']', '\n', 'k', '=', 'v', '\0', '\n', 'z', '=', '1'};
  SetIniText(withNul, sizeof withNul, ini);
  // The key before the NUL reads normally.
  EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
  // Text after the NUL is not read, though it lies within the given length.
  EXPECT_EQ(ini.ReadString("S", "z", "none"), "none");
}

// The row index gives for every row what ReadString gives for its decimal key.
TEST(IniRowIndex, ReadsEveryRowAsReadStringDoes) {
  // The texts cover rows out of order, blanks around keys, leading zeros and signs, duplicates, a
  // repeated section, a header followed by a blank, a number past int range, lines without '=',
  // and empty text.
  const char* const texts[] = {
      "[Goods]\r\n0=a\r\n2=c\r\n1=b\r\n",
      "0=outside\r\n[goods]\r\n 1 = b \r\n01=x\r\n+2=y\r\n2 =\r\n2=z\r\n-3=w\r\n3\r\n4=d=e\r\n",
      "[Goods]\r\n0=a\r\n0=again\r\n[Other]\r\n1=b\r\n[Goods]\r\n2=second header\r\n",
      "[Goods]\r\n0=a\r\n[Next] \r\n1=after a header with a blank\r\n",
      "[Goods] \r\n0=not found\r\n",
      "[Goods]\r\n99999999999=big\r\n5=e\r\n1x=no\r\n\r\n   \r\n6=f\r\n",
      "",
  };
  for (const char* text : texts) {
    TIniFile32 ini;
    ini.SetText(text);
    const TIniRowIndex index(ini.Lines, "Goods");
    // For every index 0 to 7, Get must give exactly what ReadString gives for the decimal key.
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(index.Get(i), ini.ReadString("Goods", std::to_string(i), "")) << text << " row " << i;
  }
  TIniFile32 ini;
  ini.SetText("[Goods]\r\n 1 = b \r\n0=a\r\n");
  // The section is matched without case, and a missing row reads as empty.
  const TIniRowIndex index(ini.Lines, "GOODS");
  EXPECT_EQ(index.Get(0), "a");
  EXPECT_EQ(index.Get(1), "b");
  EXPECT_EQ(index.Get(2), "");
}

TEST(IniFile, LoadFromFile) {
  const std::string path = std::string(CV_BINARY_DIR) + "/tests/payload_load.ini";
  { std::ofstream(path, std::ios::binary) << "[S]\r\nk=v\r\n"; }
  // With true the file is read at once and its name kept in FileName.
  TIniFile32 ini(path, true);
  EXPECT_EQ(ini.FileName, path);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
  std::remove(path.c_str());
  // A missing file leaves both FileName and the loaded lines as they were.
  ini.LoadFromFile(path + ".missing");
  EXPECT_EQ(ini.FileName, path);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
}

}  // namespace
