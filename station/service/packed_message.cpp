#include "station/service/packed_message.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "net/socket_engine.h"
#include "protocol/gbk_codec.h"
#include "protocol/zlib_codec.h"
#include "base/cpu_count.h"
#include "base/guid.h"
#include "base/log.h"

namespace cv {

namespace {

// Bytes of a part the compressor's log line quotes; the rest is cut, its
// length noted.
constexpr size_t kLogPartMax = 1024;

}  // namespace

uint64_t TPackedMessage::WireBytes() const {
  uint64_t bytes = 0;
  for (const TSharedBytes& part : Parts)
    if (part) bytes += sizeof(TPacketHeader) + part->size();
  return bytes;
}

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

namespace {

// A text this long (a long list) is packed on several threads, at most
// kMostThreads: converting and compressing a song library of tens of
// megabytes takes the better part of a second on one.
constexpr size_t kParallelFrom = 8 * PART_TEXT;
constexpr int kMostThreads = 4;

// Runs Work(0) .. Work(Count - 1) on Threads threads, the caller's among
// them, each taking the next index; returns when all are done. An error of
// a Work passes on to the caller once every thread has ended. A helper the
// system cannot start is done without: the threads already running (the
// caller's at least) take its indexes.
void ForEachIndex(size_t Count, int Threads, const std::function<void(size_t)>& Work) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const auto run = [&](std::exception_ptr& Error) {
    try {
      for (size_t i = next++; i < Count && !failed.load(); i = next++) Work(i);
    } catch (...) {
      Error = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::exception_ptr> errors(static_cast<size_t>(std::max(Threads, 1)));
  std::vector<std::thread> helpers;
  helpers.reserve(errors.size());
  try {
    for (size_t t = 1; t < errors.size() && t < Count; ++t) helpers.emplace_back(run, std::ref(errors[t]));
  } catch (const std::system_error& e) {
    WriteLog(fmt::format("打包线程未能启动，错误信息{}，由已启动的{}个线程完成", e.what(), helpers.size() + 1),
             cv::logRequests);
  }
  run(errors[0]);
  for (std::thread& h : helpers) h.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// False, with the log line, when a text of WireBytes is more than a seat accepts.
bool FitsASeat(uint16_t Command, size_t WireBytes, const std::string& IP) {
  if (WireBytes <= MAX_MESSAGE) return true;
  WriteLog(fmt::format("{}压缩命令{}异常，错误信息消息长度{}超出上限", IP, Command, WireBytes), cv::logRequests);
  return false;
}

}  // namespace

bool TPackedMessage::PackWhole(uint16_t Command, std::string_view Utf8Text, const std::string& IP) {
  const std::string wire = Utf8ToGbk(Utf8Text);
  if (!FitsASeat(Command, wire.size(), IP)) return false;
  const size_t count = PartCountFor(wire.size());
  Parts.resize(count);
  std::string z;
  for (size_t i = 0; i < count; ++i)
    if (CompressData(Command, std::string_view(wire).substr(i * PART_TEXT, PART_TEXT), IP, z))
      Parts[i] = std::make_shared<const std::string>(std::move(z));
  TotalLen = static_cast<uint32_t>(wire.size());
  PartCount = static_cast<uint32_t>(count);
  return true;
}

bool TPackedMessage::Pack(uint16_t Command, std::string_view Utf8Text, const std::string& IP, int Threads) {
  TotalLen = 0;
  PartCount = 0;
  Parts.clear();
  // Every ordinary answer is short: converted once and cut, on this thread.
  // A long text is converted piece by piece even on one thread, so that it
  // is never held whole in the wire code page as well.
  if (Utf8Text.size() < kParallelFrom) return PackWhole(Command, Utf8Text, IP);
  const int threads = std::clamp(Threads > 0 ? Threads : GetCPUCount(), 1, kMostThreads);
  // The text is cut into as many pieces, one for each thread. A piece ends
  // before an ASCII byte, which no character's sequence spans, so the pieces
  // convert as the whole text would.
  std::vector<std::string_view> pieces;
  for (size_t t = 1, from = 0; t <= static_cast<size_t>(threads); ++t) {
    size_t to = std::max(from, Utf8Text.size() / static_cast<size_t>(threads) * t);
    if (t == static_cast<size_t>(threads)) to = Utf8Text.size();
    while (to < Utf8Text.size() && static_cast<unsigned char>(Utf8Text[to]) >= 0x80) ++to;
    pieces.push_back(Utf8Text.substr(from, to - from));
    from = to;
  }
  // Where each piece starts on the wire, so that each thread knows which
  // parts its bytes belong to.
  std::vector<size_t> starts(pieces.size() + 1, 0);
  ForEachIndex(pieces.size(), threads, [&](size_t k) { starts[k + 1] = GbkWidth(pieces[k]); });
  for (size_t k = 0; k < pieces.size(); ++k) starts[k + 1] += starts[k];
  const size_t total = starts.back();
  if (!FitsASeat(Command, total, IP)) return false;
  const size_t count = PartCountFor(total);
  Parts.resize(count);
  const auto compress = [&](size_t Part, std::string_view Bytes) {
    std::string z;
    if (CompressData(Command, Bytes, IP, z)) Parts[Part] = std::make_shared<const std::string>(std::move(z));
  };
  // Each thread converts its piece part by part (the text is never held whole
  // in the wire code page) and compresses every part that lies within it; a
  // part that begins or ends in another piece is left as a fragment.
  std::vector<std::vector<std::pair<size_t, std::string>>> fragments(pieces.size());
  ForEachIndex(pieces.size(), threads, [&](size_t k) {
    size_t at = starts[k];
    size_t part = at / PART_TEXT;
    bool fromStart = at % PART_TEXT == 0;
    std::string bytes;
    bytes.reserve(PART_TEXT);
    Utf8ToGbk(pieces[k], [&](std::string_view Out) {
      while (!Out.empty()) {
        const size_t partEnd = std::min((part + 1) * PART_TEXT, total);
        const size_t n = std::min(Out.size(), partEnd - at);
        bytes.append(Out.data(), n);
        Out.remove_prefix(n);
        at += n;
        if (at < partEnd) continue;
        if (fromStart)
          compress(part, bytes);
        else
          fragments[k].emplace_back(part, bytes);
        ++part;
        fromStart = true;
        bytes.clear();
      }
    });
    if (!bytes.empty()) fragments[k].emplace_back(part, std::move(bytes));
  });
  // The parts that span pieces (one fewer than the threads at most), joined
  // from their fragments in order.
  std::string joined;
  size_t joinedPart = count;
  for (auto& list : fragments) {
    for (auto& [part, bytes] : list) {
      if (part != joinedPart && joinedPart < count) compress(joinedPart, joined);
      if (part != joinedPart) joined.clear();
      joinedPart = part;
      joined += bytes;
    }
  }
  if (joinedPart < count) compress(joinedPart, joined);
  TotalLen = static_cast<uint32_t>(total);
  PartCount = static_cast<uint32_t>(count);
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
