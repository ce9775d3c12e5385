#pragma once
// INI-style text held in memory as a list of lines: the payload of every
// message between the station and its seats. Sections are found by their
// header line "[" + Section + "]" compared without letter case; keys are
// compared by ASCII case folding unless CaseSensitive. The first matching key
// of a section wins for reads and writes. There is no escaping: a value is the
// trimmed text after the first '=' of its line.
//
// Thread contract: none; an instance is used by one thread at a time.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/string_list.h"

class TIniFile32 {
 public:
  explicit TIniFile32(const std::string& FileName = "", bool LoadNow = false, bool CaseSensitive = false);

  std::string FileName;
  TStringList Lines;
  bool CaseSensitive = false;

  // Default when the section or key is missing or the first matching key's value is empty.
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
  // Decimal with optional sign, or hex after "$" / "0x"; Default when unreadable or out of int range.
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  // '.' is the decimal separator whatever the locale; Default for partial,
  // non-finite or out-of-range text.
  double ReadFloat(const std::string& Section, const std::string& Ident, double Default) const;

  // Writes the line Ident + "=" + Value. CR, LF and NUL in Ident or Value are
  // written as blanks so that a value can never start a line of its own.
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  // General format, up to 15 significant digits, '.' separator (see cv::FloatToText).
  void WriteFloat(const std::string& Section, const std::string& Ident, double Value);

  void Clear() { Lines.Clear(); }
  std::string GetText() const { return Lines.GetText(); }
  void SetText(std::string_view Text) { Lines.SetText(Text); }
  // A missing file changes nothing; an unreadable existing file throws std::runtime_error.
  void LoadFromFile(const std::string& FileName);
};

// A payload text written front to back in one pass: each call appends to
// Text what the same WriteString call on a TIniFile32 adds when its section
// or key is new (a new section: an empty line and the header; a key:
// Ident=Value and its line break, CR, LF and NUL in either written as
// blanks). So a payload whose sections and keys each come once (a list: iNum,
// then the rows "0".."n-1") has the bytes of one written through TIniFile32,
// without the search of every line before each key, which makes a long list
// cost the square of its rows. That each name comes once is the caller's part.
void AppendIniSection(std::string& Text, std::string_view Section);
void AppendIniKey(std::string& Text, std::string_view Ident, std::string_view Value);

// Loads exactly Len bytes of Buffer (a NUL among them ends the text); Len <= 0 or
// a null Buffer gives an empty list.
void SetIniText(const char* Buffer, int Len, TIniFile32& Ini);

// The rows of one section of a list payload (keys "0", "1", ...), indexed
// once: Get(i) is what ReadString(Section, the decimal text of i, "") gives,
// without a scan of the lines for every row. Only the plain decimal form of
// a row number is that row's key ("01" and "+1" name no row). The values
// point into Lines, which must stay unchanged while the index is used.
class TIniRowIndex {
 public:
  TIniRowIndex(const TStringList& Lines, const std::string& Section);
  // The row's value, empty when the section has no such key (or its first
  // line has an empty value).
  std::string_view Get(int Row) const;

 private:
  std::vector<std::pair<int, std::string_view>> Rows_;  // by row; of one row, the first line first
};
