#include "station/service/packed_message.h"

#include <fmt/format.h>

#include <cstring>

#include "net/socket_engine.h"
#include "protocol/gbk_codec.h"
#include "protocol/zlib_codec.h"
#include "base/guid.h"
#include "base/log.h"

namespace cv {

namespace {

// Bytes of a part the compressor's log line quotes; the rest is cut, its
// length noted.
constexpr size_t kLogPartMax = 1024;

}  // namespace

bool CompressData(uint16_t Command, std::string_view Part, const std::string& IP, std::string& Out) {
  // Building the line is skipped when no writer keeps this channel (it is
  // off by default).
  if (LogEnabled(cv::logCompressedSends))
    WriteLog(fmt::format("对方IP={}，压缩数据={}", IP, EscapeForLog(GbkToUtf8(Part), kLogPartMax)),
             cv::logCompressedSends);
  Out.clear();
  if (!ZCompress(Part, Out)) {
    WriteLog(fmt::format("{}压缩命令{}异常，错误信息{}", IP, Command, "压缩失败"), cv::logRequests);
    Out.clear();
    return false;
  }
  return true;
}

bool TPackedMessage::Pack(uint16_t Command, std::string_view Utf8Text, const std::string& IP) {
  TotalLen = 0;
  PartCount = 0;
  Parts.clear();
  const std::string wire = Utf8ToGbk(Utf8Text);
  if (wire.size() > MAX_MESSAGE) {
    WriteLog(fmt::format("{}压缩命令{}异常，错误信息消息长度{}超出上限", IP, Command, wire.size()), cv::logRequests);
    return false;
  }
  TotalLen = static_cast<uint32_t>(wire.size());
  PartCount = PartCountFor(wire.size());
  Parts.reserve(PartCount);
  std::string z;
  for (uint32_t i = 0; i < PartCount; ++i) {
    std::string_view part = std::string_view(wire).substr(size_t{i} * PART_TEXT, PART_TEXT);
    if (CompressData(Command, part, IP, z))
      Parts.push_back(std::make_shared<const std::string>(std::move(z)));
    else
      Parts.push_back(nullptr);
    z = std::string();
  }
  return true;
}

void TSendBatch::Add(TPacketHeader Header, const TPackedMessage& Message) {
  if (Message.Empty()) return;
  Header.TotalLen = Message.TotalLen;
  Header.PartCount = Message.PartCount;
  SetMsgID(Header, NewGUIDText());
  for (uint32_t i = 0; i < Message.PartCount; ++i) {
    const TSharedBytes& part = Message.Parts[i];
    if (!part) continue;
    Header.PartIndex = i + 1;
    Header.DataLen = static_cast<uint32_t>(part->size());
    const TPacketHeader& h = Headers_.emplace_back(Header);
    Pieces_.push_back(TSendPiece{std::string_view(reinterpret_cast<const char*>(&h), HEADER_SIZE), nullptr});
    if (!part->empty()) Pieces_.push_back(TSendPiece{*part, part});
  }
}

void TSendBatch::Send(TSocketServer& Server, int ClientId) {
  if (!Pieces_.empty()) Server.SendToClient(std::span<const TSendPiece>(Pieces_), ClientId);
  Pieces_.clear();
  Headers_.clear();
}

void SendPacked(TSocketServer& Server, TPacketHeader Header, const TPackedMessage& Message, int ClientId) {
  TSendBatch batch;
  batch.Add(Header, Message);
  batch.Send(Server, ClientId);
}

}  // namespace cv
