#include "net/packet_connection.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/log.h"
#include "net/ban_list.h"
#include "net/packet_server.h"
#include "protocol/commands.h"
#include "protocol/zlib_codec.h"

namespace {

constexpr int kHeader = static_cast<int>(HEADER_SIZE);

std::string Quote(const char* Bytes, int Len) {
  return cv::EscapeForLog(std::string_view(Bytes, Len > 0 ? static_cast<size_t>(Len) : 0));
}

}  // namespace

TPacketClient::TPacketClient(int MaxDataLen, bool C) : BufSize(std::max(MaxDataLen, 8192)), Compress(C) {}

void TPacketClient::Reset() {
  TSocketClient::Reset();
  BufLen = 0;
  Buffer.reset();
  HoldBack = false;
  Held_.clear();
  Held_.shrink_to_fit();
}

bool TPacketClient::Decompress(uint16_t Command, int DataLen, const char* Data, std::string& Out) {
  Out.clear();
  // Capped at what the data's length allows (see TPacketInbox::WorstCost).
  const size_t len = static_cast<size_t>(DataLen);
  if (!cv::ZDecompress(reinterpret_cast<const uint8_t*>(Data), len, Out, cv::InflateBound(len))) {
    LogPeer("解压异常", fmt::format("{}解压命令{}异常，错误信息{}", IP, Command, "数据损坏或解压后超出上限"));
    Out.clear();
    return false;
  }
  return true;
}

void TPacketClient::Fail(TStreamError Error, const char* Received, int Len) {
  OnStreamError(Error, Received, Len);
  BufLen = BufSize;  // counts as full until Reset
  Close();
}

bool TPacketClient::ReadPackets(const char* Received, int Len) {
  if (BufLen >= BufSize) return false;  // already broken; the close is under way
  int done = 0;
  if (BufLen == 0) {
    done = CutWhole(Received, Len);
    if (done < 0) return false;
    if (HoldBack) {
      Keep(nullptr, 0, Received + done, Len - done);
      return true;
    }
  }
  while (done < Len) {
    const int n = std::min(Len - done, BufSize - BufLen);
    if (n <= 0) {
      Fail(TStreamError::Overflow, Received, Len);
      return false;
    }
    if (!Buffer) Buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(BufSize));
    std::memcpy(Buffer.get() + BufLen, Received + done, static_cast<size_t>(n));
    BufLen += n;
    done += n;
    const int used = CutPackets(Buffer.get(), BufLen, Received, Len);
    if (used < 0) return false;
    if (HoldBack) {
      Keep(Buffer.get() + used, BufLen - used, Received + done, Len - done);
      BufLen = 0;
      break;
    }
    if (used > 0) {
      std::memmove(Buffer.get(), Buffer.get() + used, static_cast<size_t>(BufLen - used));
      BufLen -= used;
    }
  }
  if (BufLen == 0) Buffer.reset();  // nothing unfinished: no memory held
  return true;
}

void TPacketClient::Keep(const char* First, int FirstLen, const char* Rest, int RestLen) {
  // Nothing else is kept: a read comes only once the kept bytes were cut.
  Held_.assign(First != nullptr ? First : "", static_cast<size_t>(FirstLen));
  Held_.append(Rest, static_cast<size_t>(RestLen));
}

int64_t TPacketClient::DropUncut(int& Packets) {
  Packets = 0;
  size_t pos = 0;
  while (Held_.size() - pos >= HEADER_SIZE) {
    TPacketHeader h;
    std::memcpy(&h, Held_.data() + pos, HEADER_SIZE);
    if (h.DataFlag != DATA_FLAG || Held_.size() - pos - HEADER_SIZE < h.DataLen) break;
    ++Packets;
    pos += HEADER_SIZE + h.DataLen;
  }
  const auto bytes = static_cast<int64_t>(Held_.size());
  Held_.clear();
  Held_.shrink_to_fit();
  if (BufLen < BufSize) {  // else the mark of a broken stream, which stays
    BufLen = 0;
    Buffer.reset();
  }
  return bytes;
}

bool TPacketClient::CutHeld() {
  HoldBack = false;
  if (Held_.empty()) return true;
  const std::string held = std::move(Held_);
  Held_.clear();
  return ReadPackets(held.data(), static_cast<int>(held.size()));
}

