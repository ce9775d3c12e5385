#include "net/packet_server.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/clock.h"
#include "base/free_memory.h"
#include "base/log.h"
#include "protocol/commands.h"
#include "protocol/gbk_codec.h"
#include "protocol/zlib_codec.h"

namespace {

constexpr uint16_t kEmbarMinutes = 10;
constexpr uint32_t kRefusalNoteMs = 10000;

}  // namespace

TNetDataThread::TNetDataThread(TNetServer* S)
    : Server(S), Handle(S->Handle), Imprison(S->Imprison), Compress(S->Compress) {}

TNetDataThread::~TNetDataThread() { Stop(); }

void TNetDataThread::Stop() {
  Terminate();
  Server->Inbox.Wake();
  WaitFor();
  Pending.Clear();
  Current.reset();
}

void TNetDataThread::Execute() {
  // Answers are converted to the wire's code page and compressed on this
  // thread: its converters and compressors are set up now, not while the
  // first seat of the day waits for its lists. A Chinese character ("中")
  // and its code-page bytes: ASCII goes to the wire without iconv, and the
  // lookup may know the character from another thread already, so this
  // thread's converter to the wire is opened by iconv itself.
  std::string warm;
  cv::ZCompress(cv::Utf8ToGbkByIconv(cv::GbkToUtf8("\xD6\xD0")), warm);
  cv::ZCompress(std::string(4096, 'x'), warm);
  while (!Terminated()) {
    if (Server->Inbox.Wait(5)) Server->Inbox.TakeRound(Pending);
    while (!Pending.Empty() && !Terminated()) {
      Current = Pending.PopFrontAs<TNetRecvData>();
      DoData(Current.get());
      Server->Handled(*Current);
      Current.reset();
    }
    Server->SweepLists();
    DoIdle();
  }
}

// ---------------------------------------------------------------- TNetServer

TNetServer::TNetServer(bool Imp, bool Comp, int MaxDataLen, int MaxClientCount, uint16_t WorkerCount)
    : TSocketServer(WorkerCount), MaxClients(MaxClientCount), Imprison(Imp), Compress(Comp) {
  SetOnCreateClient([this]() -> std::unique_ptr<TSocketClient> { return std::make_unique<TNetClient>(this); });
  SetOnAccept([this](const std::string& IP) { return CheckAccept(IP); });
  SetOnConnect([this](const std::string& IP, int ClientId) { OnClientConnect(IP, ClientId); });
  SetMaxDataLen(MaxDataLen);
  SetTimeOut(60);
  if (Imprison) EmbarList = std::make_unique<TIPEmbarList>(kEmbarMinutes);
}

TNetServer::~TNetServer() {
  StopServer();
  // The lists and the inbox go with the members.
}

void TNetServer::StopServer() {
  // The engine's threads go first: its workers push into Inbox and read the
  // lists. Then the data thread, which reads the lists too and may hold a
  // connection (FindClient) while it handles a packet; only then are the
  // connection objects freed.
  StopThreads();
  DataThread.reset();
  Pool.reset();
  // Paused connections' holds go before Shutdown waits for every hold.
  Inbox.Close();
  Shutdown();
}

void TNetServer::OnWatch() {
  // The workers inflated a flood's packets, each into its own allocator
  // arena: once they are handled the memory goes back rather than stay with
  // the process. Here and not on the data thread: giving back a flood's
  // hundred megabytes takes a good part of a second.
  if (Inbox.TakeDrained()) {
    FreeStoredPacketBlocks();
    cv::ReturnFreeMemory();
  }
}

void TNetServer::SweepLists() {
  if (Imprison && EmbarList) EmbarList->CheckRelease();
  if (WaitCloseList) WaitCloseList->CheckClose();
  CheckLogins();
}

bool TNetServer::Start(cv::IMessageSink* H, int ThreadCount, uint16_t P) {
  if (DataThreadCount >= 1 || P == 0) return false;
  Handle = H;
  Port = P;
  DataThreadCount = std::max(ThreadCount, 1);
  if (DataThreadCount == 1) {
    if (!OnCreateSingleDataThread) return false;
    WaitCloseList = std::make_unique<TNetWaitCloseList>(this);
    DataThread = OnCreateSingleDataThread();
    if (DataThread == nullptr) return false;
    DataThread->Start();
  } else {
    if (!OnCreatePool || !OnCreateDataThread) return false;
    Pool = OnCreatePool();
    if (Pool == nullptr) return false;
    for (int i = 0; i < DataThreadCount; ++i) {
      std::unique_ptr<TWorkThread> worker = OnCreateDataThread(Pool.get());
      if (worker == nullptr || !Pool->AddThread(std::move(worker))) return false;
    }
    // Made before the dispatcher starts, which sweeps it.
    WaitCloseList = std::make_unique<TNetWaitCloseList>(this);
    // The sweeps that the single data thread runs between its packets.
    Pool->OnIdle = [this] { SweepLists(); };
    Pool->Inbox = &Inbox;
    Pool->OnJobDone = [this](const TNetRecvData& Packet) { Handled(Packet); };
    if (!Pool->Start()) return false;
  }
  if (!Listen("0.0.0.0", Port)) {
    WriteLog(fmt::format("TNetServer启动失败，无法在端口{}上监听", Port), cv::logEngine);
    return false;
  }
  // Where the seats must connect: the first thing to check when none can.
  WriteLog(fmt::format("TNetServer启动成功，在端口{}上监听", Port), cv::logEngine);
  return true;
}

