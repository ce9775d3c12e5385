#pragma once
// The packet layer between the station and its seats: a 152-byte header
// (little-endian, packed) followed by DataLen bytes holding one zlib stream of
// a part of the message text. Long texts are cut into parts of at most
// PART_TEXT bytes, each compressed by itself, all under one MsgID.
//
// Thread contract: free functions are safe from any thread; a TPacketCutter
// belongs to one reader (one connection) at a time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t DATA_FLAG = 0x98765432u;
inline constexpr size_t HEADER_SIZE = 152;
// Largest packet, header included, that either program sends or buffers.
inline constexpr size_t MAX_PACKET = 32768;
// Largest slice of message text carried by one packet of the station.
inline constexpr size_t PART_TEXT = 30720;

static_assert(std::endian::native == std::endian::little, "the header is copied as little-endian bytes");

#pragma pack(push, 1)
struct TPacketHeader {
  uint32_t DataFlag;
  uint16_t Command;
  uint16_t Port;
  uint16_t RetCode;
  uint8_t Reserved1[6];
  uint8_t IP[31];      // short string: length byte + up to 30 characters
  uint8_t Reserved2[41];
  uint32_t TotalLen;
  uint32_t DataLen;
  uint32_t PartCount;
  uint32_t PartIndex;
  uint8_t Reserved3[8];
  uint8_t MsgID[37];   // short string: length byte + up to 36 characters
  uint8_t Reserved4[3];
};
#pragma pack(pop)

static_assert(sizeof(TPacketHeader) == HEADER_SIZE);
static_assert(offsetof(TPacketHeader, Command) == 4);
static_assert(offsetof(TPacketHeader, Port) == 6);
static_assert(offsetof(TPacketHeader, RetCode) == 8);
static_assert(offsetof(TPacketHeader, IP) == 16);
static_assert(offsetof(TPacketHeader, TotalLen) == 88);
static_assert(offsetof(TPacketHeader, DataLen) == 92);
static_assert(offsetof(TPacketHeader, PartCount) == 96);
static_assert(offsetof(TPacketHeader, PartIndex) == 100);
static_assert(offsetof(TPacketHeader, MsgID) == 112);

// All bytes 0, then PartCount = PartIndex = 1 and DataFlag = DATA_FLAG.
void InitPacketHeader(TPacketHeader& Header);

namespace cv {

// Largest message text (TotalLen, in the wire code page) that the station
// sends and a seat's reassembly accepts, checked before any buffer is
// allocated. The longest list is the song library: the most songs a seat
// keeps (MaxLibrarySongs, 100,000) fit when their lines take 335 bytes on
// average, room for a path as long as the classic 260-character limit with
// its song name and category; the station cuts a longer library to what fits.
inline constexpr uint32_t MAX_MESSAGE = 32u * 1024 * 1024;

// Short-string fields: the length byte and that many characters; the bytes
// after them are left as they were. Text longer than the field holds is cut.
std::string GetIP(const TPacketHeader& Header);
void SetIP(TPacketHeader& Header, std::string_view Text);
std::string GetMsgID(const TPacketHeader& Header);
void SetMsgID(TPacketHeader& Header, std::string_view Text);
// Same MsgID as the reassembly compares: length byte and characters only.
bool SameMsgID(const TPacketHeader& a, const TPacketHeader& b);

// Header bytes followed by data bytes (Header.DataLen is set to Data.size()).
std::string PacketBytes(TPacketHeader Header, std::string_view Data);
// One packet carrying Text compressed (DataLen 0 and no data when Text is
// empty); other header fields as given. False when compression fails.
bool BuildPacket(const TPacketHeader& Header, std::string_view Text, std::string& Packet);
// The same behind a fresh header (InitPacketHeader) for Command: a request as a
// seat sends it.
bool BuildPacket(uint16_t Command, std::string_view Text, std::string& Packet);

// Cuts Text (already in the wire code page) into packets built on Base: parts
// of at most PART_TEXT bytes, TotalLen = Text size, PartCount, PartIndex 1..n,
// every part compressed by itself under MsgID. Empty Text gives no packets.
// False (Packets empty) when compression fails or Text exceeds MAX_MESSAGE.
bool SplitMessage(const TPacketHeader& Base, std::string_view Text, std::string_view MsgID,
                  std::vector<std::string>& Packets);
// Same, with the id made by NewId (called once, only when there is something to send).
bool SplitMessage(const TPacketHeader& Base, std::string_view Text, const std::function<std::string()>& NewId,
                  std::vector<std::string>& Packets);

// Number of parts a text of Len bytes is cut into (0 for 0).
uint32_t PartCountFor(uint64_t Len);

// Whether the part fields of a received packet can belong to a message that a
// reassembly may start or continue: TotalLen <= MaxMessage, 1 <= PartIndex <=
// PartCount, and PartCount no more than the parts TotalLen needs (1 when TotalLen is 0).
bool CheckPartFields(const TPacketHeader& Header, uint32_t MaxMessage = MAX_MESSAGE);

// Buffers bytes of a stream and yields whole packets.
//   Feed() appends a read; it refuses (returns false, buffers nothing of it)
//   a read that would take the buffered bytes above Capacity: the caller's
//   overflow error.
//   Next() takes the next whole packet: its header and its raw (still
//   compressed) data. BadFlag is a protocol error; the cutter stays in error
//   (Next keeps answering BadFlag) until Clear().
// Not thread-safe; one instance per connection.
class TPacketCutter {
 public:
  enum class TResult { NeedMore, Packet, BadFlag };

  explicit TPacketCutter(size_t Capacity = MAX_PACKET) : Capacity_(Capacity) {}

  bool Feed(const void* Data, size_t Len);
  TResult Next(TPacketHeader& Header, std::string& Data);
  size_t Buffered() const { return Buf_.size() - Pos_; }
  size_t Capacity() const { return Capacity_; }
  // The bytes not yet cut (for log lines).
  std::string_view Pending() const { return std::string_view(Buf_).substr(Pos_); }
  void Clear();

 private:
  void Compact();

  size_t Capacity_;
  std::string Buf_;
  size_t Pos_ = 0;
  bool Bad_ = false;
};

}  // namespace cv