int TPacketClient::CutWhole(const char* Data, int Avail) {
  int pos = 0;
  while (Avail - pos >= kHeader && !HoldBack) {
    TPacketHeader h;
    std::memcpy(&h, Data + pos, kHeader);
    // A broken header, or a packet not whole in this read, is left to the
    // buffered path, which keeps or refuses it.
    if (h.DataFlag != DATA_FLAG || uint64_t{h.DataLen} + kHeader > static_cast<uint64_t>(BufSize)) break;
    if (Avail - pos < kHeader + static_cast<int>(h.DataLen)) break;
    const int used = CutPackets(Data + pos, kHeader + static_cast<int>(h.DataLen), Data, Avail);
    if (used < 0) return -1;  // damaged data: refused and closed
    pos += used;
  }
  return pos;
}

int TPacketClient::CutPackets(const char* Data, int Avail, const char* Received, int Len) {
  // The decompressed data of one packet, kept by the worker between packets.
  thread_local std::string inflated;
  int pos = 0;
  while (Avail - pos >= kHeader && !HoldBack) {
    TPacketHeader h;
    std::memcpy(&h, Data + pos, kHeader);
    if (h.DataFlag != DATA_FLAG) {
      Fail(TStreamError::BadFlag, Received, Len);
      return -1;
    }
    // In 64 bits, so a DataLen near 2^32 cannot wrap into a small packet.
    if (uint64_t{h.DataLen} + kHeader > static_cast<uint64_t>(BufSize)) {
      Fail(TStreamError::Overflow, Received, Len);
      return -1;
    }
    if (!AcceptHeader(h)) {
      Fail(TStreamError::Damaged, Received, Len);
      return -1;
    }
    const int dataLen = static_cast<int>(h.DataLen);
    if (Avail - pos < kHeader + dataLen) break;
    if (cv::IsInProcessCommand(h.Command)) {
      // The notices of a connection's set-up and end come from this program
      // alone: one off the wire would log a seat out or in. Dropped before
      // it is inflated; the connection goes on as if it had not come.
      LogPeer("内部命令", fmt::format("{}发来只在程序内部使用的命令{}，已丢弃，其Socket句柄={}", IP, h.Command, Id.load()));
      pos += kHeader + dataLen;
      continue;
    }
    if (!WantsData(h)) {
      OnPacket(std::make_unique<TNetRecvData>(h, nullptr, 0, Id.load(), IP));
      pos += kHeader + dataLen;
      continue;
    }
    if (!Admit(h)) {
      HoldBack = true;
      break;
    }
    const char* data = Data + pos + kHeader;
    if (Compress) {
      if (!Decompress(h.Command, dataLen, data, inflated)) {
        Fail(TStreamError::Damaged, Received, Len);
        return -1;
      }
      OnPacket(std::make_unique<TNetRecvData>(h, inflated.data(), static_cast<int>(inflated.size()), Id.load(), IP));
    } else {
      OnPacket(std::make_unique<TNetRecvData>(h, data, dataLen, Id.load(), IP));
    }
    pos += kHeader + dataLen;
  }
  return pos;
}

// ---------------------------------------------------------------- TNetClient

TNetClient::TNetClient(TNetServer* S) : TPacketClient(S->GetMaxDataLen(), S->Compress), Server(S) {
  Imprison = S->Imprison;
  SetOnRead([this](char* B, int L) { return OnClientRead(B, L); });
  SetOnDisconnect([this] { OnClientDisconnect(); });
  SetOnWatchEnd([this] { EndPause(); });
  SetOnResume([this] { Resume(TClientRef()); });
}

void TNetClient::OnClientDisconnect() {
  // Released: what it kept is nobody's any more.
  DropHeld();
  Server->ConnectedCount.fetch_sub(1);
  Server->PeerGone(IP, Id.load());
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdDisconnected;
  // The last packet of the connection's lane, after all the others.
  Server->Inbox.Finish(Id.load(), std::make_unique<TNetRecvData>(h, nullptr, 0, Id.load(), IP));
  Lane_ = nullptr;
}

void TNetClient::Reset() {
  TPacketClient::Reset();
  BadParts_ = false;
  LoginCut_ = false;
  Refused_ = false;
  LoginWait_ = lwNone;
  LaneFullAtLogin_ = false;
  Want_ = 0;
  Admitted_ = false;
  Lane_ = nullptr;
}

// A seat's request is always one whole packet.
bool TNetClient::AcceptHeader(const TPacketHeader& H) {
  if (H.PartCount == 1 && cv::CheckPartFields(H)) return true;
  BadParts_ = true;
  LogPeer("分包字段错误",
          fmt::format("{}请求的分包字段错误，按数据损坏关闭连接，其Socket句柄={}，命令={}，总长度={}，分包数={}，分包序号={}", IP,
                      Id.load(), H.Command, H.TotalLen, H.PartCount, H.PartIndex));
  return false;
}