bool TNetServer::CheckAccept(const std::string& IP) {
  cv::TLockGuard lk(PeersLock_);
  if (GetConnectedCount() >= MaxClients) {
    NoteRefusal(Full_, IP, "连接总数已达上限", MaxClients);
    return false;
  }
  if (MaxClientsPerIP <= 0) return true;
  auto it = Peers_.find(IP);
  if (it == Peers_.end() || it->second.Count < MaxClientsPerIP) return true;
  NoteRefusal(it->second, IP, "该地址的连接数已达上限", MaxClientsPerIP);
  return false;
}

void TNetServer::NoteRefusal(TPeer& Peer, const std::string& IP, const char* Why, int Limit) {
  // A peer that keeps connecting must not flood the log: one line, then at
  // most one every 10 s with the count in between.
  ++Peer.Refused;
  const uint32_t now = cv::GetTickCount();
  if (Peer.Noted && now - Peer.NotedAt < kRefusalNoteMs) return;
  WriteLog(fmt::format("{}请求连接，但{}{}个，拒绝连接（自上次记录起共拒绝{}次）", IP, Why, Limit, Peer.Refused),
           cv::logEngine | cv::logNoise);
  Peer.Refused = 0;
  Peer.NotedAt = now;
  Peer.Noted = true;
}

int TNetServer::ConnectionsFrom(const std::string& IP) {
  cv::TLockGuard lk(PeersLock_);
  auto it = Peers_.find(IP);
  return it == Peers_.end() ? 0 : it->second.Count;
}

int TNetServer::AwaitingLogins() {
  cv::TLockGuard lk(LoginsLock_);
  return static_cast<int>(AwaitingLogin_.size());
}

void TNetServer::LoginArrived(int ClientId) {
  if (LoginTimeOutMs == 0) return;
  cv::TLockGuard lk(LoginsLock_);
  AwaitingLogin_.erase(ClientId);
}

void TNetServer::StopReading(int ClientId) {
  const TClientRef c = FindClient(ClientId);
  if (auto* n = dynamic_cast<TNetClient*>(c.get())) n->StopReading();
}

void TNetServer::PeerGone(const std::string& IP, int ClientId) {
  {
    cv::TLockGuard lk(PeersLock_);
    auto it = Peers_.find(IP);
    if (it != Peers_.end() && --it->second.Count <= 0) Peers_.erase(it);
  }
  if (LoginTimeOutMs == 0) return;
  cv::TLockGuard lk(LoginsLock_);
  AwaitingLogin_.erase(ClientId);
}

void TNetServer::CheckLogins() {
  if (LoginTimeOutMs == 0) return;
  std::vector<TLoginWait> late;
  {
    cv::TLockGuard lk(LoginsLock_);
    const uint32_t now = cv::GetTickCount();
    while (!LoginOrder_.empty() && now - LoginOrder_.front().At >= LoginTimeOutMs) {
      if (AwaitingLogin_.erase(LoginOrder_.front().ClientId) > 0) late.push_back(std::move(LoginOrder_.front()));
      LoginOrder_.pop_front();
    }
  }
  for (const TLoginWait& w : late) {
    LogPeer(w.IP, "未发来登录",
            fmt::format("{}连接后{}秒内未发来登录请求，关闭连接，其Socket句柄={}", w.IP, LoginTimeOutMs / 1000, w.ClientId));
    CloseClient(w.ClientId);
  }
}

void TNetServer::OnClientConnect(const std::string& IP, int ClientId) {
  ConnectedCount.fetch_add(1);
  {
    cv::TLockGuard lk(PeersLock_);
    ++Peers_[IP].Count;
  }
  if (LoginTimeOutMs > 0) {
    cv::TLockGuard lk(LoginsLock_);
    AwaitingLogin_.insert(ClientId);
    LoginOrder_.push_back({ClientId, cv::GetTickCount(), IP});
  }
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdConnected;
  // The notice opens the connection's lane: its packets follow it.
  Inbox.Open(ClientId, std::make_unique<TNetRecvData>(h, nullptr, 0, ClientId, IP));
}

void TNetServer::PushRecvData(std::unique_ptr<TNetRecvData> Packet) { Inbox.Push(nullptr, std::move(Packet)); }

void TNetServer::Handled(const TNetRecvData& Packet) {
  std::vector<TClientRef> resume;
  Inbox.Done(Packet, resume);
  // A connection whose login was on its way cut nothing behind it.
  if (Packet.Header.Command == cmdLogin && !RefusedBeforeLogin.empty()) {
    TClientRef c = FindClient(Packet.ClientId);
    if (auto* n = dynamic_cast<TNetClient*>(c.get()); n != nullptr && n->LoginHandled()) resume.push_back(std::move(c));
  }
  // A worker cuts what the connection kept: inflating its packets is no
  // work for the thread that handles every seat's requests.
  for (TClientRef& hold : resume) PostResume(std::move(hold));
}

void TNetServer::ReleaseRoom(int64_t Bytes) {
  std::vector<TClientRef> resume;
  Inbox.Release(Bytes, resume);
  for (TClientRef& hold : resume) PostResume(std::move(hold));
}
