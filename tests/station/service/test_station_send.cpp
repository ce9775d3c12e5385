// Packing a message: code page, parts, and the reused compressor.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fmt/format.h>

#include <memory>
#include <string>

#include "protocol/gbk_codec.h"
#include "station/service/packed_message.h"
#include "protocol/zlib_codec.h"
#include "base/log.h"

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

// A text long enough to be packed on several threads: lines of Chinese and
// ASCII, long runs without an ASCII byte (where the text cannot be cut into
// pieces) and broken UTF-8. The parts must be what one thread makes of it,
// on four threads and on three (pieces that end mid-part), whatever the
// machine's processors.
TEST(PackedMessage, ALongTextIsPackedAsOneThreadPacksIt) {
  std::string text;
  for (int i = 0; text.size() < 12 * PART_TEXT; ++i) {
    text += std::to_string(i) + "=周杰的歌第" + std::to_string(i) + "首,流行,/歌曲/流行/歌" + std::to_string(i) + ".mp3\r\n";
    if (i % 997 == 0)
      for (int j = 0; j < 20000; ++j) text += "歌";
    if (i % 1499 == 0) text += "\xE6\xAD\xFF\x80";
  }
  const std::string wire = cv::Utf8ToGbk(text);
  for (int threads : {4, 3}) {
    SCOPED_TRACE(fmt::format("{} threads", threads));
    cv::TPackedMessage m;
    ASSERT_TRUE(m.Pack(10303, text, "", threads));
    EXPECT_EQ(m.TotalLen, wire.size());
    ASSERT_EQ(m.PartCount, cv::PartCountFor(wire.size()));
    ASSERT_EQ(m.Parts.size(), m.PartCount);
    for (uint32_t i = 0; i < m.PartCount; ++i) {
      ASSERT_NE(m.Parts[i], nullptr) << i;
      EXPECT_EQ(Inflate(*m.Parts[i]), wire.substr(size_t{i} * PART_TEXT, PART_TEXT)) << "part " << i;
    }
  }
}

TEST(PackedMessage, ATextLongerThanASeatAcceptsIsRefusedWithOneLogLine) {
  // Channels 0 and 1 only: the quotes of every compressed part stay off.
  auto log = std::make_shared<cv::TMemoryLogWriter>(2);
  cv::TLogWriterOverride over(log);
  // Two bytes on the wire for each character: one more than the bound.
  std::string text(cv::MAX_MESSAGE - 1, 'x');
  text += "歌";
  cv::TPackedMessage m;
  EXPECT_FALSE(m.Pack(10303, text, "10.0.0.9"));
  EXPECT_TRUE(m.Empty());
  EXPECT_TRUE(m.Parts.empty());
  const auto lines = log->Lines(cv::logRequests);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(fmt::format("10.0.0.9压缩命令10303异常，错误信息消息长度{}超出上限", cv::MAX_MESSAGE + 1)),
            std::string::npos)
      << lines[0];
}

}  // namespace