bool TNetClient::WantsData(const TPacketHeader& H) {
  const std::vector<uint16_t>& refused = Server->RefusedBeforeLogin;
  // Refused meanwhile: Admit stops it before anything more is handed on.
  if (refused.empty() || LoginCut_ || H.Command == cmdLogin || Refused_.load()) return true;
  // Before its login nobody reads its data: a flooder that never logs in
  // costs no inflating. A refusal needs no more than the header, and nothing
  // behind it is read (see AwaitClose).
  if (std::find(refused.begin(), refused.end(), H.Command) != refused.end()) Refused_ = true;
  return false;
}

bool TNetClient::Admit(const TPacketHeader& H) {
  if (Refused_.load()) return false;  // nothing more of it is cut (PauseWhileFull)
  const int64_t worst = TPacketInbox::WorstCost(H, Compress);
  // Granted while it waited, or reserved for this packet before.
  if (Reserved_ < worst) {
    if (!Server->Inbox.Reserve(worst - Reserved_)) {
      Want_ = worst - Reserved_;
      return false;
    }
    Reserved_ = worst;
  }
  Admitted_ = true;
  return true;
}

void TNetClient::OnPacket(std::unique_ptr<TNetRecvData> Packet) {
  const bool login = Packet->Header.Command == cmdLogin;
  if (login) {
    LoginCut_ = true;
    Server->LoginArrived(Packet->ClientId);
    // Set before the handlers can have it: what they make of it decides
    // what of the rest is read.
    if (!Server->RefusedBeforeLogin.empty()) LoginWait_ = lwQueued;
  }
  // Made by the connect notice, before the first receive was posted.
  if (Lane_ == nullptr) Lane_ = Server->Inbox.Find(Id.load());
  // Only a packet that Admit let through takes the room reserved for it; one
  // handed on without its data leaves it to the packet it was reserved for.
  const int64_t reserved = std::exchange(Admitted_, false) ? std::exchange(Reserved_, 0) : 0;
  const bool full = Server->Inbox.Push(Lane_, std::move(Packet), reserved);
  if (login) LaneFullAtLogin_ = full;
  // Full; closed meanwhile (its peer gone), refused, or its login on the
  // way: nothing more of it is cut for now.
  if (full || !IsOpen() || Refused_.load() || LoginWait_.load() != lwNone) HoldBack = true;
}

bool TNetClient::LoginHandled() {
  int state = lwQueued;
  if (LoginWait_.compare_exchange_strong(state, lwHandled)) return false;  // its worker goes on by itself
  state = lwParked;
  return LoginWait_.compare_exchange_strong(state, lwResuming);
}

bool TNetClient::PauseWhileFull(TClientRef& Hold) {
  while (HoldBack || Refused_.load()) {
    if (Refused_.load()) {
      AwaitClose();
      return false;
    }
    if (LoginWait_.load() != lwNone) {
      // Parked: the thread that handles the login hands it to a worker.
      int queued = lwQueued;
      if (LoginWait_.compare_exchange_strong(queued, lwParked)) return false;
      LoginWait_ = lwNone;  // handled meanwhile
      if (Refused_.load()) continue;
      if (!LaneFullAtLogin_) {
        if (!CutHeld()) return false;
        continue;
      }
    }
    // Made by the connect notice; gone only when the engine is stopping.
    if (Lane_ == nullptr) Lane_ = Server->Inbox.Find(Id.load());
    if (Lane_ == nullptr) return false;
    // The lane keeps this hold while the connection waits: no receive is in
    // flight then, and nothing else would keep it from being released.
    if (!Hold) Hold = Server->FindClient(Id.load());
    if (!Hold) return false;  // the engine is stopping
    // Watched from before the hold goes to the lane: a peer that goes
    // meanwhile is seen by the watch, or by the pause (Ended).
    WatchPeer();
    TPacketInbox::TNote note = TPacketInbox::TNote::None;
    const int64_t want = std::exchange(Want_, 0);
    switch (Server->Inbox.Pause(*Lane_, Hold, want, note)) {
      case TPacketInbox::TPause::Paused:
        // From here on the connection is the resuming thread's: only the
        // fields fixed at set-up are read.
        if (note == TPacketInbox::TNote::Lane)
          LogPeer("暂停接收",
                  fmt::format("{}未处理的数据包已达上限（{}个或{}字节），暂停接收其数据，待数据线程处理后再接收，其Socket句柄={}",
                              IP, Server->Inbox.MaxPackets, Server->Inbox.MaxBytes, Id.load()));
        else if (note == TPacketInbox::TNote::Total)
          LogPeer("暂停接收",
                  fmt::format("全部连接未处理的数据已近上限（{}字节），暂停接收{}等连接的数据，待数据线程处理后再接收，其Socket句柄={}",
                              Server->Inbox.MaxTotal.load(), IP, Id.load()));
        return false;
      case TPacketInbox::TPause::Ended:
        DropHeld();
        return false;
      case TPacketInbox::TPause::Closed:
        return false;
      case TPacketInbox::TPause::GoOn:
        Reserved_ += want;  // the room it asked for, reserved now
        if (!CutHeld()) return false;
        break;
    }
  }
  return true;
}

