#pragma once
// A seat made of a raw socket for the station service's end-to-end tests: it
// builds request packets by hand (UTF-8 text -> code page 936 -> zlib ->
// header) and reads the station's messages part by part, checking that all
// parts of one message share its MsgID and decompress by themselves.

#include <unistd.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "tests/net/net_test_util.h"
#include "protocol/gbk_codec.h"
#include "protocol/packet.h"
#include "protocol/zlib_codec.h"

namespace svctest {

struct TMessage {
  TPacketHeader Header{};  // of the first part
  std::string Text;        // joined and converted to UTF-8
  int Parts = 0;
  std::set<std::string> MsgIds;
  bool PartsConsistent = true;  // every part: same TotalLen/PartCount/MsgID, index in order

  uint16_t Command() const { return Header.Command; }
  uint16_t RetCode() const { return Header.RetCode; }
};

class TSeatSocket {
 public:
  // From: the seat's own loopback address (nettest::LoopbackAddress), or
  // empty for 127.0.0.1.
  explicit TSeatSocket(int Port, const std::string& From = "") : Fd(nettest::Connect(Port, From)) {}
  ~TSeatSocket() { Close(); }
  TSeatSocket(const TSeatSocket&) = delete;
  TSeatSocket& operator=(const TSeatSocket&) = delete;

  bool Ok() const { return Fd >= 0; }
  void Close() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
  }

  // One request packet as a seat builds it.
  bool Send(uint16_t Command, const std::string& Utf8Text) {
    std::string packet;
    if (!cv::BuildPacket(Command, cv::Utf8ToGbk(Utf8Text), packet)) return false;
    return nettest::SendAll(Fd, packet);
  }

  // The next whole message, or nullopt when none arrives within Ms.
  std::optional<TMessage> Receive(int Ms = nettest::kWaitBoundMs) {
    TMessage m;
    std::string joined;
    for (;;) {
      std::string head = nettest::RecvN(Fd, HEADER_SIZE, Ms);
      if (head.size() != HEADER_SIZE) return std::nullopt;
      TPacketHeader h;
      std::memcpy(&h, head.data(), HEADER_SIZE);
      if (h.DataFlag != DATA_FLAG) return std::nullopt;
      std::string data = nettest::RecvN(Fd, h.DataLen, Ms);
      if (data.size() != h.DataLen) return std::nullopt;
      std::string text;
      if (!cv::ZDecompress(reinterpret_cast<const uint8_t*>(data.data()), data.size(), text, PART_TEXT))
        return std::nullopt;
      if (m.Parts == 0) {
        m.Header = h;
      } else if (h.TotalLen != m.Header.TotalLen || h.PartCount != m.Header.PartCount ||
                 h.Command != m.Header.Command) {
        m.PartsConsistent = false;
      }
      if (h.PartIndex != static_cast<uint32_t>(m.Parts + 1)) m.PartsConsistent = false;
      m.MsgIds.insert(cv::GetMsgID(h));
      ++m.Parts;
      joined += text;
      if (h.PartIndex >= h.PartCount) break;
    }
    if (joined.size() != m.Header.TotalLen) m.PartsConsistent = false;
    m.Text = cv::GbkToUtf8(joined);
    return m;
  }

  // True when nothing arrives within Ms and the connection stays open.
  bool Quiet(int Ms) {
    pollfd p{Fd, POLLIN, 0};
    return poll(&p, 1, Ms) == 0;
  }

  bool PeerClosed(int Ms = nettest::kWaitBoundMs) { return nettest::PeerClosed(Fd, Ms); }

  int Fd;
};

}  // namespace svctest
