/*
 * Keeps INI text as a TStringList of lines and answers every read or write by scanning it.
 * FindHeader finds a section's header line, and the scan then walks the key lines below it up to
 * the next section line; the first key that matches gives or takes the value. Writes pass keys and
 * values through OneLine, and numbers are converted by the cv text_numbers functions.
 * AppendIniSection and AppendIniKey build the same bytes in one pass with no search. TIniRowIndex
 * gathers one section's numeric keys once into a sorted vector, so each row is found by binary
 * search.
 */
#include "protocol/ini_text.h"

#include "protocol/text_numbers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>


namespace {

// Only a-z are folded. Non-ASCII bytes, such as those of UTF-8 text, must match exactly.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// The test runs on the trimmed line, so "  [Seats] " ends a section too. Nothing is checked
// between the brackets, so "[]" counts as a header.
bool IsSectionLine(std::string_view Line) {
  std::string_view t = cv::TrimText(Line);
  return !t.empty() && t.front() == '[' && t.back() == ']';
}

// The key is the trimmed text before the first '=', so "a=b=c" has key "a" and value "b=c". A line
// without '=' has an empty key.
std::string_view KeyOf(std::string_view Line) {
  size_t eq = Line.find('=');
  return eq == std::string_view::npos ? std::string_view() : cv::TrimText(Line.substr(0, eq));
}

std::string_view ValueOf(std::string_view Line) {
  size_t eq = Line.find('=');
  return eq == std::string_view::npos ? std::string_view() : cv::TrimText(Line.substr(eq + 1));
}

// The whole untrimmed line must equal "[Section]" apart from letter case. A header with blanks
// around it still ends a section but is never found by name. Only the first matching header is
// used, so a later section with the same name is never read or written.
int FindHeader(const TStringList& Lines, const std::string& Section) {
  const std::string header = "[" + Section + "]";
  for (int i = 0; i < Lines.Count(); ++i)
    if (SameTextAscii(Lines[i], header)) return i;
  return -1;
}

// A value or key holding a line break would become a line of its own after a
// round trip, and a NUL would end the whole text: write them as blanks.
char OneLineChar(char c) { return (c == '\r' || c == '\n' || c == '\0') ? ' ' : c; }

std::string OneLine(const std::string& S) {
  std::string r = S;
  for (char& c : r) c = OneLineChar(c);
  return r;
}

void AppendOneLine(std::string& Text, std::string_view S) {
  const size_t at = Text.size();
  Text += S;
  for (size_t i = at; i < Text.size(); ++i) Text[i] = OneLineChar(Text[i]);
}

// The row number that Key names: digits only, no leading zero but in "0"
// itself, few enough digits for an int.
bool RowNumber(std::string_view Key, int& Row) {
  // Nine digits keep n at or below 999,999,999, under the int maximum of 2,147,483,647, so the
  // loop cannot overflow. "0" passes; "00" and "07" do not.
  if (Key.empty() || Key.size() > 9 || (Key.size() > 1 && Key.front() == '0')) return false;
  int n = 0;
  for (char c : Key) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  Row = n;
  return true;
}

}  // namespace

TIniFile32::TIniFile32(const std::string& FileName, bool LoadNow, bool CaseSensitive)
    : FileName(FileName), CaseSensitive(CaseSensitive) {
  if (LoadNow) LoadFromFile(FileName);
}

std::string TIniFile32::ReadString(const std::string& Section, const std::string& Ident,
                                   const std::string& Default) const {
  int h = FindHeader(Lines, Section);
  if (h < 0) return Default;
  for (int i = h + 1; i < Lines.Count(); ++i) {
    const std::string& line = Lines[i];
    if (IsSectionLine(line)) break;
    std::string_view key = KeyOf(line);
    if (CaseSensitive ? key == Ident : SameTextAscii(key, Ident)) {
      // An empty Ident matches a line with an empty key, such as "=x" or any line without '='. The
      // scan stops there, so the result is Default rather than that line's value.
      if (Ident.empty()) break;
      std::string_view v = ValueOf(line);
      return v.empty() ? Default : std::string(v);
    }
  }
  return Default;
}

int TIniFile32::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  std::string s = ReadString(Section, Ident, "");
  // "0x1F" is rewritten to "$1F", the hex form TextToInt reads. "-0x10" is left as it is, because
  // its first character is '-'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = "$" + s.substr(2);
  int v = 0;
  return cv::TextToInt(s, v) ? v : Default;
}

