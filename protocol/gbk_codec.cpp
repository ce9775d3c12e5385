#include "protocol/gbk_codec.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cerrno>
#include <functional>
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
    std::string out;
    out.reserve(In.size() * 3 / 2 + 4);
    Run(In, FromUtf8, [&out](std::string_view Bytes) { out += Bytes; });
    return out;
  }

  // The same, handing the converted bytes to Out piece by piece.
  template <class TOut>
  void Run(std::string_view In, bool FromUtf8, TOut&& Out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[4096];
    char* inp = const_cast<char*>(In.data());
    size_t inleft = In.size();
    while (inleft > 0) {
      char* outp = buf;
      size_t outleft = sizeof buf;
      size_t r = iconv(cd_, &inp, &inleft, &outp, &outleft);
      Out(std::string_view(buf, static_cast<size_t>(outp - buf)));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ (unreadable or unmappable) or EINVAL (truncated at the end).
      size_t skip = FromUtf8 ? Utf8SequenceLength(inp, inleft) : 1;
      Out(std::string_view("?", 1));
      inp += skip;
      inleft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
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

TIconv& ToGbk() {
  thread_local TIconv toGbk("CP936", "UTF-8");
  return toGbk;
}

// The wire form of each character below U+10000 once it has been converted:
// (length << 16) | bytes, the first of two bytes in bits 8-15; 0 while
// unknown. A character without a GBK form is known as its '?'. Every thread
// learns the same values, so a plain relaxed store is enough.
std::atomic<uint32_t> KnownForms[0x10000];
constexpr uint32_t kUnsure = 0xFFFFFFFFu;  // not one or two bytes: left to iconv

uint32_t Learn(std::string_view Sequence, uint32_t CodePoint) {
  const std::string form = ToGbk().Run(Sequence, true);
  uint32_t e = kUnsure;
  if (form.size() == 1) e = (1u << 16) | static_cast<unsigned char>(form[0]);
  if (form.size() == 2)
    e = (2u << 16) | (static_cast<uint32_t>(static_cast<unsigned char>(form[0])) << 8) |
        static_cast<unsigned char>(form[1]);
  if (e != kUnsure) KnownForms[CodePoint].store(e, std::memory_order_relaxed);
  return e;
}

// Utf8 in the wire code page, handed to Out piece by piece: what iconv gives
// (see TIconv::Run), at a fraction of its cost. iconv converts in two steps
// per character and dominates the packing of a song library; here each
// well-formed character of two or three bytes is looked up, learnt from
// iconv the first time it is met. Everything else (broken or overlong
// sequences, surrogates, four-byte characters) goes to iconv itself, up to
// the next ASCII byte: no sequence spans one, so the result is the same as
// converting the whole text there.
template <class TOut>
void ConvertToGbk(std::string_view In, TOut&& Out) {
  char buf[4096];
  size_t used = 0;
  const auto flush = [&] {
    if (used > 0) Out(std::string_view(buf, used));
    used = 0;
  };
  const auto put = [&](uint32_t Byte) {
    if (used == sizeof buf) flush();
    buf[used++] = static_cast<char>(Byte);
  };
  const auto* p = reinterpret_cast<const unsigned char*>(In.data());
  const size_t n = In.size();
  const auto tail = [&](size_t At) { return At < n && (p[At] & 0xC0) == 0x80; };
  size_t i = 0;
  while (i < n) {
    const uint32_t b = p[i];
    if (b < 0x80) {
      put(b);
      ++i;
      continue;
    }
    uint32_t cp = 0;
    size_t len = 0;
    if ((b >> 5) == 0x6 && tail(i + 1)) {
      cp = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
      if (cp >= 0x80) len = 2;
    } else if ((b >> 4) == 0xE && tail(i + 1) && tail(i + 2)) {
      cp = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) len = 3;
    }
    uint32_t e = len > 0 ? KnownForms[cp].load(std::memory_order_relaxed) : kUnsure;
    if (e == 0) e = Learn(In.substr(i, len), cp);
    if (e == kUnsure) {
      size_t j = i + std::max<size_t>(len, 1);
      while (j < n && p[j] >= 0x80) ++j;
      flush();
      ToGbk().Run(In.substr(i, j - i), true, Out);
      i = j;
      continue;
    }
    if ((e >> 16) == 2) put((e >> 8) & 0xFF);
    put(e & 0xFF);
    i += len;
  }
  flush();
}

}  // namespace

std::string Utf8ToGbk(std::string_view Utf8) {
  std::string out;
  out.reserve(Utf8.size());
  ConvertToGbk(Utf8, [&out](std::string_view Bytes) { out += Bytes; });
  return out;
}

void Utf8ToGbk(std::string_view Utf8, const std::function<void(std::string_view)>& Out) {
  ConvertToGbk(Utf8, Out);
}

std::string Utf8ToGbkByIconv(std::string_view Utf8) {
  if (Utf8.empty()) return {};
  return ToGbk().Run(Utf8, true);
}

std::string GbkToUtf8(std::string_view Gbk) {
  if (Gbk.empty()) return {};
  thread_local TIconv toUtf8("UTF-8", "CP936");
  return toUtf8.Run(Gbk, false);
}

size_t GbkWidth(std::string_view Utf8) {
  size_t n = 0;
  ConvertToGbk(Utf8, [&n](std::string_view Bytes) { n += Bytes.size(); });
  return n;
}

}  // namespace cv
