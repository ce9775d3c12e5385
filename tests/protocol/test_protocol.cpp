/*
 * Tests packet framing. A packet is a fixed-size TPacketHeader followed by zlib-compressed data;
 * the header bytes are checked at their offsets. Long text is split into parts that share one
 * message id and carry part fields that CheckPartFields validates. ZCompress must match compress2
 * byte for byte, and ZDecompress works within a size bound. TPacketCutter rebuilds packets from a
 * byte stream fed in chunks of any size. The helpers copy header bytes out of a packet and inflate
 * what follows HEADER_SIZE.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "protocol/ini_text.h"
#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "protocol/packet.h"
#include "protocol/zlib_codec.h"

namespace {

// The struct's bytes are taken as they lie in memory, so a comparison checks the full wire layout,
// unused bytes included.
std::string HeaderBytes(const TPacketHeader& h) { return std::string(reinterpret_cast<const char*>(&h), HEADER_SIZE); }

// memcpy is used because the string data need not be aligned for the struct. The packet must hold
// at least HEADER_SIZE bytes.
TPacketHeader HeaderOf(const std::string& packet) {
  TPacketHeader h;
  std::memcpy(&h, packet.data(), HEADER_SIZE);
  return h;
}

// No data after the header inflates to an empty string, as the heartbeat test relies on.
std::string DataOf(const std::string& packet) {
  std::string out;
  EXPECT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(packet.data()) + HEADER_SIZE,
                              packet.size() - HEADER_SIZE, out));
  return out;
}

// Writes v little-endian at off. b must already hold off + 4 bytes.
void PutU32(std::string& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(PacketHeader, InitOverGarbage) {
  TPacketHeader h;
  // Filling with 0xFF first shows that InitPacketHeader sets every byte: only the flag and the
  // bytes at 96 and 100 end up nonzero.
  std::memset(&h, 0xFF, sizeof h);
  InitPacketHeader(h);
  std::string expected(HEADER_SIZE, '\0');
  expected.replace(0, 4, "\x32\x54\x76\x98");
  expected[96] = 1;
  expected[100] = 1;
  EXPECT_EQ(HeaderBytes(h), expected);
}

TEST(PacketHeader, ShortStringsKeepTheirTailBytes) {
  TPacketHeader h;
  InitPacketHeader(h);
  cv::SetMsgID(h, std::string(40, 'A'));  // cut to 36
  EXPECT_EQ(cv::GetMsgID(h), std::string(36, 'A'));
  cv::SetMsgID(h, "ab");
  // Header strings are a length byte followed by characters. Writing "ab" sets the length to 2 and
  // overwrites two bytes, so the old 'A's after them remain.
  EXPECT_EQ(HeaderBytes(h).substr(112, 5), std::string("\x02" "abA", 4) + "A");
  EXPECT_EQ(cv::GetMsgID(h), "ab");
  cv::SetIP(h, "192.168.1.20");
  // The address has 12 characters, so the length byte at offset 16 is 0x0C.
  EXPECT_EQ(HeaderBytes(h).substr(16, 13), "\x0C" "192.168.1.20");
  TPacketHeader other = h;
  std::memset(other.MsgID + 3, 'Z', 10);  // bytes past the length do not count
  EXPECT_TRUE(cv::SameMsgID(h, other));
  // A length byte beyond the field reads only the field.
  h.MsgID[0] = 200;
  EXPECT_EQ(cv::GetMsgID(h).size(), 36u);
}

TEST(Packet, LoginRequestBytes) {
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, "网吧01");
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdLogin;
  std::string packet;
  // The text is converted to the code page before it is compressed, so the data carries code-page
  // bytes.
  ASSERT_TRUE(cv::BuildPacket(h, cv::Utf8ToGbk(ini.GetText()), packet));

  std::string expected(HEADER_SIZE, '\0');
  expected.replace(0, 6, "\x32\x54\x76\x98\xD9\x27");  // 10201 = 0x27D9
  // DataLen at offset 92 is the compressed size, not the text size.
  PutU32(expected, 92, static_cast<uint32_t>(packet.size() - HEADER_SIZE));
  expected[96] = 1;
  expected[100] = 1;
  EXPECT_EQ(packet.substr(0, HEADER_SIZE), expected);
  EXPECT_EQ(static_cast<uint8_t>(packet[HEADER_SIZE]), 0x78);  // zlib stream header
  EXPECT_EQ(DataOf(packet), "\r\n[[Inf]]\r\nsCom=\xCD\xF8\xB0\xC9" "01\r\n");
}

TEST(Packet, HeartbeatHasNoData) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdHeartbeat;
  std::string packet;
  ASSERT_TRUE(cv::BuildPacket(h, "", packet));
  // Empty text still yields a packet, but one made of the header alone.
  EXPECT_EQ(packet.size(), HEADER_SIZE);
  EXPECT_EQ(HeaderOf(packet).DataLen, 0u);
  EXPECT_EQ(DataOf(packet), "");
}

TEST(Packet, PurchaseCarriesGbkNames) {
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, "PC01");
  ini.WriteInteger(cv::secInf, cv::keyNum, 1);
  // A whole float is written without decimals, as "7" and "10".
  ini.WriteFloat(cv::secInf, cv::keyCheckMny, 7);
  ini.WriteFloat(cv::secInf, cv::keyCheckMnyReal, 10);
  cv::TGoodsLine g{"6901", "可乐", "瓶", "3.5", "2", "7", "饮料", ""};
  ini.WriteString(cv::secGoods, "0", g.ToCommaText());
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdBuyGoods;
  std::string packet;
  ASSERT_TRUE(cv::BuildPacket(h, cv::Utf8ToGbk(ini.GetText()), packet));
  EXPECT_EQ(HeaderOf(packet).Command, 10202);
  EXPECT_EQ(DataOf(packet),
            "\r\n[[Inf]]\r\nsCom=PC01\r\niNum=1\r\ncCheckMny=7\r\ncCheckMnyReal=10\r\n"
            "\r\n[Goods]\r\n0=6901,\xBF\xC9\xC0\xD6,\xC6\xBF,3.5,2,7,\xD2\xFB\xC1\xCF,\r\n");

  // The station's side: decompress, convert once, read.
  TIniFile32 in;
  // The receiver converts the inflated bytes to UTF-8 once, before SetText, so every read gives
  // UTF-8.
  in.SetText(cv::GbkToUtf8(DataOf(packet)));
  cv::TGoodsLine back = cv::TGoodsLine::FromCommaText(in.ReadString(cv::secGoods, "0", ""));
  EXPECT_EQ(back.Name, "可乐");
  EXPECT_EQ(back.Category, "饮料");
  // The trailing comma of the goods line gives an empty last field.
  EXPECT_EQ(back.Promotion, "");
  EXPECT_EQ(in.ReadFloat(cv::secInf, cv::keyCheckMnyReal, 0), 10.0);
}

TEST(Split, LongTextGoesInPartsUnderOneId) {
  TPacketHeader base;
  InitPacketHeader(base);
  base.Command = cmdMusics;
  const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  std::vector<std::string> packets;

  std::string text(PART_TEXT, 'x');
  ASSERT_TRUE(cv::SplitMessage(base, text, id, packets));
  ASSERT_EQ(packets.size(), 1u);
  // Text of exactly PART_TEXT bytes fits one part, whose TotalLen is the text size.
  EXPECT_EQ(HeaderOf(packets[0]).TotalLen, PART_TEXT);

  text += 'y';  // 30721 bytes
  ASSERT_TRUE(cv::SplitMessage(base, text, id, packets));
  ASSERT_EQ(packets.size(), 2u);
  // Every part repeats the command, the whole text's TotalLen, the part count and the id.
  // PartIndex counts from 1, and DataLen is that part's own compressed size.
  for (uint32_t i = 0; i < 2; ++i) {
    TPacketHeader h = HeaderOf(packets[i]);
    EXPECT_EQ(h.Command, cmdMusics);
    EXPECT_EQ(h.TotalLen, 30721u);
    EXPECT_EQ(h.PartCount, 2u);
    EXPECT_EQ(h.PartIndex, i + 1);
    EXPECT_EQ(h.DataLen, packets[i].size() - HEADER_SIZE);
    EXPECT_EQ(cv::GetMsgID(h), id);
    EXPECT_LE(packets[i].size(), MAX_PACKET);
    EXPECT_TRUE(cv::CheckPartFields(h));
  }
  EXPECT_EQ(DataOf(packets[0]), std::string(PART_TEXT, 'x'));
  EXPECT_EQ(DataOf(packets[1]), "y");  // a stream of its own, not a slice

  int calls = 0;
  // With a function for the id, empty text gives no packets and never calls it.
  ASSERT_TRUE(cv::SplitMessage(base, "", [&] { ++calls; return id; }, packets));
  EXPECT_TRUE(packets.empty());
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(cv::SplitMessage(base, "z", [&] { ++calls; return id; }, packets));
  // For a one-part message the function is called once.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(cv::GetMsgID(HeaderOf(packets[0])), id);
}

TEST(Split, IncompressibleFullPartStaysUnderTheLimit) {
  std::string text(PART_TEXT, '\0');
  uint32_t x = 12345;
  // The upper bits of this generator's state are taken because its low bits repeat in short
  // cycles. The result barely compresses, so compressed output can exceed the text size.
  for (char& c : text) c = static_cast<char>((x = x * 1103515245 + 12345) >> 23);
  TPacketHeader base;
  InitPacketHeader(base);
  std::vector<std::string> packets;
  ASSERT_TRUE(cv::SplitMessage(base, text, "id", packets));
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_LE(packets[0].size(), MAX_PACKET);
  EXPECT_EQ(DataOf(packets[0]), text);
}

TEST(Split, PartFieldChecks) {
  struct Case {
    uint32_t total, count, index;
    bool ok;
  } const cases[] = {
      {0, 1, 1, true},          {100, 1, 1, true},        {30721, 2, 2, true},
      {30721, 3, 1, false},     {100, 2, 1, false},       {100, 1, 2, false},
      {100, 0, 0, false},       {100, 1, 0, false},       {cv::MAX_MESSAGE + 1, 1, 1, false},
      {cv::MAX_MESSAGE, 547, 547, true},                  {0xFFFFFFFFu, 0xFFFFFFFFu, 1, false},
  };
  // PartCount must be the number of PART_TEXT pieces the total needs: 30721 bytes need 2, and an
  // empty total takes 1. PartIndex must lie from 1 to the count. Totals over MAX_MESSAGE are
  // refused, and the all-ones case must not wrap into a pass.
  for (const auto& c : cases) {
    TPacketHeader h;
    InitPacketHeader(h);
    h.TotalLen = c.total;
    h.PartCount = c.count;
    h.PartIndex = c.index;
    EXPECT_EQ(cv::CheckPartFields(h), c.ok) << c.total << " " << c.count << " " << c.index;
  }
}

// The thread's reused deflate state writes what a fresh one writes, text after
// text, so peers and stored packets see the same bytes.
TEST(Zlib, CompressionMatchesAFreshStreamEachTime) {
  std::string noise(70000, '\0');
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  // "hello" comes again after large inputs to show nothing of earlier texts is left in the reused
  // state.
  const std::string texts[] = {"", "hello", std::string(100000, 'a') + "[Inf]\r\nNum=3", noise, "hello"};
  for (const std::string& t : texts) {
    // compressBound is the largest output compress2 can write for this size; len is then set to
    // the size it really wrote.
    uLongf len = compressBound(static_cast<uLong>(t.size()));
    std::string fresh(len, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(fresh.data()), &len, reinterpret_cast<const Bytef*>(t.data()),
                        static_cast<uLong>(t.size()), Z_DEFAULT_COMPRESSION), Z_OK);
    fresh.resize(len);
    std::string z, back;
    ASSERT_TRUE(cv::ZCompress(t, z));
    EXPECT_EQ(z, fresh) << t.size();
    // The limit of t.size() lets each text inflate exactly to its own size.
    ASSERT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(z.data()), z.size(), back, t.size()));
    EXPECT_EQ(back, t);
  }
}

TEST(Zlib, DecompressionErrorsAndLimits) {
  std::string z, out = "stale";
  ASSERT_TRUE(cv::ZCompress("hello", z));
  // A null pointer with zero length succeeds and clears the stale output.
  EXPECT_TRUE(cv::ZDecompress(nullptr, 0, out));
  EXPECT_EQ(out, "");

  std::string trailing = z + "garbage";
  // Bytes after the end of the zlib stream are ignored.
  ASSERT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(trailing.data()), trailing.size(), out));
  EXPECT_EQ(out, "hello");

  EXPECT_FALSE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(z.data()), z.size() - 3, out));  // truncated
  std::string damaged = z;
  // A zero first byte fails the zlib header check.
  damaged[0] = 0x00;
  EXPECT_FALSE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), out));
  // A valid stream header followed by deflate data that cannot be read.
  EXPECT_FALSE(cv::ZDecompress(reinterpret_cast<const uint8_t*>("\x78\x9c\xff\xff"), 4, out));

  // A packet-sized bomb: 4 MiB of zeros compresses to a few KB.
  std::string bomb;
  ASSERT_TRUE(cv::ZCompress(std::string(4u << 20, '\0'), bomb));
  ASSERT_LT(bomb.size(), MAX_PACKET - HEADER_SIZE);
  // The default limit is below 4 MiB, so inflating fails and leaves the output empty.
  EXPECT_FALSE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size(), out));
  EXPECT_TRUE(out.empty());
  // Exactly at the cap is allowed, one byte over is not.
  std::string atCap;
  ASSERT_TRUE(cv::ZCompress(std::string(cv::MAX_INFLATE, 'a'), atCap));
  EXPECT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(atCap.data()), atCap.size(), out));
  EXPECT_EQ(out.size(), cv::MAX_INFLATE);
  // A limit one below the real size refuses the same stream.
  EXPECT_FALSE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(atCap.data()), atCap.size(), out, cv::MAX_INFLATE - 1));
}

// What a packet's data may inflate to is decided from its length before it
// is inflated: never less than the most compressible data really takes.
TEST(Zlib, WhatDataMayInflateToIsKnownFromItsLength) {
  struct TCase {
    size_t Len, Bound;
  };
  // The bound is 1032 times the length, deflate's largest ratio, capped at MAX_INFLATE. 1 byte
  // allows 1032 and 63 bytes allow 65016; from 64 bytes on the cap applies.
  for (const TCase& c : {TCase{0, 0}, TCase{1, 1032}, TCase{63, 63 * 1032}, TCase{64, cv::MAX_INFLATE},
                         TCase{32768, cv::MAX_INFLATE}})
    EXPECT_EQ(cv::InflateBound(c.Len), c.Bound) << c.Len;
  // A second argument lowers the cap: 10 bytes would allow 10320, so 5000 is returned.
  EXPECT_EQ(cv::InflateBound(10, 5000), 5000u);
  std::string z, out;
  for (size_t n : {size_t{1}, size_t{100}, size_t{5000}, size_t{40000}, cv::MAX_INFLATE}) {
    ASSERT_TRUE(cv::ZCompress(std::string(n, '\0'), z));
    // Zeros are the most compressible data, so the bound taken from the compressed size must still
    // cover n.
    EXPECT_GE(cv::InflateBound(z.size()), n) << n << " zeros in " << z.size() << " bytes";
    EXPECT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(z.data()), z.size(), out, cv::InflateBound(z.size())));
    EXPECT_EQ(out.size(), n);
  }
}

class CutterTest : public ::testing::Test {
 protected:
  // Builds a packet straight from a command and text, through the overload that fills its own
  // header.
  static std::string Make(uint16_t cmd, std::string_view text) {
    std::string p;
    EXPECT_TRUE(cv::BuildPacket(cmd, text, p));
    return p;
  }
  // Feeds the stream in chunks of `step` bytes; returns the commands and texts cut.
  static std::vector<std::string> CutAll(const std::string& stream, size_t step) {
    cv::TPacketCutter cutter;
    std::vector<std::string> got;
    for (size_t off = 0; off < stream.size(); off += step) {
      EXPECT_TRUE(cutter.Feed(stream.data() + off, std::min(step, stream.size() - off)));
      TPacketHeader h;
      std::string data, text;
      // Next is called until it stops giving Packet, because one Feed can complete several
      // packets.
      while (cutter.Next(h, data) == cv::TPacketCutter::TResult::Packet) {
        EXPECT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(data.data()), data.size(), text));
        got.push_back(std::to_string(h.Command) + ":" + text);
      }
    }
    // Once the whole stream has been fed, every byte must have been cut into a packet.
    EXPECT_EQ(cutter.Buffered(), 0u);
    return got;
  }
};

TEST_F(CutterTest, ChunkingDoesNotChangeThePackets) {
  const std::string stream = Make(cmdLogin, "a") + Make(cmdHeartbeat, "") + Make(cmdSongs, std::string(5000, 's'));
  const std::vector<std::string> expected = {"10201:a", "10100:", "10301:" + std::string(5000, 's')};
  EXPECT_EQ(CutAll(stream, stream.size()), expected);  // all in one read
  EXPECT_EQ(CutAll(stream, 1), expected);              // byte by byte
  // Odd chunk sizes put the chunk boundaries inside headers and data at different places.
  EXPECT_EQ(CutAll(stream, 151), expected);
  EXPECT_EQ(CutAll(stream, 153), expected);
}

TEST_F(CutterTest, WrongFlagIsAnErrorUntilCleared) {
  std::string p = Make(cmdLogin, "a");
  // The flag bytes are reversed.
  p.replace(0, 4, "\x98\x76\x54\x32");
  cv::TPacketCutter cutter;
  TPacketHeader h;
  std::string data;
  ASSERT_TRUE(cutter.Feed(p.data(), 100));
  EXPECT_EQ(cutter.Next(h, data), cv::TPacketCutter::TResult::NeedMore);  // not a whole header yet
  ASSERT_TRUE(cutter.Feed(p.data() + 100, p.size() - 100));
  EXPECT_EQ(cutter.Next(h, data), cv::TPacketCutter::TResult::BadFlag);
  // The bad bytes stay in place, so BadFlag repeats until Clear empties the buffer.
  EXPECT_EQ(cutter.Next(h, data), cv::TPacketCutter::TResult::BadFlag);
  cutter.Clear();
  const std::string good = Make(cmdLogin, "a");
  ASSERT_TRUE(cutter.Feed(good.data(), good.size()));
  EXPECT_EQ(cutter.Next(h, data), cv::TPacketCutter::TResult::Packet);
}

TEST_F(CutterTest, HugeDataLenWaitsAndOverflowIsRefused) {
  std::string p = Make(cmdLogin, "");
  // A DataLen near 4 GiB is not refused by itself; the cutter waits for more bytes.
  PutU32(p, 92, 0xFFFFFFF0u);
  cv::TPacketCutter cutter;
  TPacketHeader h;
  std::string data;
  ASSERT_TRUE(cutter.Feed(p.data(), p.size()));
  EXPECT_EQ(cutter.Next(h, data), cv::TPacketCutter::TResult::NeedMore);

  const std::string filler(MAX_PACKET - HEADER_SIZE, 'f');
  // The buffer takes bytes up to exactly MAX_PACKET.
  EXPECT_TRUE(cutter.Feed(filler.data(), filler.size()));  // exactly full
  EXPECT_EQ(cutter.Buffered(), MAX_PACKET);
  EXPECT_FALSE(cutter.Feed("x", 1));  // one byte over: refused, nothing taken
  EXPECT_EQ(cutter.Buffered(), MAX_PACKET);
  // The buffered bytes still start with the flag, so the refused byte neither entered the buffer
  // nor pushed anything out.
  EXPECT_EQ(cutter.Pending().substr(0, 4), "\x32\x54\x76\x98");
}

}  // namespace
