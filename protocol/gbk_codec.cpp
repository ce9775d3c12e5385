#include "protocol/gbk_codec.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace cv {
namespace {

// An iconv descriptor for one direction. iconv_t is not safe to share
// between threads, and opening one costs more than converting a request, so
// each thread keeps one per direction and resets its state before each use.
class TIconv {
 public:
  TIconv(const char* To, const char* From) : cd_(iconv_open(To, From)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert between UTF-8 and CP936");
  }
  ~TIconv() { iconv_close(cd_); }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // Converts In; a byte sequence that cannot be read or written becomes '?'.
  // FromUtf8 tells how far to skip over an unreadable input sequence.
  std::string Run(std::string_view In, bool FromUtf8) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(In.size() * 3 / 2 + 4);
    char buf[4096];
    char* inp = const_cast<char*>(In.data());
    size_t inleft = In.size();
    while (inleft > 0) {
      char* outp = buf;
      size_t outleft = sizeof buf;
      size_t r = iconv(cd_, &inp, &inleft, &outp, &outleft);
      out.append(buf, static_cast<size_t>(outp - buf));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ (unreadable or unmappable) or EINVAL (truncated at the end).
      size_t skip = FromUtf8 ? Utf8SequenceLength(inp, inleft) : 1;
      out += '?';
      inp += skip;
      inleft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  // Length of the (possibly broken) UTF-8 sequence at p, at least 1: a valid
  // character is skipped whole (it had no GBK form), a broken one byte by byte.
  static size_t Utf8SequenceLength(const char* p, size_t left) {
    auto b = static_cast<unsigned char>(p[0]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    if (n > left) return 1;
    for (size_t i = 1; i < n; ++i)
      if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return 1;
    return n;
  }

  iconv_t cd_;
};

}  // namespace

std::string Utf8ToGbk(std::string_view Utf8) {
  if (Utf8.empty()) return {};
  thread_local TIconv toGbk("CP936", "UTF-8");
  return toGbk.Run(Utf8, true);
}

std::string GbkToUtf8(std::string_view Gbk) {
  if (Gbk.empty()) return {};
  thread_local TIconv toUtf8("UTF-8", "CP936");
  return toUtf8.Run(Gbk, false);
}

size_t GbkWidth(std::string_view Utf8) { return Utf8ToGbk(Utf8).size(); }

}  // namespace cv
