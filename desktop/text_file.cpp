#include "desktop/text_file.h"

#include <iconv.h>

#include <fstream>
#include <iterator>

namespace cv {

bool IsValidUtf8(std::string_view Bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto* end = p + Bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    int more = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c < 0x80) {
      ++p;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += more + 1;
  }
  return true;
}

namespace {

std::string Gb18030ToUtf8(std::string_view Bytes) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(Bytes);
  std::string out;
  out.reserve(Bytes.size() * 3 / 2 + 16);
  char* in = const_cast<char*>(Bytes.data());
  size_t inleft = Bytes.size();
  char buf[4096];
  while (inleft > 0) {
    char* o = buf;
    size_t oleft = sizeof buf;
    const size_t r = iconv(cd, &in, &inleft, &o, &oleft);
    out.append(buf, static_cast<size_t>(o - buf));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An unreadable byte (or a sequence cut off at the end) stands as '?'.
      out += '?';
      ++in;
      --inleft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string DecodeLegacyText(std::string_view Bytes) {
  if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") Bytes.remove_prefix(3);
  if (IsValidUtf8(Bytes)) return std::string(Bytes);
  return Gb18030ToUtf8(Bytes);
}

std::vector<std::string> SplitTextLines(std::string_view Text) {
  std::vector<std::string> lines;
  while (!Text.empty()) {
    const size_t lf = Text.find('\n');
    std::string_view line = Text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    Text.remove_prefix(lf + 1);
  }
  return lines;
}

std::vector<std::string> ReadTextFileLines(const std::string& Path, bool* Opened) {
  std::ifstream f(Path, std::ios::binary);
  if (Opened != nullptr) *Opened = static_cast<bool>(f);
  if (!f) return {};
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) {
    if (Opened != nullptr) *Opened = false;
    return {};
  }
  return SplitTextLines(DecodeLegacyText(bytes));
}

}  // namespace cv
