// Converts arbitrary bytes to the wire code page as the station does (a list
// it sends, a row's width on the wire) and checks the result against iconv
// alone: the lookup of known characters and its fall-back to iconv for
// everything else must give the same bytes, whole, piece by piece and counted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/gbk_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view in(reinterpret_cast<const char*>(Data), Size);
  const std::string want = cv::Utf8ToGbkByIconv(in);
  if (cv::Utf8ToGbk(in) != want) abort();
  if (cv::GbkWidth(in) != want.size()) abort();
  std::string pieces;
  cv::Utf8ToGbk(in, [&](std::string_view Piece) { pieces += Piece; });
  if (pieces != want) abort();
  return 0;
}
