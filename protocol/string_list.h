#pragma once
// A plain list of text lines standing in for the string list that the payload
// code was written against. It keeps the line rules of that list (CR LF when
// joined; CR LF, CR or LF when split; NUL ends a text) and its comma text, the
// row format of every list payload.
//
// Thread contract: none; an instance belongs to one thread at a time.

#include <string>
#include <string_view>
#include <vector>

class TStringList {
 public:
  std::vector<std::string> Items;

  int Count() const { return static_cast<int>(Items.size()); }
  void Add(std::string S);
  // Inserts before position i (0 <= i <= Count()); out of range throws std::out_of_range.
  void Insert(int i, std::string S);
  // Removes position i; out of range throws std::out_of_range.
  void Delete(int i);
  void Clear() { Items.clear(); }
  // Unchecked, like a vector.
  std::string& operator[](int i) { return Items[static_cast<size_t>(i)]; }
  const std::string& operator[](int i) const { return Items[static_cast<size_t>(i)]; }

  // Every line followed by CR LF; an empty list gives "".
  std::string GetText() const;
  // Replaces the lines: cut at CR LF, CR alone and LF alone; a NUL ends the
  // text; a final line break adds no empty line; "" gives no lines.
  void SetText(std::string_view Text);

  // Fields joined with ','; a field holding a byte 0..32, '"' or ',' is put in
  // double quotes with inner quotes doubled; exactly one empty field is "\"\"".
  std::string GetCommaText() const;
  // Replaces the lines by the fields of a comma text: split at ',' and at
  // blanks/control bytes outside quotes, quotes removed and undoubled, an
  // empty field between two commas kept, a final ',' giving a final empty
  // field. Bytes >= 0x80 (UTF-8 sequences) are never separators.
  void SetCommaText(std::string_view Text);
};

namespace cv {
// Convenience forms of the comma text for a row held in a vector.
std::string JoinCommaText(const std::vector<std::string>& Fields);
std::vector<std::string> SplitCommaText(std::string_view Text);
}  // namespace cv