void TNetClient::EndPause() {
  // On the worker of the watch's completion, which holds the connection.
  if (Lane_ == nullptr) return;
  TClientRef hold = Server->Inbox.Unpause(*Lane_);
  if (!hold) return;  // not paused: whoever resumed it drops what it kept
  DropHeld();
  // The hold goes here: the connection ends, its lane is worked off.
}

void TNetClient::DropHeld() {
  if (Reserved_ > 0) Server->ReleaseRoom(std::exchange(Reserved_, 0));
  int packets = 0;
  const int64_t bytes = DropUncut(packets);
  if (bytes == 0) return;
  LogPeer("丢弃数据", fmt::format("{}的连接已结束，丢弃其已收到未处理的数据{}字节（{}个完整数据包），其Socket句柄={}", IP, bytes,
                                  packets, Id.load()));
}

void TNetClient::AwaitClose() {
  // No receive is posted from now on. Its slot stays taken until the
  // refusal's close a second later (or the login's deadline), whatever its
  // peer does: an address that repeats refused requests gets no more than
  // its share of connections each second.
  if (Reserved_ > 0) Server->ReleaseRoom(std::exchange(Reserved_, 0));
  int packets = 0;
  DropUncut(packets);
}

void TNetClient::Resume(TClientRef Hold) {
  if (Lane_ != nullptr) Reserved_ += Server->Inbox.TakeGrant(*Lane_);
  if (!IsOpen()) {  // closed while it waited: the hold goes, and the connection with it
    DropHeld();
    return;
  }
  // Parked at its login, which filled its lane: the lane is asked first.
  int resuming = lwResuming;
  const bool lanePause = LoginWait_.compare_exchange_strong(resuming, lwNone) && LaneFullAtLogin_;
  // Hold stays until the receive is posted (which takes a hold of its own).
  if ((!lanePause && !CutHeld()) || !PauseWhileFull(Hold)) return;
  if (IsOpen()) PostRecv(RecvData);
}

void TNetClient::OnStreamError(TStreamError Error, const char* Received, int Len) {
  // The packet that broke the stream is not cut: its room goes back now.
  Admitted_ = false;
  if (Reserved_ > 0) Server->ReleaseRoom(std::exchange(Reserved_, 0));
  const int id = Id.load();
  switch (Error) {
    case TStreamError::BadFlag:
      if (Imprison && Server->EmbarList) Server->EmbarList->Add(IP);
      LogPeer("数据标志错误", fmt::format("{}数据标志错误，将被囚禁，其Socket句柄={}，数据长度={}，数据内容={}", IP, id, Len,
                                         Quote(Received, Len)));
      break;
    case TStreamError::Overflow:
      LogPeer("缓冲溢出", fmt::format("{}接收数据长度大于缓冲长度，将被囚禁，其Socket句柄={}，数据长度={}，当前已用长度={}，缓存最大长度={}",
                                     IP, id, Len, BufLen, BufSize));
      if (BufLen > 0)
        LogPeer("缓冲溢出", fmt::format("{}接收数据长度大于缓冲长度，将被囚禁，其Socket句柄={}，缓存已存在的数据内容={}", IP, id,
                                       Quote(Buffer.get(), BufLen)));
      if (Imprison && Server->EmbarList) Server->EmbarList->Add(IP);
      LogPeer("缓冲溢出", fmt::format("{}接收数据长度大于缓冲长度，将被囚禁，其Socket句柄={}，数据内容={}", IP, id,
                                     Quote(Received, Len)));
      break;
    case TStreamError::Damaged:
      if (BadParts_) break;  // AcceptHeader wrote the line, with the fields it saw
      LogPeer("数据损坏", fmt::format("{}数据解压异常，Socket句柄={}，数据长度={}，数据内容={}", IP, id, Len, Quote(Received, Len)));
      break;
  }
}

bool TNetClient::OnClientRead(char* Received, int Len) {
  if (Imprison && Server->EmbarList && Server->EmbarList->Exists(IP)) {
    BufLen = BufSize;
    LogPeer("囚禁中", fmt::format("{}正被囚禁，不处理数据，其Socket句柄={}", IP, Id.load()));
    Close();
    return false;
  }
  TClientRef none;
  return ReadPackets(Received, Len) && PauseWhileFull(none);
}

