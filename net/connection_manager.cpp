#include "net/connection_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <random>
#include <tuple>

#include "base/clock.h"
#include "protocol/commands.h"
#include "base/log.h"

namespace {

// An in-process notice for the manager's queue, which takes it over.
TNetRecvData* Notice(uint16_t Command, const std::string& IP, uint16_t Port, int ClientId) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = Command;
  cv::SetIP(h, std::string_view(IP).substr(0, 30));
  h.Port = Port;
  return std::make_unique<TNetRecvData>(h, nullptr, 0, ClientId, IP).release();
}

}  // namespace

// ------------------------------------------------------------ TNetClientObject

TNetClientObject::TNetClientObject(std::vector<std::string> Addresses, uint16_t P, int ReconnectSeconds,
                                   int HeartbeatSeconds)
    : IPs(std::move(Addresses)),
      Port(P),
      ReconnectInterval(static_cast<uint32_t>(std::max(ReconnectSeconds, 0)) * 1000u),
      HeartbeatInterval(static_cast<uint32_t>(std::max(HeartbeatSeconds, 0)) * 1000u) {
  if (!IPs.empty()) CurrentIP = IPs[0];
}

std::string TNetClientObject::Key() {
  cv::TLockGuard lk(*this);
  return CurrentIP + std::to_string(Port);
}

void TNetClientObject::SetDisconnected() {
  cv::TLockGuard lk(*this);
  Connected = false;
  NeedReconnect = true;
  DisconnectTick = cv::GetTickCount();
  Attempted = false;  // the wait after a loss governs the first attempt
}

void TNetClientObject::SetConnected(int Id) {
  cv::TLockGuard lk(*this);
  NeedReconnect = false;
  Attempted = false;
  ClientId = Id;
  HeartbeatTick = cv::GetTickCount();
  Connected = true;
}

bool TNetClientObject::CheckReconnect(std::string& IP, uint16_t& P) {
  cv::TLockGuard lk(*this);
  if (Connected || !NeedReconnect || IPs.empty()) return false;
  const uint32_t now = cv::GetTickCount();
  if (static_cast<uint32_t>(now - DisconnectTick) <= ReconnectInterval) return false;
  if (Attempted && static_cast<uint32_t>(now - AttemptTick) < RetryInterval) return false;
  Attempted = true;
  AttemptTick = now;
  if (IPs.size() > 1) {
    thread_local std::mt19937 rng{std::random_device{}()};
    CurrentIP = IPs[std::uniform_int_distribution<size_t>(0, IPs.size() - 1)(rng)];
  } else {
    CurrentIP = IPs[0];
  }
  IP = CurrentIP;
  P = Port;
  return true;
}

bool TNetClientObject::CheckHeartbeat(int& Id) {
  cv::TLockGuard lk(*this);
  if (!Connected) return false;
  const uint32_t now = cv::GetTickCount();
  if (static_cast<uint32_t>(now - HeartbeatTick) < HeartbeatInterval) return false;
  HeartbeatTick = now;
  Id = ClientId;
  return true;
}

bool TNetClientObject::GetState(int& Id) {
  cv::TLockGuard lk(*this);
  Id = ClientId;
  return Connected;
}

void TNetClientObject::BeginOutage(uint32_t Now) {
  InOutage = true;
  OutageTick = Now;
  FailedAttempts = 0;
  Dropped = 0;
  Logged = !Lost || static_cast<uint32_t>(Now - LostTick) >= OutageLogInterval;
}

bool TNetClientObject::OutageLost() {
  cv::TLockGuard lk(*this);
  const uint32_t now = cv::GetTickCount();
  bool begins = false;
  if (InOutage) {
    ++Dropped;
    ++CountedDrops;
  } else {
    BeginOutage(now);
    begins = Logged;
    if (!begins) ++CountedDrops;
  }
  Lost = true;
  LostTick = now;
  return begins;
}

bool TNetClientObject::OutageConnectFailed() {
  cv::TLockGuard lk(*this);
  ++CountedFailures;
  if (InOutage) {
    ++FailedAttempts;
    return false;
  }
  BeginOutage(cv::GetTickCount());
  FailedAttempts = 1;
  return Logged;
}

