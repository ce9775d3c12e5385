#pragma once
// The station's side of sending a message to seats: the text is converted to
// the wire code page once, cut into parts of at most PART_TEXT bytes and each
// part compressed by itself. A packed message can be sent to any number of
// seats; every send gets its own header (a copy of the request's header with
// a fresh MsgID), so compressing happens once per message, not per seat.
//
// Thread contract: a TPackedMessage is immutable after Pack and may be sent
// from any thread; SendPacked is safe from any thread (the engine's
// SendToClient is).

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/packet.h"

class TSocketServer;

namespace cv {

// A zlib compressor at the default level that keeps its state between
// messages: setting a deflate stream up costs far more than compressing a
// short message, so the data thread keeps one for all its sends.
// Thread contract: one thread at a time.
class TZCompressor {
 public:
  TZCompressor();
  ~TZCompressor();
  TZCompressor(const TZCompressor&) = delete;
  TZCompressor& operator=(const TZCompressor&) = delete;

  // One complete zlib stream of In (the same bytes a one-shot compress at the
  // default level gives). False when zlib fails.
  bool Compress(std::string_view In, std::string& Out);

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

class TPackedMessage {
 public:
  // Converts Utf8Text to the wire code page, cuts and compresses it. Each
  // compression is logged to log 3 with IP (the peer the message is made for,
  // or empty for a message shared by many seats); a part whose compression
  // fails is logged to log 1 and left out, the other parts still go.
  // Returns false when Text is longer than a seat accepts (nothing packed).
  bool Pack(uint16_t Command, std::string_view Utf8Text, const std::string& IP, TZCompressor& Compressor);

  bool Empty() const { return TotalLen == 0; }

  uint32_t TotalLen = 0;   // bytes of the text in the wire code page
  uint32_t PartCount = 0;
  // Compressed part i + 1; nullopt when its compression failed.
  std::vector<std::optional<std::string>> Parts;
};

// Compresses one part (the station's CompressData). Logs as TPackedMessage::Pack.
bool CompressData(uint16_t Command, std::string_view Part, const std::string& IP, std::string& Out,
                  TZCompressor& Compressor);

// The packets of one or more messages for one seat, handed to the engine in
// one call: a login's seven messages reach the system as one run of bytes
// instead of one send per part. Every message of a batch is framed as
// SendPacked describes.
// Thread contract: one thread at a time; a message added by reference must
// stay unchanged until Send.
class TSendBatch {
 public:
  // Adds the parts of Message behind Header (a copy of the request's header,
  // Command and RetCode already set): TotalLen, PartCount, PartIndex from 1,
  // DataLen and a new MsgID shared by the parts. An empty message adds nothing.
  void Add(TPacketHeader Header, const TPackedMessage& Message);
  // The same for a message the batch keeps until it is sent.
  void Add(TPacketHeader Header, TPackedMessage&& Message);
  // Queues everything added for ClientId and empties the batch. The engine's
  // result is not examined: a seat that is gone simply misses the messages.
  void Send(TSocketServer& Server, int ClientId);

 private:
  std::deque<TPacketHeader> Headers_;  // a deque: pieces point into it
  std::deque<TPackedMessage> Kept_;
  std::vector<std::string_view> Pieces_;
};

// Sends Message to ClientId by itself (a batch of one message).
void SendPacked(TSocketServer& Server, TPacketHeader Header, const TPackedMessage& Message, int ClientId);

}  // namespace cv
