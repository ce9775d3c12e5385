#include "protocol/ini_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>

namespace cv {

std::string_view TrimText(std::string_view S) {
  size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// Significant digits and decimal exponent of |v| (v = 0.d1d2... * 10^exp),
// rounded to 15 digits, trailing zeros removed.
void Digits15(double v, std::string& digits, int& exp) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));  // d.ddddddddddddde[+-]xx
  size_t e = s.find('e');
  digits.clear();
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  int e10 = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), e10);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  exp = e10 + 1;
}

}  // namespace

std::string FloatToText(double Value) {
  if (!std::isfinite(Value) || Value == 0) return "0";
  std::string digits;
  int exp = 0;
  Digits15(Value, digits, exp);
  std::string r = Value < 0 ? "-" : "";
  const int n = static_cast<int>(digits.size());
  if (exp > 15 || exp < -3) {
    // Scientific: d[.ddd]E[-]x
    r += digits[0];
    if (n > 1) {
      r += '.';
      r.append(digits, 1, std::string::npos);
    }
    r += 'E';
    r += std::to_string(exp - 1);
  } else if (exp <= 0) {
    r += "0.";
    r.append(static_cast<size_t>(-exp), '0');
    r += digits;
  } else if (n <= exp) {
    r += digits;
    r.append(static_cast<size_t>(exp - n), '0');
  } else {
    r.append(digits, 0, static_cast<size_t>(exp));
    r += '.';
    r.append(digits, static_cast<size_t>(exp), std::string::npos);
  }
  return r;
}

bool TextToFloat(std::string_view Text, double& Value) {
  Text = TrimText(Text);
  if (!Text.empty() && Text[0] == '+') Text.remove_prefix(1);
  if (Text.empty() || Text[0] == '+') return false;
  // from_chars would also take "inf", "nan" and hex; none of them is a number here.
  for (char c : Text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E')) return false;
  double v = 0;
  auto res = std::from_chars(Text.data(), Text.data() + Text.size(), v, std::chars_format::general);
  if (res.ec != std::errc() || res.ptr != Text.data() + Text.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool TextToInt(std::string_view Text, int& Value) {
  Text = TrimText(Text);
  bool neg = false;
  if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) {
    neg = Text[0] == '-';
    Text.remove_prefix(1);
  }
  if (Text.empty()) return false;
  int64_t v = 0;
  if (Text[0] == '$') {
    Text.remove_prefix(1);
    uint32_t u = 0;
    if (Text.empty() || Text[0] == '-' || Text[0] == '+') return false;
    auto res = std::from_chars(Text.data(), Text.data() + Text.size(), u, 16);
    if (res.ec != std::errc() || res.ptr != Text.data() + Text.size()) return false;
    // Hex covers the 32-bit pattern, so $FFFFFFFF is -1.
    v = static_cast<int32_t>(u);
  } else {
    if (Text[0] == '-' || Text[0] == '+') return false;
    auto res = std::from_chars(Text.data(), Text.data() + Text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != Text.data() + Text.size()) return false;
  }
  if (neg) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  Value = static_cast<int>(v);
  return true;
}

}  // namespace cv

namespace {

bool IsSectionLine(std::string_view Line) {
  std::string_view t = cv::TrimText(Line);
  return !t.empty() && t.front() == '[' && t.back() == ']';
}

std::string_view KeyOf(std::string_view Line) {
  size_t eq = Line.find('=');
  return eq == std::string_view::npos ? std::string_view() : cv::TrimText(Line.substr(0, eq));
}

std::string_view ValueOf(std::string_view Line) {
  size_t eq = Line.find('=');
  return eq == std::string_view::npos ? std::string_view() : cv::TrimText(Line.substr(eq + 1));
}

int FindHeader(const TStringList& Lines, const std::string& Section) {
  const std::string header = "[" + Section + "]";
  for (int i = 0; i < Lines.Count(); ++i)
    if (cv::SameTextAscii(Lines[i], header)) return i;
  return -1;
}

// A value or key holding a line break would become a line of its own after a
// round trip, and a NUL would end the whole text: write them as blanks.
std::string OneLine(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return r;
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
    if (CaseSensitive ? key == Ident : cv::SameTextAscii(key, Ident)) {
      if (Ident.empty()) break;
      std::string_view v = ValueOf(line);
      return v.empty() ? Default : std::string(v);
    }
  }
  return Default;
}

int TIniFile32::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
  std::string s = ReadString(Section, Ident, "");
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
  if (h < 0) {
    Lines.Add("");
    Lines.Add("[" + Section + "]");
    if (!Ident.empty()) Lines.Add(line);
    return;
  }
  if (Ident.empty()) return;
  const std::string ident = OneLine(Ident);
  int i = h + 1;
  for (; i < Lines.Count(); ++i) {
    if (IsSectionLine(Lines[i])) break;
    std::string_view key = KeyOf(Lines[i]);
    if (CaseSensitive ? key == ident : cv::SameTextAscii(key, ident)) {
      Lines[i] = line;
      return;
    }
  }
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
  if (Name.empty() || ::stat(Name.c_str(), &st) != 0) return;
  std::ifstream f(Name, std::ios::binary);
  if (!f) throw std::runtime_error("Cannot open file \"" + Name + "\"");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw std::runtime_error("Cannot read file \"" + Name + "\"");
  FileName = Name;
  Lines.SetText(text);
}

void SetIniText(const char* Buffer, int Len, TIniFile32& Ini) {
  if (Buffer == nullptr || Len <= 0) {
    Ini.Clear();
    return;
  }
  Ini.SetText(std::string_view(Buffer, static_cast<size_t>(Len)));
}