bool TNetClientObject::OutageAnswered(uint32_t& Ms, int& Failed, int& DroppedMeanwhile) {
  cv::TLockGuard lk(*this);
  if (!InOutage) return false;
  InOutage = false;
  if (!Logged) return false;
  Ms = cv::GetTickCount() - OutageTick;
  Failed = FailedAttempts;
  DroppedMeanwhile = Dropped;
  // Its line tells all of it.
  CountedDrops = CountedFailures = CountedLines = 0;
  CountsOpen = false;
  return true;
}

bool TNetClientObject::WithholdLine(const std::string& IP) {
  cv::TLockGuard lk(*this);
  if (std::find(IPs.begin(), IPs.end(), IP) == IPs.end()) return false;
  // Shortly after a loss, what ends the next connection is the next loss of a station that
  // keeps dropping the seat, and goes into the counts with it.
  if (!InOutage && (!Lost || static_cast<uint32_t>(cv::GetTickCount() - LostTick) >= OutageLogInterval)) return false;
  ++CountedLines;
  return true;
}

bool TNetClientObject::OutageCounts(uint32_t& Ms, int& Drops, int& Failures, int& Lines, bool& Down) {
  cv::TLockGuard lk(*this);
  const uint32_t now = cv::GetTickCount();
  if (static_cast<uint32_t>(now - CountsTick) < OutageLogInterval) return false;
  // A station that is merely off is told of at the ends of its outage alone. Counts that last
  // said it was down are followed by one that says it is back.
  const bool due = CountedDrops > 0 || CountedLines > 0 || (CountsOpen && !InOutage);
  Ms = now - CountsTick;
  Drops = CountedDrops;
  Failures = CountedFailures;
  Lines = CountedLines;
  Down = InOutage;
  CountsTick = now;
  CountedDrops = CountedFailures = CountedLines = 0;
  if (due) CountsOpen = Down;
  return due;
}

// ------------------------------------------------------ TNetClientSocketClient

TNetClientSocketClient::TNetClientSocketClient(TNetClientSocketServer* Owner)
    : TPacketClient(Owner->Engine->GetMaxDataLen(), Owner->Compress), Manager(Owner) {
  SetOnRead([this](char* B, int L) { return OnClientRead(B, L); });
  SetOnDisconnect([this] { OnClientDisconnect(); });
}

void TNetClientSocketClient::Reset() {
  TPacketClient::Reset();
  // The engine resets the object on the thread that connects it, before its
  // first receive is posted: the peer is known from the first byte on.
  IP = Manager->ConnectingIP_;
  RemotePort = Manager->ConnectingPort_;
}

void TNetClientSocketClient::OnClientDisconnect() {
  Manager->Queue.Push(Notice(cmdDisconnected, IP, static_cast<uint16_t>(RemotePort), Id.load()));
}

void TNetClientSocketClient::OnPacket(std::unique_ptr<TNetRecvData> Packet) {
  Manager->Queue.Push(Packet.release());  // the queue owns it from now on
}

// The seat bans nobody: it only says why it drops the station's connection.
void TNetClientSocketClient::OnStreamError(TStreamError Error, const char* Received, int Len) {
  switch (Error) {
    case TStreamError::BadFlag:
      LogPeer("数据标志错误", fmt::format("{}数据标志错误，数据内容={}", IP,
                                         cv::EscapeForLog(std::string_view(Received, static_cast<size_t>(Len)))));
      break;
    case TStreamError::Overflow:
      LogPeer("缓冲溢出", fmt::format("{}接收数据长度大于缓冲长度，数据长度={}，当前已用长度={}，缓存最大长度={}", IP, Len,
                                     BufLen, BufSize));
      break;
    case TStreamError::Damaged:
      break;  // Decompress has logged it
  }
}

// ------------------------------------------------------ TNetClientSocketServer

