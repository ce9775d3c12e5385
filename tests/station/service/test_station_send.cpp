// Packing a message: code page, parts, and the reused compressor.
#include <gtest/gtest.h>
#include <zlib.h>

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

// The thread's deflate stream is reset, not set up, for each message: every
// stream must still stand alone and be the bytes a fresh one-shot compress at
// the default level gives, whatever went through the stream before.
TEST(Compressor, EachStreamStandsAloneAndMatchesAOneShotCompress) {
  std::string varied;
  for (int i = 0; i < 50000; ++i) varied += static_cast<char>((i * 7919) % 251);
  for (int round = 0; round < 2; ++round) {
    for (const std::string& in : {std::string(100000, 'a'), std::string("short"), std::string(), varied}) {
      std::string out;
      ASSERT_TRUE(cv::ZCompress(in, out));
      uLongf bound = compressBound(static_cast<uLong>(in.size()));
      std::string ref(bound, '\0');
      ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(ref.data()), &bound, reinterpret_cast<const Bytef*>(in.data()),
                          static_cast<uLong>(in.size()), Z_DEFAULT_COMPRESSION),
                Z_OK);
      ref.resize(bound);
      EXPECT_EQ(out, ref) << "round " << round << ", " << in.size() << " bytes";
      EXPECT_EQ(Inflate(out), in);
    }
  }
}

TEST(PackedMessage, CutsTheWireTextIntoPartsCompressedOneByOne) {
  // 20000 Chinese characters: 60000 bytes of UTF-8, 40000 of the wire code page.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "商";
  cv::TPackedMessage m;
  ASSERT_TRUE(m.Pack(10304, text, ""));
  EXPECT_EQ(m.TotalLen, 40000u);
  EXPECT_EQ(m.PartCount, 2u);
  ASSERT_EQ(m.Parts.size(), 2u);
  const std::string wire = cv::Utf8ToGbk(text);
  EXPECT_EQ(Inflate(*m.Parts[0]), wire.substr(0, PART_TEXT));
  EXPECT_EQ(Inflate(*m.Parts[1]), wire.substr(PART_TEXT));

  cv::TPackedMessage empty;
  ASSERT_TRUE(empty.Pack(10301, "", ""));
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.PartCount, 0u);
}

}  // namespace
