/*
 * Builds and cuts the wire packets: a header copied byte for byte, then compressed data. A sender
 * starts from InitPacketHeader and uses either BuildPacket for one packet or SplitMessage, which
 * compresses each PART_TEXT slice with ZCompress and stamps TotalLen, PartCount, PartIndex and
 * MsgID. PacketBytes sets DataLen last, from the data it is given. A TPacketCutter keeps stream
 * bytes in Buf_ with a read offset Pos_ and cuts whole packets from it. CheckPartFields vets a cut
 * packet's part fields before reassembly.
 */
#include "protocol/packet.h"

#include "protocol/zlib_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void InitPacketHeader(TPacketHeader& Header) {
  std::memset(&Header, 0, sizeof Header);
  Header.PartCount = 1;
  Header.PartIndex = 1;
  Header.DataFlag = DATA_FLAG;
}

namespace cv {
namespace {

std::string GetShort(const uint8_t* field, size_t size) {
  // The length byte is capped at size - 1, so a received field that claims more than it holds is
  // read only to its end: a MsgID length byte of 200 gives 36 characters.
  size_t n = std::min<size_t>(field[0], size - 1);
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

void SetShort(uint8_t* field, size_t size, std::string_view text) {
  // Longer text is cut to 30 (IP) or 36 (MsgID) characters, and the bytes after them are not
  // cleared.
  size_t n = std::min(text.size(), size - 1);
  field[0] = static_cast<uint8_t>(n);
  std::memcpy(field + 1, text.data(), n);
}

}  // namespace

std::string GetIP(const TPacketHeader& Header) { return GetShort(Header.IP, sizeof Header.IP); }
void SetIP(TPacketHeader& Header, std::string_view Text) { SetShort(Header.IP, sizeof Header.IP, Text); }
std::string GetMsgID(const TPacketHeader& Header) { return GetShort(Header.MsgID, sizeof Header.MsgID); }
void SetMsgID(TPacketHeader& Header, std::string_view Text) { SetShort(Header.MsgID, sizeof Header.MsgID, Text); }

bool SameMsgID(const TPacketHeader& a, const TPacketHeader& b) { return GetMsgID(a) == GetMsgID(b); }

std::string PacketBytes(TPacketHeader Header, std::string_view Data) {
  // The header is taken by value, so setting DataLen leaves the caller's header unchanged.
  Header.DataLen = static_cast<uint32_t>(Data.size());
  std::string r(HEADER_SIZE + Data.size(), '\0');
  std::memcpy(r.data(), &Header, HEADER_SIZE);
  if (!Data.empty()) std::memcpy(r.data() + HEADER_SIZE, Data.data(), Data.size());
  return r;
}

bool BuildPacket(const TPacketHeader& Header, std::string_view Text, std::string& Packet) {
  std::string z;
  if (!Text.empty() && !ZCompress(Text, z)) return false;
  Packet = PacketBytes(Header, z);
  return true;
}

bool BuildPacket(uint16_t Command, std::string_view Text, std::string& Packet) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = Command;
  return BuildPacket(h, Text, Packet);
}

// The division rounds up: 30720 bytes give 1 part, 30721 give 2, and 0 gives 0.
uint32_t PartCountFor(uint64_t Len) { return static_cast<uint32_t>((Len + PART_TEXT - 1) / PART_TEXT); }

bool SplitMessage(const TPacketHeader& Base, std::string_view Text, std::string_view MsgID,
                  std::vector<std::string>& Packets) {
  Packets.clear();
  if (Text.empty()) return true;
  // MAX_MESSAGE (32 MiB) is below 2^32, so after this check the uint32 TotalLen cast cannot
  // truncate.
  if (Text.size() > MAX_MESSAGE) return false;
  TPacketHeader h = Base;
  h.TotalLen = static_cast<uint32_t>(Text.size());
  h.PartCount = PartCountFor(Text.size());
  SetMsgID(h, MsgID);
  std::string z;
  for (uint32_t i = 1; i <= h.PartCount; ++i) {
    h.PartIndex = i;
    // i - 1 is widened before the multiplication. The last slice is whatever remains and may be
    // shorter than PART_TEXT.
    if (!ZCompress(Text.substr(size_t(i - 1) * PART_TEXT, PART_TEXT), z)) {
      Packets.clear();
      return false;
    }
    Packets.push_back(PacketBytes(h, z));
  }
  return true;
}

bool SplitMessage(const TPacketHeader& Base, std::string_view Text, const std::function<std::string()>& NewId,
                  std::vector<std::string>& Packets) {
  Packets.clear();
  if (Text.empty()) return true;
  return SplitMessage(Base, Text, NewId(), Packets);
}

bool CheckPartFields(const TPacketHeader& Header, uint32_t MaxMessage) {
  if (Header.TotalLen > MaxMessage) return false;
  if (Header.PartCount < 1 || Header.PartIndex < 1 || Header.PartIndex > Header.PartCount) return false;
  // Example: TotalLen 61441 needs 3 parts, so PartCount 4 is refused. TotalLen 0 still allows
  // PartCount 1, for a packet with empty text.
  return Header.PartCount <= std::max<uint32_t>(1, PartCountFor(Header.TotalLen));
}

bool TPacketCutter::Feed(const void* Data, size_t Len) {
  // Len is checked against Capacity_ first, so Capacity_ - Len cannot wrap. Buffered counts only
  // bytes not yet cut.
  if (Len > Capacity_ || Buffered() > Capacity_ - Len) return false;
  // Compact runs only once a read is accepted; it drops the bytes already cut before the new ones
  // are appended.
  Compact();
  Buf_.append(static_cast<const char*>(Data), Len);
  return true;
}

TPacketCutter::TResult TPacketCutter::Next(TPacketHeader& Header, std::string& Data) {
  if (Bad_) return TResult::BadFlag;
  if (Buffered() < HEADER_SIZE) return TResult::NeedMore;
  TPacketHeader h;
  std::memcpy(&h, Buf_.data() + Pos_, HEADER_SIZE);
  if (h.DataFlag != DATA_FLAG) {
    Bad_ = true;
    return TResult::BadFlag;
  }
  // In 64 bits: a DataLen near 2^32 only means waiting.
  if (static_cast<uint64_t>(Buffered()) < uint64_t{HEADER_SIZE} + h.DataLen) return TResult::NeedMore;
  Header = h;
  Data.assign(Buf_, Pos_ + HEADER_SIZE, h.DataLen);
  // Only Pos_ moves forward. The cut bytes stay in Buf_ until the next Feed compacts them, so
  // taking several packets in a row copies nothing.
  Pos_ += HEADER_SIZE + h.DataLen;
  return TResult::Packet;
}

void TPacketCutter::Compact() {
  if (Pos_ == 0) return;
  Buf_.erase(0, Pos_);
  Pos_ = 0;
}

void TPacketCutter::Clear() {
  Buf_.clear();
  Pos_ = 0;
  // Clear is the only thing that resets Bad_.
  Bad_ = false;
}

}  // namespace cv
