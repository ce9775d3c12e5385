// Cutting the station's byte stream into packets on the seat.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/log.h"
#include "protocol/commands.h"
#include "net/connection_manager.h"
#include "protocol/packet.h"

namespace {

class TManager : public TNetClientSocketServer {
 public:
  TManager() : TNetClientSocketServer(true, 32768) {}
  ~TManager() override { Stop(); }
};

// One connection object fed by hand; its socket is one end of a socket pair
// so that a close can be seen.
class SeatReceive : public ::testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    Peer = fds[1];
    Conn = std::make_unique<TNetClientSocketClient>(&Manager);
    Conn->Socket = fds[0];
  }
  void TearDown() override {
    if (Conn->IsOpen()) close(Conn->Socket.exchange(-1));
    close(Peer);
  }

  static std::string Packet(uint16_t Command, const std::string& Text) {
    std::string p;
    EXPECT_TRUE(cv::BuildPacket(Command, Text, p));
    return p;
  }
  bool Feed(const std::string& Bytes) {
    std::string copy = Bytes;  // the engine's buffer is writable
    return Conn->OnClientRead(copy.data(), static_cast<int>(copy.size()));
  }
  // Commands and texts queued so far (taken off the queue).
  std::vector<std::pair<uint16_t, std::string>> Taken() {
    std::vector<std::pair<uint16_t, std::string>> out;
    TDataObject* chain = Manager.Queue.PopAll();
    for (TDataObject* o = chain; o; o = o->Next) {
      auto* p = static_cast<TNetRecvData*>(o);
      out.emplace_back(p->Header.Command, std::string(p->Text()));
    }
    TObjectQueue::FreeChain(chain);
    return out;
  }

  TManager Manager;
  std::unique_ptr<TNetClientSocketClient> Conn;
  int Peer = -1;
};

TEST_F(SeatReceive, TwoPacketsInOneReadAreQueuedInOrder) {
  ASSERT_TRUE(Feed(Packet(cmdNotices, "first") + Packet(cmdGoods, "second")));
  auto got = Taken();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(cmdNotices, std::string("first")));
  EXPECT_EQ(got[1], std::make_pair(cmdGoods, std::string("second")));
  EXPECT_EQ(Conn->BufLen, 0);
}

TEST_F(SeatReceive, PacketOverThreeReadsIsQueuedOnceAfterTheThird) {
  std::mt19937 rng(3);
  std::string text(500, '\0');
  for (char& c : text) c = static_cast<char>(rng());  // incompressible: the packet is long
  const std::string p = Packet(cmdSongs, text);
  ASSERT_GT(p.size(), 400u);
  ASSERT_TRUE(Feed(p.substr(0, 100)));  // not even a whole header
  EXPECT_TRUE(Taken().empty());
  ASSERT_TRUE(Feed(p.substr(100, 100)));
  EXPECT_TRUE(Taken().empty());
  ASSERT_TRUE(Feed(p.substr(200)));
  auto got = Taken();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].second, text);
  EXPECT_TRUE(Conn->IsOpen());
}

// The packet buffer exists only while it holds the start of an unfinished
// packet: whole packets are cut from the read itself, so a connection between
// packets holds none; a packet of exactly the buffer's size still fits, one
// byte more is refused.
TEST_F(SeatReceive, TheBufferIsHeldOnlyWhileAPacketIsUnfinished) {
  ASSERT_TRUE(Feed(Packet(cmdNotices, "whole") + Packet(cmdGoods, "also whole")));
  EXPECT_EQ(Taken().size(), 2u);
  EXPECT_EQ(Conn->Buffer, nullptr);
  const std::string p = Packet(cmdSongs, "split in two");
  ASSERT_TRUE(Feed(Packet(cmdNotices, "before") + p.substr(0, 160)));
  EXPECT_EQ(Taken().size(), 1u);
  EXPECT_NE(Conn->Buffer, nullptr);
  EXPECT_EQ(Conn->BufLen, 160);
  ASSERT_TRUE(Feed(p.substr(160)));
  ASSERT_EQ(Taken().size(), 1u);
  EXPECT_EQ(Conn->Buffer, nullptr);
  EXPECT_EQ(Conn->BufLen, 0);

  // Stored (level 0) zlib data costs 11 bytes more than its input, so a
  // packet can be made of an exact size.
  auto sized = [](size_t total) {
    const std::string raw(total - HEADER_SIZE - 11, 'q');
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::string z(n, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
                        static_cast<uLong>(raw.size()), 0),
              Z_OK);
    z.resize(n);
    TPacketHeader h;
    InitPacketHeader(h);
    h.Command = cmdMusics;
    h.DataLen = static_cast<uint32_t>(z.size());
    return std::string(reinterpret_cast<const char*>(&h), HEADER_SIZE) + z;
  };
  const std::string fits = sized(32768), over = sized(32769);
  ASSERT_EQ(fits.size(), 32768u);
  ASSERT_EQ(over.size(), 32769u);
  for (size_t at = 0; at < fits.size(); at += 4096) ASSERT_TRUE(Feed(fits.substr(at, 4096)));
  ASSERT_EQ(Taken().size(), 1u);
  EXPECT_EQ(Conn->Buffer, nullptr);
  EXPECT_FALSE(Feed(over.substr(0, 4096)));
  EXPECT_FALSE(Conn->IsOpen());
  EXPECT_TRUE(Taken().empty());
}

