// Feeds arbitrary stream bytes, in chunks the input itself chooses, to the
// packet cutter and decompresses every packet cut, as both programs' readers do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/gbk_codec.h"
#include "protocol/packet.h"
#include "protocol/zlib_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  // First byte picks the chunk size so that split reads are explored too.
  const size_t step = 1 + Data[0] * 61;
  ++Data;
  --Size;
  cv::TPacketCutter cutter;
  TPacketHeader h;
  std::string data, text;
  for (size_t off = 0; off < Size; off += step) {
    const size_t n = Size - off < step ? Size - off : step;
    if (!cutter.Feed(Data + off, n)) return 0;  // overflow: the connection closes
    for (;;) {
      auto r = cutter.Next(h, data);
      if (r == cv::TPacketCutter::TResult::BadFlag) return 0;
      if (r == cv::TPacketCutter::TResult::NeedMore) break;
      if (data.size() != h.DataLen) abort();
      if (cv::ZDecompress(reinterpret_cast<const uint8_t*>(data.data()), data.size(), text)) {
        if (text.size() > cv::MAX_INFLATE) abort();
        (void)cv::CheckPartFields(h);
        (void)cv::GetMsgID(h);
        (void)cv::GbkToUtf8(text);
      } else if (!text.empty()) {
        abort();
      }
    }
    if (cutter.Buffered() > cutter.Capacity()) abort();
  }
  return 0;
}