TNetClientSocketServer::TNetClientSocketServer(bool C, int MaxDataLen) : Compress(C) {
  Engine = std::make_unique<TSocketServer>(2);
  Engine->SetMaxDataLen(MaxDataLen);
  Engine->SetTimeOut(60);
  Engine->SetOnCreateClient(
      [this]() -> std::unique_ptr<TSocketClient> { return std::make_unique<TNetClientSocketClient>(this); });
  Engine->SetOnAccept([](const std::string&) { return true; });
  // A connect that fails is reported here with client id 0, on the thread
  // that connects: its cause goes into the line of the outage.
  Engine->SetOnError([this](int Code, int ClientId) {
    if (ClientId == 0) LastConnectError_ = Code;
  });
  Engine->SetOnPeerLog([this](const std::string& IP, std::string_view, const std::string&) { return WithholdLine(IP); });
  Queue.CreateEvent();
}

TNetClientSocketServer::~TNetClientSocketServer() {
  Stop();
  cv::TLockGuard lk(Targets);
  Targets.List.Clear();  // the targets themselves go with OwnedTargets_
}

void TNetClientSocketServer::Stop() {
  if (Stopped_) return;
  Stopped_ = true;
  Terminate();
  Queue.CloseEvent();
  WaitFor();
  // The engine's release path still queues disconnect notices, so it goes
  // before the chain and the queue are emptied for the last time.
  Engine.reset();
  Current.reset();
  Chain.Clear();
  TObjectQueue::FreeChain(Queue.PopAll());
}

bool TNetClientSocketServer::AddTarget(TNetClientObject* Target) {
  if (Target == nullptr || Started()) return false;
  OwnedTargets_.reserve(OwnedTargets_.size() + 1);  // so that taking it over cannot fail
  if (!Targets.Add(Target->Key(), Target)) return false;
  OwnedTargets_.emplace_back(Target);
  return true;
}

void TNetClientSocketServer::Start(cv::IMessageSink* H) {
  if (Started() || Stopped_) return;
  Handle = H;
  TThread::Start();
}

int TNetClientSocketServer::SendToStation(const void* Packet, int Len) {
  int id = 0;
  {
    cv::TLockGuard lk(Targets);
    if (Targets.List.Count() != 1) return 0;
    if (!static_cast<TNetClientObject*>(Targets.List.GetItem(0))->GetState(id)) return 0;
  }
  return SendToClient(Packet, Len, id);
}

int TNetClientSocketServer::SendToClient(const void* Packet, int Len, int ClientId) {
  TSocketServer* e = Engine.get();
  return e ? e->SendToClient(Packet, Len, ClientId) : 0;
}

int TNetClientSocketServer::SendPacket(const TPacketHeader& Header, const void* Data, int Len, int ClientId) {
  if (Len < 0) return 0;
  const std::string block =
      cv::PacketBytes(Header, std::string_view(static_cast<const char*>(Data), static_cast<size_t>(Len)));
  return SendToClient(block.data(), static_cast<int>(block.size()), ClientId);
}

int TNetClientSocketServer::SetDisconnected(const std::string& IP, uint16_t Port) {
  auto* t = static_cast<TNetClientObject*>(Targets.Find(IP + std::to_string(Port)));
  if (t == nullptr) return 1;
  t->SetDisconnected();
  if (t->OutageLost())
    WriteLog(fmt::format("与工作站{}:{}的连接已断开，将自动重新连接，{}时再记录", IP, Port,
                         ConnectIsAnswer() ? "连上" : "登录成功"),
             cv::logEngine);
  return 0;
}

void TNetClientSocketServer::StationAnswered(const std::string& IP, uint16_t Port) {
  if (auto* t = static_cast<TNetClientObject*>(Targets.Find(IP + std::to_string(Port)))) Answered(*t, IP, Port);
}

void TNetClientSocketServer::Answered(TNetClientObject& Target, const std::string& IP, uint16_t Port) {
  uint32_t ms = 0;
  int failed = 0, dropped = 0;
  if (!Target.OutageAnswered(ms, failed, dropped)) return;
  WriteLog(fmt::format("已连上工作站{}:{}{}，此前中断{:.1f}秒，其间{}次连接未成功{}", IP, Port,
                       ConnectIsAnswer() ? "" : "并登录成功", ms / 1000.0, failed,
                       dropped > 0 ? fmt::format("，{}次连上后未登录即断开", dropped) : std::string()),
           cv::logEngine);
}

bool TNetClientSocketServer::WithholdLine(const std::string& IP) {
  for (const auto& t : OwnedTargets_)
    if (t->WithholdLine(IP)) return true;
  return false;
}