double TIniFile32::ReadFloat(const std::string& Section, const std::string& Ident, double Default) const {
  double v = 0;
  return cv::TextToFloat(ReadString(Section, Ident, ""), v) ? v : Default;
}

void TIniFile32::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  const std::string line = OneLine(Ident) + "=" + OneLine(Value);
  int h = FindHeader(Lines, Section);
  // A missing section is added at the end behind an empty line, the same bytes AppendIniSection
  // gives. An empty Ident adds only the header.
  if (h < 0) {
    Lines.Add("");
    Lines.Add("[" + Section + "]");
    if (!Ident.empty()) Lines.Add(line);
    return;
  }
  if (Ident.empty()) return;
  // Keys are compared in their blanked form, because that is how WriteString stored them.
  const std::string ident = OneLine(Ident);
  int i = h + 1;
  for (; i < Lines.Count(); ++i) {
    if (IsSectionLine(Lines[i])) break;
    std::string_view key = KeyOf(Lines[i]);
    if (CaseSensitive ? key == ident : SameTextAscii(key, ident)) {
      Lines[i] = line;
      return;
    }
  }
  // i is where the scan stopped: the next header or the end. A new key goes after the section's
  // last line, including any blank line written before the next header.
  Lines.Insert(i, line);
}

void TIniFile32::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile32::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
  WriteString(Section, Ident, cv::FloatToText(Value));
}

void TIniFile32::LoadFromFile(const std::string& Name) {
  struct stat st {};
  // A missing file or an empty name leaves Lines and FileName unchanged. Only a file that exists
  // can throw. FileName is set only once the whole file has been read.
  if (Name.empty() || ::stat(Name.c_str(), &st) != 0) return;
  std::ifstream f(Name, std::ios::binary);
  if (!f) throw std::runtime_error("Cannot open file \"" + Name + "\"");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw std::runtime_error("Cannot read file \"" + Name + "\"");
  FileName = Name;
  Lines.SetText(text);
}

void AppendIniSection(std::string& Text, std::string_view Section) {
  // The leading break starts a new line after the previous key's CRLF, so each header has an empty
  // line before it, as WriteString adds. On empty Text it gives the empty first line that
  // WriteString's Add("") gives.
  Text += "\r\n[";
  Text += Section;
  Text += "]\r\n";
}

void AppendIniKey(std::string& Text, std::string_view Ident, std::string_view Value) {
  // The blanking is done in place over the appended range, so no temporary copy of the value is
  // made.
  AppendOneLine(Text, Ident);
  Text += '=';
  AppendOneLine(Text, Value);
  Text += "\r\n";
}

void SetIniText(const char* Buffer, int Len, TIniFile32& Ini) {
  // Len is signed, so a negative length clears the list rather than becoming a huge size_t.
  if (Buffer == nullptr || Len <= 0) {
    Ini.Clear();
    return;
  }
  Ini.SetText(std::string_view(Buffer, static_cast<size_t>(Len)));
}

TIniRowIndex::TIniRowIndex(const TStringList& Lines, const std::string& Section) {
  const int h = FindHeader(Lines, Section);
  if (h < 0) return;
  for (int i = h + 1; i < Lines.Count(); ++i) {
    const std::string& line = Lines[i];
    if (IsSectionLine(line)) break;
    int row;
    // Lines whose key is not a plain row number are skipped. Letter case cannot matter here,
    // because a row key is all digits.
    if (RowNumber(KeyOf(line), row)) Rows_.emplace_back(row, ValueOf(line));
  }
  // Stable, so that of two lines with one key the first stays in front. A
  // list as the station writes it is in order already: no sort at all.
  const auto byRow = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(Rows_.begin(), Rows_.end(), byRow)) std::stable_sort(Rows_.begin(), Rows_.end(), byRow);
}

std::string_view TIniRowIndex::Get(int Row) const {
  // lower_bound finds the first entry for Row. After the stable sort that is the section's first
  // line with that key, the same line ReadString would pick. An empty value gives "" in both.
  auto it = std::lower_bound(Rows_.begin(), Rows_.end(), Row, [](const auto& r, int n) { return r.first < n; });
  return it != Rows_.end() && it->first == Row ? it->second : std::string_view();
}
