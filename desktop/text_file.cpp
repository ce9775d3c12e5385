/*
 * Turns a file's raw bytes into UTF-8 lines. ReadTextFile reads the whole file, DecodeLegacyText
 * drops a byte-order mark and keeps the bytes when IsValidUtf8 accepts them, else converts them
 * from GB18030 through iconv, and SplitTextLines cuts the result at LF. ReadTextFileLines keeps
 * only the lines and whether the read worked.
 */
#include "desktop/text_file.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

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
    // With p on the lead byte, end - p must exceed more: a three-byte lead (more = 2) with only
    // two bytes left fails.
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The min check rejects overlong forms, e.g. C0 80 decodes to 0, below 0x80; values above
    // U+10FFFF and UTF-16 surrogates fail too.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += more + 1;
  }
  return true;
}

namespace {

std::string Gb18030ToUtf8(std::string_view Bytes) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  // When the converter cannot be opened, the bytes come back unchanged.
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
    // E2BIG only means buf filled; its bytes are already appended and the loop calls iconv again
    // on the rest.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An unreadable byte (or a sequence cut off at the end) stands as '?'.
      out += '?';
      ++in;
      --inleft;
      // Resets the converter's shift state after the skipped byte, so the next call starts fresh.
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
    // A CR is dropped only right before the LF or at the end, so "a\r\r\nb" gives "a\r" and "b".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // No LF left means this was the last line. A final LF instead empties Text, so "a\nb\n" gives
    // two lines and no empty third one.
    if (lf == std::string_view::npos) break;
    Text.remove_prefix(lf + 1);
  }
  return lines;
}

TTextFile ReadTextFile(const std::string& Path) {
  TTextFile out;
  const auto fail = [&](const char* Cause) {
    out.Error = "无法读取文件“" + Path + "”：" + Cause;
    return out;
  };
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno == ENOENT || errno == ENOTDIR ? "文件不存在" : errno == EACCES ? "没有读取权限" : "无法打开");
  struct stat st {};
  // Opening a folder read-only succeeds, so fstat catches it before read fails with a general
  // error.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail("这是一个文件夹");
  }
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, size_t(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return fail("读取出错");
    }
  }
  ::close(fd);
  out.Lines = SplitTextLines(DecodeLegacyText(bytes));
  return out;
}

std::vector<std::string> ReadTextFileLines(const std::string& Path, bool* Opened) {
  TTextFile f = ReadTextFile(Path);
  if (Opened != nullptr) *Opened = f.Error.empty();
  return std::move(f.Lines);
}

}  // namespace cv