// A packet that can fit only waits for its bytes; one whose header declares
// more than the buffer can ever hold (a DataLen near 2^32 included, which must
// not wrap) ends the connection at once instead of after 32 KB of filler.
TEST_F(SeatReceive, APacketThatFitsWaitsForItsBytes) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.DataLen = static_cast<uint32_t>(Conn->BufSize) - HEADER_SIZE;
  ASSERT_TRUE(Feed(std::string(reinterpret_cast<const char*>(&h), HEADER_SIZE) + std::string(100, 'z')));
  EXPECT_TRUE(Conn->IsOpen());
  EXPECT_TRUE(Taken().empty());
}

TEST_F(SeatReceive, AnUnfittableDataLenOverflowsAtOnce) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.DataLen = 0xFFFFFFF0u;
  EXPECT_FALSE(Feed(std::string(reinterpret_cast<const char*>(&h), HEADER_SIZE)));
  EXPECT_FALSE(Conn->IsOpen());
  EXPECT_EQ(Conn->BufLen, Conn->BufSize) << "counts as full until the object is reset";
  EXPECT_TRUE(Taken().empty());
}

// The station's parts come back to back; a read may end one packet and
// begin the next even when the first nearly fills the buffer.
TEST_F(SeatReceive, BackToBackLargePacketsAcrossReadsAllArrive) {
  std::mt19937 rng(7);
  std::string text1(30720, '\0'), text2(30720, '\0');
  for (char& c : text1) c = static_cast<char>(rng());
  for (char& c : text2) c = static_cast<char>(rng());
  const std::string stream = Packet(cmdMusics, text1) + Packet(cmdMusics, text2);
  ASSERT_GT(Packet(cmdMusics, text1).size(), 32768u - 4096u);
  for (size_t at = 0; at < stream.size(); at += 4096) ASSERT_TRUE(Feed(stream.substr(at, 4096)));
  auto got = Taken();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].second, text1);
  EXPECT_EQ(got[1].second, text2);
  EXPECT_TRUE(Conn->IsOpen());
}

TEST_F(SeatReceive, WrongDataFlagClosesAndQueuesNothing) {
  std::string p = Packet(cmdNotices, "x");
  p[0] ^= 0x55;
  EXPECT_FALSE(Feed(Packet(cmdGoods, "ok") + p));
  EXPECT_FALSE(Conn->IsOpen());
  auto got = Taken();
  ASSERT_EQ(got.size(), 1u) << "the good packet before it still counts";
  EXPECT_EQ(got[0].first, cmdGoods);
}

TEST_F(SeatReceive, DamagedCompressedDataCloses) {
  std::string p = Packet(cmdNotices, std::string(200, 'n'));
  p[HEADER_SIZE + 3] ^= 0x7F;
  p.back() ^= 0x7F;  // the checksum too
  EXPECT_FALSE(Feed(p));
  EXPECT_FALSE(Conn->IsOpen());
  EXPECT_TRUE(Taken().empty());
}

// The notices of a connection's set-up and end are queued by the seat
// itself: the same commands off the wire are dropped with a line, and the
// connection goes on with the packets around them.
TEST_F(SeatReceive, NoticeCommandsOffTheWireAreDropped) {
  auto log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride logGuard(log);
  Conn->IP = "10.1.2.3";
  ASSERT_TRUE(Feed(Packet(cmdNotices, "before") + Packet(cmdDisconnected, "") + Packet(cmdConnected, "x") +
                   Packet(cmdGoods, "after")));
  const auto got = Taken();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::make_pair(cmdNotices, std::string("before")));
  EXPECT_EQ(got[1], std::make_pair(cmdGoods, std::string("after")));
  EXPECT_TRUE(Conn->IsOpen());
  EXPECT_EQ(log->Count(cv::logEngine, {"10.1.2.3发来只在程序内部使用的命令10101，已丢弃"}), 1u);
  EXPECT_EQ(log->Count(cv::logEngine, {"10.1.2.3发来只在程序内部使用的命令10102，已丢弃"}), 1u);
}

TEST_F(SeatReceive, DisconnectQueuesNoticeWithPeerAndPort) {
  Conn->IP = "10.1.2.3";
  Conn->RemotePort = 7788;
  Conn->Id = 1001;
  Conn->OnClientDisconnect();
  TDataObject* chain = Manager.Queue.PopAll();
  ASSERT_NE(chain, nullptr);
  auto* n = static_cast<TNetRecvData*>(chain);
  EXPECT_EQ(n->Header.Command, cmdDisconnected);
  EXPECT_EQ(cv::GetIP(n->Header), "10.1.2.3");
  EXPECT_EQ(n->Header.Port, 7788);
  EXPECT_EQ(n->ClientId, 1001);
  EXPECT_EQ(n->DataLen(), 0);
  TObjectQueue::FreeChain(chain);
}

}  // namespace
