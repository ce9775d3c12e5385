#include "net/packet_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

#include "base/clock.h"
#include "protocol/commands.h"
#include "base/log.h"

namespace {

constexpr int kHeader = static_cast<int>(HEADER_SIZE);
constexpr uint16_t kEmbarMinutes = 10;

std::string Quote(const char* Bytes, int Len) {
  return cv::EscapeForLog(std::string_view(Bytes, Len > 0 ? static_cast<size_t>(Len) : 0));
}

}  // namespace

int64_t NowStampMs() {
  cv::TLocalTime t = cv::Now();
  const int64_t days = std::chrono::sys_days(std::chrono::year(t.Year) / t.Month / t.Day).time_since_epoch().count();
  return ((days * 24 + t.Hour) * 60 + t.Minute) * 60000 + t.Second * 1000 + t.MSec;
}

// ---------------------------------------------------------------- TNetRecvData

TNetRecvData::TNetRecvData(const TPacketHeader& H, const void* D, int Len, int Id, const std::string& Ip)
    : Header(H), IP(Ip.substr(0, 15)), ClientId(Id) {
  Header.DataLen = Len > 0 ? static_cast<uint32_t>(Len) : 0;
  if (Len > 0) {
    Data = new char[Len];
    std::memcpy(Data, D, Len);
  }
}

TNetRecvData::~TNetRecvData() { delete[] Data; }

// ---------------------------------------------------------------- TIPEmbarList

TIPEmbarList::TIPEmbarList(uint16_t M) : LastCheck(NowStampMs()), Minutes(M) {}

TIPEmbarList::~TIPEmbarList() {
  std::lock_guard lk(*this);
  for (int i = 0; i < List.Count(); ++i) delete static_cast<TIPEmbar*>(List.GetItem(i));
}

void TIPEmbarList::Add(const std::string& IP) {
  std::lock_guard lk(*this);
  if (Find(IP) != nullptr) return;
  auto* e = new TIPEmbar;
  e->IP = IP;
  e->ReleaseTime = NowStampMs() + int64_t{Minutes} * 60000;
  if (!TStrHashList::Add(IP, e)) delete e;
}

bool TIPEmbarList::Exists(const std::string& IP) { return Find(IP) != nullptr; }

void TIPEmbarList::CheckRelease() {
  std::lock_guard lk(*this);
  int64_t now = NowStampMs();
  // The sweep interval is the same number read as seconds.
  if (now < LastCheck + int64_t{Minutes} * 1000) return;
  LastCheck = now;
  for (int i = List.Count() - 1; i >= 0; --i) {
    auto* e = static_cast<TIPEmbar*>(List.GetItem(i));
    if (now >= e->ReleaseTime) {
      DeleteNoLock(e->IP, i);
      delete e;
    }
  }
}

// ---------------------------------------------------------------- TNetWaitCloseList

TNetWaitCloseList::~TNetWaitCloseList() {
  std::lock_guard lk(*this);
  for (int i = 0; i < List.Count(); ++i) delete static_cast<TNetWaitClose*>(List.GetItem(i));
}

void TNetWaitCloseList::Add(int ClientId, int Seconds) {
  std::lock_guard lk(*this);
  if (FindNoLock(ClientId) != nullptr) return;
  auto* w = new TNetWaitClose;
  w->ClientId = ClientId;
  w->Time = NowStampMs();
  w->Seconds = Seconds;
  if (!TIntHashList::Add(ClientId, w)) delete w;
}

void TNetWaitCloseList::CheckClose() {
  std::lock_guard lk(*this);
  int64_t now = NowStampMs();
  for (int i = List.Count() - 1; i >= 0; --i) {
    auto* w = static_cast<TNetWaitClose*>(List.GetItem(i));
    if (now >= w->Time + int64_t{w->Seconds} * 1000) {
      Server->CloseClient(w->ClientId);
      DeleteNoLock(w->ClientId, i);
      delete w;
    }
  }
}

// ---------------------------------------------------------------- TPacketClient

TPacketClient::TPacketClient(int MaxDataLen, bool C) : Compress(C) {
  BufSize = std::max(MaxDataLen, 8192);
  Buffer = new char[BufSize];
}

TPacketClient::~TPacketClient() { delete[] Buffer; }

void TPacketClient::Reset() {
  TSocketClient::Reset();
  BufLen = 0;
  OutStream.clear();
}

