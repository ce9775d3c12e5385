#include "net/packet_server.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/clock.h"
#include "base/log.h"
#include "protocol/commands.h"

namespace {

constexpr uint16_t kEmbarMinutes = 10;

}  // namespace

TNetDataThread::TNetDataThread(TNetServer* S)
    : Server(S), Handle(S->Handle), Imprison(S->Imprison), Compress(S->Compress) {}

TNetDataThread::~TNetDataThread() { Stop(); }

void TNetDataThread::Stop() {
  Terminate();
  Server->Queue.CloseEvent();
  WaitFor();
  Pending.Clear();
  Current.reset();
}

void TNetDataThread::Execute() {
  while (!Terminated()) {
    if (Server->Queue.WaitForEvent(5)) {
      Pending.Append(Server->Queue.PopAll());
    } else if (!Server->Queue.HasEvent()) {
      cv::TEvent idle;
      idle.WaitFor(5);  // the queue is closing: do not spin
    }
    while (!Pending.Empty() && !Terminated()) {
      Current = Pending.PopFrontAs<TNetRecvData>();
      DoData(Current.get());
      Current.reset();
    }
    Server->SweepLists();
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
  if (Imprison) EmbarList = std::make_unique<TIPEmbarList>(kEmbarMinutes);
}

TNetServer::~TNetServer() {
  StopServer();
  Queue.CloseEvent();
  // The lists and the queue go with the members.
}

void TNetServer::StopServer() {
  // The engine goes first: its workers and release path push into Queue and
  // read the lists; the data thread reads them too.
  Shutdown();
  DataThread.reset();
  Pool.reset();
}

void TNetServer::SweepLists() {
  if (Imprison && EmbarList) EmbarList->CheckRelease();
  if (WaitCloseList) WaitCloseList->CheckClose();
}

bool TNetServer::Start(cv::IMessageSink* H, int ThreadCount, uint16_t P) {
  if (DataThreadCount >= 1 || P == 0) return false;
  Handle = H;
  Port = P;
  DataThreadCount = std::max(ThreadCount, 1);
  if (DataThreadCount == 1) {
    if (!OnCreateSingleDataThread) return false;
    Queue.CreateEvent();
    WaitCloseList = std::make_unique<TNetWaitCloseList>(this);
    DataThread.reset(OnCreateSingleDataThread());
    if (DataThread == nullptr) return false;
    DataThread->Start();
  } else {
    if (!OnCreatePool || !OnCreateDataThread) return false;
    Pool.reset(OnCreatePool());
    if (Pool == nullptr) return false;
    for (int i = 0; i < DataThreadCount; ++i) {
      TWorkThread* worker = OnCreateDataThread(Pool.get());
      if (worker == nullptr || !Pool->AddThread(worker)) {
        delete worker;
        return false;
      }
    }
    // Made before the dispatcher starts, which sweeps it.
    WaitCloseList = std::make_unique<TNetWaitCloseList>(this);
    // The sweeps that the single data thread runs between its packets.
    Pool->OnIdle = [this] { SweepLists(); };
    if (!Pool->Start()) return false;
  }
  if (!Listen("0.0.0.0", Port)) {
    WriteLog(fmt::format("TNetServer启动失败，无法在端口{}上监听", Port), cv::logEngine);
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

void TNetServer::PushRecvData(TNetRecvData* Packet) {
  if (Pool)
    Pool->AddJob(Packet);
  else
    Queue.Push(Packet);
}
