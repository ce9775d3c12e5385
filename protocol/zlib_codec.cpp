#include "protocol/zlib_codec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace cv {

namespace {

// Each thread keeps one inflate state: setting one up (and its window) costs
// more than inflating a small part, and every received part is inflated.
class TInflater {
 public:
  TInflater() { Ready_ = inflateInit(&Stream_) == Z_OK; }
  ~TInflater() {
    if (Ready_) inflateEnd(&Stream_);
  }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;
  z_stream* Fresh() { return Ready_ && inflateReset(&Stream_) == Z_OK ? &Stream_ : nullptr; }

 private:
  z_stream Stream_{};
  bool Ready_ = false;
};

// Each thread keeps deflate states too: compress2 sets up and frees some
// 256 KB of state and window for every text, however short. A reset clears
// the state's hash table, 64 KB at zlib's default memory level, which is more
// work than compressing a login answer of a hundred bytes: short texts go
// through a state with a small table (the stream is the same format).
class TDeflater {
 public:
  explicit TDeflater(int MemLevel) {
    Ready_ = deflateInit2(&Stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, MemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~TDeflater() {
    if (Ready_) deflateEnd(&Stream_);
  }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  z_stream* Fresh() { return Ready_ && deflateReset(&Stream_) == Z_OK ? &Stream_ : nullptr; }

 private:
  z_stream Stream_{};
  bool Ready_ = false;
};

}  // namespace

bool ZCompress(std::string_view In, std::string& Out) {
  constexpr size_t kShortText = 2048;
  thread_local TDeflater shortTexts(3), longTexts(8);
  z_stream* zs = (In.size() <= kShortText ? shortTexts : longTexts).Fresh();
  if (zs == nullptr || In.size() > UINT32_MAX) {
    Out.clear();
    return false;
  }
  // The bound holds the whole stream, so one deflate call with Z_FINISH ends it.
  Out.resize(deflateBound(zs, static_cast<uLong>(In.size())));
  zs->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
  zs->avail_in = static_cast<uInt>(In.size());
  zs->next_out = reinterpret_cast<Bytef*>(Out.data());
  zs->avail_out = static_cast<uInt>(std::min<size_t>(Out.size(), UINT32_MAX));
  if (deflate(zs, Z_FINISH) != Z_STREAM_END) {
    Out.clear();
    return false;
  }
  Out.resize(zs->total_out);
  return true;
}

bool ZDecompress(const uint8_t* Data, size_t Len, std::string& Out, size_t Cap) {
  Out.clear();
  if (Len == 0) return true;
  thread_local TInflater inflater;
  z_stream* zs = inflater.Fresh();
  if (zs == nullptr) return false;
  zs->next_in = const_cast<Bytef*>(Data);
  zs->avail_in = static_cast<uInt>(std::min<size_t>(Len, UINT32_MAX));
  // Inflate straight into Out, growing it as needed; room for one byte past
  // the cap tells a stream that is over it.
  const size_t limit = Cap < SIZE_MAX ? Cap + 1 : Cap;
  size_t produced = 0;
  Out.resize(std::min(limit, std::max<size_t>(Len * 4, 256)));
  bool ok = false;
  for (;;) {
    const size_t room = std::min<size_t>(Out.size() - produced, UINT32_MAX);
    zs->next_out = reinterpret_cast<Bytef*>(Out.data() + produced);
    zs->avail_out = static_cast<uInt>(room);
    // Z_FINISH: a stream that ends within the room needs no sliding window.
    const int rc = inflate(zs, Z_FINISH);
    produced += room - zs->avail_out;
    if (rc == Z_STREAM_END) {
      ok = produced <= Cap;  // bytes after the stream's end are ignored
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;  // damaged
    if (zs->avail_out != 0) break;                // truncated: no input left
    if (Out.size() >= limit) break;                // over the cap: refuse the packet
    Out.resize(std::min(limit, Out.size() * 2));
  }
  if (ok)
    Out.resize(produced);
  else
    Out.clear();
  return ok;
}

}  // namespace cv