bool TPacketClient::Decompress(uint16_t Command, int DataLen, const char* Data) {
  OutStream.clear();
  if (!cv::ZDecompress(reinterpret_cast<const uint8_t*>(Data), static_cast<size_t>(DataLen), OutStream)) {
    WriteLog(fmt::format("{}解压命令{}异常，错误信息{}", IP, Command, "数据损坏或解压后超出上限"), 0);
    OutStream.clear();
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
  for (int done = 0; done < Len;) {
    const int n = std::min(Len - done, BufSize - BufLen);
    if (n <= 0) {
      Fail(TStreamError::Overflow, Received, Len);
      return false;
    }
    std::memcpy(Buffer + BufLen, Received + done, static_cast<size_t>(n));
    BufLen += n;
    done += n;
    if (!CutPackets(Received, Len)) return false;
  }
  return true;
}

bool TPacketClient::CutPackets(const char* Received, int Len) {
  int pos = 0;
  while (BufLen - pos >= kHeader) {
    TPacketHeader h;
    std::memcpy(&h, Buffer + pos, kHeader);
    if (h.DataFlag != DATA_FLAG) {
      Fail(TStreamError::BadFlag, Received, Len);
      return false;
    }
    // In 64 bits, so a DataLen near 2^32 cannot wrap into a small packet.
    if (uint64_t{h.DataLen} + kHeader > static_cast<uint64_t>(BufSize)) {
      Fail(TStreamError::Overflow, Received, Len);
      return false;
    }
    const int dataLen = static_cast<int>(h.DataLen);
    if (BufLen - pos < kHeader + dataLen) break;
    const char* data = Buffer + pos + kHeader;
    if (Compress) {
      if (!Decompress(h.Command, dataLen, data)) {
        Fail(TStreamError::Damaged, Received, Len);
        return false;
      }
      OnPacket(new TNetRecvData(h, OutStream.data(), static_cast<int>(OutStream.size()), Id.load(), IP));
    } else {
      OnPacket(new TNetRecvData(h, data, dataLen, Id.load(), IP));
    }
    pos += kHeader + dataLen;
  }
  if (pos > 0) {
    std::memmove(Buffer, Buffer + pos, static_cast<size_t>(BufLen - pos));
    BufLen -= pos;
  }
  return true;
}

// ---------------------------------------------------------------- TNetClient

TNetClient::TNetClient(TNetServer* S) : TPacketClient(S->GetMaxDataLen(), S->Compress), Server(S) {
  Imprison = S->Imprison;
  SetOnRead([this](char* B, int L) { return OnClientRead(B, L); });
  SetOnDisconnect([this] { OnClientDisconnect(); });
}

void TNetClient::OnClientDisconnect() {
  Server->ConnectedCount.fetch_sub(1);
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdDisconnected;
  Server->PushRecvData(new TNetRecvData(h, nullptr, 0, Id.load(), IP));
}

void TNetClient::OnPacket(TNetRecvData* Packet) { Server->PushRecvData(Packet); }

void TNetClient::OnStreamError(TStreamError Error, const char* Received, int Len) {
  const int id = Id.load();
  switch (Error) {
    case TStreamError::BadFlag:
      if (Imprison && Server->EmbarList) Server->EmbarList->Add(IP);
      WriteLog(fmt::format("{}数据标志错误，将被囚禁，其Socket句柄={}，数据长度={}，数据内容={}", IP, id, Len,
                           Quote(Received, Len)),
               0);
      break;
    case TStreamError::Overflow:
      WriteLog(fmt::format("{}接收数据长度大于缓冲长度，将被囚禁，其Socket句柄={}，数据长度={}，当前已用长度={}，缓存最大长度={}",
                           IP, id, Len, BufLen, BufSize),
               0);
      if (BufLen > 0)
        WriteLog(fmt::format("{}接收数据长度大于缓冲长度，将被囚禁，其Socket句柄={}，缓存已存在的数据内容={}", IP, id,
                             Quote(Buffer, BufLen)),
                 0);
      if (Imprison && Server->EmbarList) Server->EmbarList->Add(IP);
      WriteLog(fmt::format("{}接收数据长度大于缓冲长度，将被囚禁，其Socket句柄={}，数据内容={}", IP, id,
                           Quote(Received, Len)),
               0);
      break;
    case TStreamError::Damaged:
      WriteLog(fmt::format("{}数据解压异常，Socket句柄={}，数据长度={}，数据内容={}", IP, id, Len, Quote(Received, Len)),
               0);
      break;
  }
}

bool TNetClient::OnClientRead(char* Received, int Len) {
  if (Imprison && Server->EmbarList && Server->EmbarList->Exists(IP)) {
    BufLen = BufSize;
    WriteLog(fmt::format("{}正被囚禁，不处理数据，其Socket句柄={}", IP, Id.load()), 0);
    Close();
    return false;
  }
  return ReadPackets(Received, Len);
}

// ---------------------------------------------------------------- TNetDataThread

TNetDataThread::TNetDataThread(TNetServer* S)
    : Server(S), Handle(S->Handle), Imprison(S->Imprison), Compress(S->Compress) {}

TNetDataThread::~TNetDataThread() { Stop(); }

void TNetDataThread::Stop() {
  Terminate();
  Server->Queue.CloseEvent();
  WaitFor();
  TObjectQueue::FreeChain(Pending);
  Pending = nullptr;
  delete Current;
  Current = nullptr;
}

void TNetDataThread::Execute() {
  while (!Terminated()) {
    if (Server->Queue.WaitForEvent(5)) {
      TDataObject* chain = Server->Queue.PopAll();
      if (Pending == nullptr) {
        Pending = chain;
      } else {
        TDataObject* last = Pending;
        while (last->Next) last = last->Next;
        last->Next = chain;
      }
    } else if (!Server->Queue.HasEvent()) {
      cv::TEvent idle;
      idle.WaitFor(5);  // the queue is closing: do not spin
    }
    while (Pending && !Terminated()) {
      Current = static_cast<TNetRecvData*>(Pending);
      Pending = Pending->Next;
      Current->Next = nullptr;
      DoData(Current);
      delete Current;
      Current = nullptr;
    }
    if (Imprison && Server->EmbarList) Server->EmbarList->CheckRelease();
    if (Server->WaitCloseList) Server->WaitCloseList->CheckClose();
    DoIdle();
  }
}

// ---------------------------------------------------------------- TNetServer

TNetServer::TNetServer(bool Imp, bool Comp, int MaxDataLen, int MaxClientCount, uint16_t WorkerCount)
    : TSocketServer(WorkerCount), MaxClients(MaxClientCount), Imprison(Imp), Compress(Comp) {
  SetOnCreateClient([this]() -> TSocketClient* { return new TNetClient(this); });
  SetOnAccept([this](const std::string& IP) { return CheckAccept(IP); });
  SetOnConnect([this](const std::string& IP, int ClientId) { OnClientConnect(IP, ClientId); });
  SetMaxDataLen(MaxDataLen);
  SetTimeOut(60);
  if (Imprison) EmbarList = new TIPEmbarList(kEmbarMinutes);
}

TNetServer::~TNetServer() {
  // The engine goes first: its workers and release path push into Queue and
  // read the lists below.
  Shutdown();
  delete DataThread;
  DataThread = nullptr;
  Queue.CloseEvent();
  delete EmbarList;
  delete WaitCloseList;
}

bool TNetServer::Start(cv::IMessageSink* H, int ThreadCount, uint16_t P) {
  if (DataThreadCount >= 1 || P == 0) return false;
  Handle = H;
  Port = P;
  DataThreadCount = std::max(ThreadCount, 1);
  // Several data threads would need a pool that neither program has.
  if (DataThreadCount != 1 || !OnCreateSingleDataThread) return false;
  Queue.CreateEvent();
  WaitCloseList = new TNetWaitCloseList(this);
  DataThread = OnCreateSingleDataThread();
  if (DataThread == nullptr) return false;
  DataThread->Start();
  if (!Listen("0.0.0.0", Port)) {
    WriteLog(fmt::format("TNetServer启动失败，无法在端口{}上监听", Port), 0);
    return false;
  }
  return true;
}

bool TNetServer::CheckAccept(const std::string&) { return GetConnectedCount() < MaxClients; }

void TNetServer::OnClientConnect(const std::string& IP, int ClientId) {
  ConnectedCount.fetch_add(1);
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdConnected;
  PushRecvData(new TNetRecvData(h, nullptr, 0, ClientId, IP));
}

void TNetServer::PushRecvData(TNetRecvData* Packet) { Queue.Push(Packet); }
