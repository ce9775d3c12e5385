#pragma once
// The station's side of sending a message to seats: the text is converted to
// the wire code page once, cut into parts of at most PART_TEXT bytes and each
// part compressed by itself (with the thread's own deflate stream, reset for
// each part); a long text (a song library) is converted and compressed on a
// few threads at once. A packed message can be sent to any number of
// seats; every send gets its own header (a copy of the request's header with
// a fresh MsgID), so compressing happens once per message, not per seat.
//
// The compressed parts are shared buffers: the engine queues them by
// reference, so a message sent to a thousand seats is held once in memory.
//
// Thread contract: a TPackedMessage is immutable after Pack and may be sent
// from any thread; SendPacked is safe from any thread (the engine's
// SendToClient is).

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/socket_engine.h"
#include "protocol/packet.h"

namespace cv {

class TPackedMessage {
 public:
  // Converts Utf8Text to the wire code page, cuts and compresses it (a long
  // text on up to four threads of its own, which end before it returns:
  // Threads of them, or with 0 as many as the machine has processors). Each
  // compression is logged to log 3 with IP (the peer the message is made for,
  // or empty for a message shared by many seats); a part whose compression
  // fails is logged to log 1 and left out, the other parts still go.
  // Returns false when Text is longer than a seat accepts (nothing packed).
  bool Pack(uint16_t Command, std::string_view Utf8Text, const std::string& IP, int Threads = 0);

  bool Empty() const { return TotalLen == 0; }
  // Bytes one send of the message puts on the wire: its parts with their headers.
  uint64_t WireBytes() const;

  uint32_t TotalLen = 0;   // bytes of the text in the wire code page
  uint32_t PartCount = 0;
  // Compressed part i + 1; nullptr when its compression failed.
  std::vector<TSharedBytes> Parts;

 private:
  // Pack for a short text: converted whole, then cut.
  bool PackWhole(uint16_t Command, std::string_view Utf8Text, const std::string& IP);
};

// Compresses one part (the station's CompressData). Logs as TPackedMessage::Pack.
bool CompressData(uint16_t Command, std::string_view Part, const std::string& IP, std::string& Out);

// The packets of one or more messages for one seat, handed to the engine in
// one call: a login's seven messages reach the system as one run of bytes
// instead of one send per part. Every message of a batch is framed as
// SendPacked describes.
// Thread contract: one thread at a time. The parts go to the engine by
// reference (they are shared and immutable); the headers are copied.
class TSendBatch {
 public:
  // Adds the parts of Message behind Header (a copy of the request's header,
  // Command and RetCode already set): TotalLen, PartCount, PartIndex from 1,
  // DataLen and a new MsgID shared by the parts. An empty message adds nothing.
  void Add(TPacketHeader Header, const TPackedMessage& Message);
  // Queues everything added for ClientId and empties the batch. The engine's
  // result is not examined: a seat that is gone simply misses the messages.
  void Send(TSocketServer& Server, int ClientId);

 private:
  std::deque<TPacketHeader> Headers_;  // a deque: pieces point into it
  std::vector<TSendPiece> Pieces_;
};

// Sends Message to ClientId by itself (a batch of one message).
void SendPacked(TSocketServer& Server, TPacketHeader Header, const TPackedMessage& Message, int ClientId);

}  // namespace cv
