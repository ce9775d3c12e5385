#pragma once
// The zlib streams every packet's data travels in, with the inflate cap that
// keeps a hostile packet from blowing up.
//
// Thread contract: safe from any thread (each thread keeps its own inflate
// and deflate state).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

// Decompressed bytes allowed per packet. The station's parts carry at most
// PART_TEXT (30720) bytes; a seat sends its request unsplit in one packet of at
// most 32768 bytes, and its requests are a few KB. 64 KiB leaves twice the
// part size of room while keeping a hostile 32 KB packet (deflate expands up to
// ~1000x) from inflating to tens of MB.
inline constexpr size_t MAX_INFLATE = 64 * 1024;
// Deflate codes at best 258 bytes in two bits: no stream inflates more than
// this many times over.
inline constexpr size_t MAX_DEFLATE_RATIO = 1032;
// The most Len bytes of one zlib stream may inflate to, and no more than Cap:
// what a received packet's data may cost is known from its length before it
// is inflated.
constexpr size_t InflateBound(size_t Len, size_t Cap = MAX_INFLATE) {
  return Len > Cap / MAX_DEFLATE_RATIO ? Cap : Len * MAX_DEFLATE_RATIO;
}
// zlib stream at the default level. False only when zlib fails (out of memory).
bool ZCompress(std::string_view In, std::string& Out);
// Decompresses one zlib stream. len 0 gives "" and true. False for a damaged
// or truncated stream, or when the output would exceed cap bytes. Bytes after
// the stream's end are ignored.
bool ZDecompress(const uint8_t* Data, size_t Len, std::string& Out, size_t Cap = MAX_INFLATE);

}  // namespace cv
