#include "protocol/string_list.h"

#include <cstring>
#include <stdexcept>

namespace {

// Bytes that end an unquoted field or force quoting: NUL..blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

void TStringList::Add(std::string S) { Items.push_back(std::move(S)); }

void TStringList::Insert(int i, std::string S) {
  if (i < 0 || i > Count()) throw std::out_of_range("TStringList::Insert: index out of range");
  Items.insert(Items.begin() + i, std::move(S));
}

void TStringList::Delete(int i) {
  if (i < 0 || i >= Count()) throw std::out_of_range("TStringList::Delete: index out of range");
  Items.erase(Items.begin() + i);
}

std::string TStringList::GetText() const {
  size_t n = 0;
  for (const auto& s : Items) n += s.size() + 2;
  std::string r;
  r.reserve(n);
  for (const auto& s : Items) {
    r += s;
    r += "\r\n";
  }
  return r;
}

void TStringList::SetText(std::string_view Text) {
  Items.clear();
  if (auto nul = Text.find('\0'); nul != std::string_view::npos) Text = Text.substr(0, nul);
  const char* const end = Text.data() + Text.size();
  // The next CR and the next LF at or after From, each searched with memchr
  // and kept until the cut passes it: every byte is looked at once per kind,
  // however the text mixes its line breaks.
  auto next = [end](const char* From, char C) {
    const void* p = std::memchr(From, C, static_cast<size_t>(end - From));
    return p != nullptr ? static_cast<const char*>(p) : end;
  };
  // Counted first, so that a text of many lines costs one allocation of the list.
  size_t breaks = 0;
  for (const char* p = next(Text.data(), '\n'); p != end; p = next(p + 1, '\n')) ++breaks;
  for (const char* p = next(Text.data(), '\r'); p != end; p = next(p + 1, '\r'))
    if (p + 1 == end || p[1] != '\n') ++breaks;
  Items.reserve(breaks + 1);
  const char* cr = next(Text.data(), '\r');
  const char* lf = next(Text.data(), '\n');
  const char* p = Text.data();
  while (p < end) {
    if (cr < p) cr = next(p, '\r');
    if (lf < p) lf = next(p, '\n');
    const char* cut = cr < lf ? cr : lf;
    Items.emplace_back(p, static_cast<size_t>(cut - p));
    p = cut;
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
  }
}

std::string TStringList::GetCommaText() const { return cv::JoinCommaText(Items); }

void TStringList::SetCommaText(std::string_view Text) { Items = cv::SplitCommaText(Text); }

namespace cv {

std::string JoinCommaText(const std::vector<std::string>& Fields) {
  if (Fields.size() == 1 && Fields[0].empty()) return "\"\"";
  std::string r;
  for (size_t k = 0; k < Fields.size(); ++k) {
    const std::string& s = Fields[k];
    if (k) r += ',';
    bool quote = false;
    for (char c : s)
      if (IsBlank(c) || c == '"' || c == ',') {
        quote = true;
        break;
      }
    if (!quote) {
      r += s;
      continue;
    }
    r += '"';
    for (char c : s) {
      if (c == '"') r += '"';
      r += c;
    }
    r += '"';
  }
  return r;
}

std::vector<std::string> SplitCommaText(std::string_view Text) {
  if (auto nul = Text.find('\0'); nul != std::string_view::npos) Text = Text.substr(0, nul);
  std::vector<std::string> out;
  size_t p = 0;
  const size_t n = Text.size();
  auto skipBlanks = [&] {
    while (p < n && IsBlank(Text[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string field;
    if (Text[p] == '"') {
      // Quoted: "" inside stands for one quote. An unterminated quote takes
      // the rest of the text as the field.
      ++p;
      while (p < n) {
        if (Text[p] == '"') {
          if (p + 1 < n && Text[p + 1] == '"') {
            field += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field += Text[p++];
      }
    } else {
      size_t start = p;
      while (p < n && !IsBlank(Text[p]) && Text[p] != ',') ++p;
      field.assign(Text.substr(start, p - start));
    }
    out.push_back(std::move(field));
    skipBlanks();
    if (p < n && Text[p] == ',') {
      if (p + 1 == n) out.emplace_back();  // a final comma ends with an empty field
      ++p;
      skipBlanks();
    }
  }
  return out;
}

}  // namespace cv