void TNetClientSocketServer::OutageSweep() {
  for (const auto& t : OwnedTargets_) {
    uint32_t ms = 0;
    int drops = 0, failures = 0, lines = 0;
    bool down = false;
    if (!t->OutageCounts(ms, drops, failures, lines, down)) continue;
    std::string ip;
    uint16_t port = 0;
    {
      cv::TLockGuard lk(*t);
      ip = t->CurrentIP;
      port = t->Port;
    }
    WriteLog(fmt::format("工作站{}:{}{}：{}秒内{}次连上后又断开，{}次连接未成功，{}条连接记录未逐条记录", ip, port,
                         down ? "仍未恢复" : "现已恢复", (ms + 500) / 1000, drops, failures, lines),
             cv::logEngine);
  }
}

TClientRef TNetClientSocketServer::Connect(const std::string& IP, uint16_t Port) {
  return Engine->StartClient(IP, Port, ConnectTimeout_);
}

void TNetClientSocketServer::DispatchQueued() {
  if (Queue.WaitForEvent(5)) Chain.Append(Queue.PopAll());
  while (!Chain.Empty() && !Terminated()) {
    Current = Chain.PopFrontAs<TNetRecvData>();
    try {
      DoData(Current.get());
    } catch (const std::exception& e) {
      WriteLog(fmt::format("处理命令{}异常，错误信息{}", +Current->Header.Command, e.what()), cv::logEngine);
    }
    Current.reset();
  }
}

void TNetClientSocketServer::HeartbeatSweep() {
  cv::TLockGuard lk(Targets);
  for (int i = Targets.List.Count() - 1; i >= 0 && !Terminated(); --i) {
    int id = 0;
    if (static_cast<TNetClientObject*>(Targets.List.GetItem(i))->CheckHeartbeat(id)) DoHeartbeat(id);
  }
}

void TNetClientSocketServer::ReconnectSweep() {
  // The attempts are collected under the Targets lock and made without it:
  // a connect may wait for a silent station (up to the connect time-out),
  // and the UI's sends, which take the same lock, must not wait with it.
  // Only this thread connects or removes targets, so the pointers stay valid.
  std::vector<std::tuple<TNetClientObject*, std::string, uint16_t>> due;
  {
    cv::TLockGuard lk(Targets);
    for (int i = Targets.List.Count() - 1; i >= 0 && !Terminated(); --i) {
      auto* t = static_cast<TNetClientObject*>(Targets.List.GetItem(i));
      std::string ip;
      uint16_t port = 0;
      if (t->CheckReconnect(ip, port)) due.emplace_back(t, std::move(ip), port);
    }
  }
  for (auto& [target, ip, port] : due) {
    if (Terminated()) break;
    ConnectingIP_ = ip;
    ConnectingPort_ = port;
    LastConnectError_ = 0;
    TClientRef c = Connect(ip, port);
    if (!c) {
      // Still disconnected, tried again on a later pass; the log has one
      // line for the whole outage, not one per attempt.
      if (target->OutageConnectFailed()) {
        const int err = LastConnectError();
        WriteLog(fmt::format("无法连接工作站{}:{}，错误号={}（{}），将自动重试，{}时再记录", ip, port, err,
                             err != 0 ? std::strerror(err) : "原因不明", ConnectIsAnswer() ? "连上" : "登录成功"),
                 cv::logEngine);
      }
      continue;
    }
    const int id = c->GetId();
    bool inOutage = false;
    {
      cv::TLockGuard lk(Targets);
      target->SetConnected(id);
      cv::TLockGuard tl(*target);
      inOutage = target->InOutage;
    }
    if (!inOutage)
      WriteLog(fmt::format("已连上工作站{}:{}", ip, port), cv::logEngine);
    else if (ConnectIsAnswer())
      Answered(*target, ip, port);
    // Queued while the connection is held: it cannot end before this notice
    // is in, so its disconnect notice always comes after.
    Queue.Push(Notice(cmdConnected, ip, port, id));
  }
}

void TNetClientSocketServer::Execute() {
  while (!Terminated()) {
    DispatchQueued();
    if (Terminated()) break;
    HeartbeatSweep();
    ReconnectSweep();
    OutageSweep();
    if (!Terminated()) DoIdle();
  }
}
