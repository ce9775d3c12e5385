#include "station/service/packed_message.h"

#include <fmt/format.h>

#include <zlib.h>

#include <cstring>

#include "net/socket_engine.h"
#include "protocol/gbk_codec.h"
#include "base/guid.h"
#include "base/log.h"

namespace cv {

namespace {

// Bytes of a part the compressor's log line quotes; the rest is cut, its
// length noted.
constexpr size_t kLogPartMax = 1024;

}  // namespace

struct TZCompressor::TState {
  z_stream Stream{};
  bool Ready = false;
};

TZCompressor::TZCompressor() : State_(std::make_unique<TState>()) {
  State_->Ready = deflateInit(&State_->Stream, Z_DEFAULT_COMPRESSION) == Z_OK;
}

TZCompressor::~TZCompressor() {
  if (State_->Ready) deflateEnd(&State_->Stream);
}

bool TZCompressor::Compress(std::string_view In, std::string& Out) {
  Out.clear();
  if (!State_->Ready || deflateReset(&State_->Stream) != Z_OK) return false;
  z_stream& zs = State_->Stream;
  Out.resize(deflateBound(&zs, static_cast<uLong>(In.size())));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
  zs.avail_in = static_cast<uInt>(In.size());
  zs.next_out = reinterpret_cast<Bytef*>(Out.data());
  zs.avail_out = static_cast<uInt>(Out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) {
    Out.clear();
    return false;
  }
  Out.resize(Out.size() - zs.avail_out);
  return true;
}

bool CompressData(uint16_t Command, std::string_view Part, const std::string& IP, std::string& Out,
                  TZCompressor& Compressor) {
  // Building the line is skipped when no writer keeps this channel (it is
  // off by default).
  if (LogEnabled(cv::logCompressedSends))
    WriteLog(fmt::format("对方IP={}，压缩数据={}", IP, EscapeForLog(GbkToUtf8(Part), kLogPartMax)),
             cv::logCompressedSends);
  Out.clear();
  if (!Compressor.Compress(Part, Out)) {
    WriteLog(fmt::format("{}压缩命令{}异常，错误信息{}", IP, Command, "压缩失败"), cv::logRequests);
    Out.clear();
    return false;
  }
  return true;
}

bool TPackedMessage::Pack(uint16_t Command, std::string_view Utf8Text, const std::string& IP,
                          TZCompressor& Compressor) {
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
    if (CompressData(Command, part, IP, z, Compressor))
      Parts.emplace_back(std::move(z));
    else
      Parts.emplace_back(std::nullopt);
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
    const std::optional<std::string>& part = Message.Parts[i];
    if (!part) continue;
    Header.PartIndex = i + 1;
    Header.DataLen = static_cast<uint32_t>(part->size());
    const TPacketHeader& h = Headers_.emplace_back(Header);
    Pieces_.emplace_back(reinterpret_cast<const char*>(&h), HEADER_SIZE);
    if (!part->empty()) Pieces_.emplace_back(*part);
  }
}

void TSendBatch::Add(TPacketHeader Header, TPackedMessage&& Message) {
  Add(Header, Kept_.emplace_back(std::move(Message)));
}

void TSendBatch::Send(TSocketServer& Server, int ClientId) {
  if (!Pieces_.empty()) Server.SendToClient(Pieces_, ClientId);
  Pieces_.clear();
  Headers_.clear();
  Kept_.clear();
}

void SendPacked(TSocketServer& Server, TPacketHeader Header, const TPackedMessage& Message, int ClientId) {
  TSendBatch batch;
  batch.Add(Header, Message);
  batch.Send(Server, ClientId);
}

}  // namespace cv
