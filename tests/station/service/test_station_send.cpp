// Packing a message: code page, parts, and the reused compressor.
#include <gtest/gtest.h>

#include <string>

#include "protocol/gbk_codec.h"
#include "station/service/packed_message.h"
#include "protocol/zlib_codec.h"

namespace {

std::string Inflate(const std::string& Z) {
  std::string out;
  EXPECT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(Z.data()), Z.size(), out, 1 << 20));
  return out;
}

TEST(Compressor, EachStreamStandsAloneAndMatchesAOneShotCompress) {
  cv::TZCompressor z;
  for (const std::string& in : {std::string(100000, 'a'), std::string("short"), std::string()}) {
    std::string out, ref;
    ASSERT_TRUE(z.Compress(in, out));
    ASSERT_TRUE(cv::ZCompress(in, ref));
    EXPECT_EQ(out, ref);
    EXPECT_EQ(Inflate(out), in);
  }
}

TEST(PackedMessage, CutsTheWireTextIntoPartsCompressedOneByOne) {
  // 20000 Chinese characters: 60000 bytes of UTF-8, 40000 of the wire code page.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "商";
  cv::TZCompressor z;
  cv::TPackedMessage m;
  ASSERT_TRUE(m.Pack(10304, text, "", z));
  EXPECT_EQ(m.TotalLen, 40000u);
  EXPECT_EQ(m.PartCount, 2u);
  ASSERT_EQ(m.Parts.size(), 2u);
  const std::string wire = cv::Utf8ToGbk(text);
  EXPECT_EQ(Inflate(*m.Parts[0]), wire.substr(0, PART_TEXT));
  EXPECT_EQ(Inflate(*m.Parts[1]), wire.substr(PART_TEXT));

  cv::TPackedMessage empty;
  ASSERT_TRUE(empty.Pack(10301, "", "", z));
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.PartCount, 0u);
}

}  // namespace
