#include "net/socket_engine.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/cpu_count.h"
#include "base/log.h"
#include "net/engine_threads.h"
#include "net/socket_options.h"

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

// The engine log's budget: FirstLines of a kind in full, then a count.
cv::TLogThrottleOptions EngineLog(int FirstLines = cv::TLogThrottleOptions().FirstLines) {
  cv::TLogThrottleOptions o;
  o.FirstLines = FirstLines;
  o.LogIndex = cv::logEngine;
  return o;
}

// Longest wait of the accept thread for a descriptor to be freed.
constexpr uint32_t kDescriptorWaitMs = 100;

TIOData* RecordOf(cv::TOverlapped* ov) { return reinterpret_cast<TIOData*>(ov); }

// Takes one hold unless the object is already on its way to release.
bool TryRef(TSocketClient* c) {
  int n = c->Pending.load();
  while (n > 0) {
    if (c->Pending.compare_exchange_weak(n, n + 1)) return true;
  }
  return false;
}

}  // namespace

// Counts a user thread's call into the engine as a hold for the length of a
// scope (see TSocketServer::Holds_).
class TUserCall {
 public:
  explicit TUserCall(TSocketServer* s) : S(s) {
    // Counted before Stopping_ is read: a shutdown that has not seen this
    // call has set Stopping_ first, and the call sees that.
    S->Holds_.fetch_add(1);
    Ok = !S->Stopping_.load();
  }
  ~TUserCall() { S->Holds_.fetch_sub(1); }
  TUserCall(const TUserCall&) = delete;
  TUserCall& operator=(const TUserCall&) = delete;
  TSocketServer* S;
  bool Ok;
};

TSocketServer::TSocketServer(uint16_t WorkerCount)
    : WorkerCount(WorkerCount != 0 ? WorkerCount : GetCPUCount() * 2 + 2),
      LogBudget_(EngineLog()),
      AcceptLog_(EngineLog(1)) {
  TimeOutStamp = PoolStamp = cv::GetTickCount();
}

TSocketServer::~TSocketServer() { Shutdown(); }

bool TSocketServer::StartThreads() {
  cv::TLockGuard lk(ThreadsLock_);
  if (ThreadsEnded_) return false;
  if (!Workers.empty()) return true;
  try {
    CreateWorkThreads();
    WatchThread = std::make_unique<TIocpWatchThread>(this);
    WatchThread->Start();
  } catch (...) {
    // End the threads already started; the shutdown notice they leave in the
    // port would end any later worker too, so the engine stays without.
    FreeWorkThreads();
    WatchThread.reset();
    ThreadsEnded_ = true;
    throw;
  }
  return true;
}

void TSocketServer::CreateWorkThreads() {
  // The workers live as long as the engine and all take from the port.
  CompletionPort.UseWorkerSets(WorkerCount);
  Workers.reserve(static_cast<size_t>(WorkerCount));
  for (int i = 0; i < WorkerCount; ++i) {
    Workers.push_back(std::make_unique<TIocpWorkThread>(this));
    Workers.back()->Start();
  }
}

void TSocketServer::FreeWorkThreads() {
  for (size_t i = 0; i < Workers.size(); ++i) CompletionPort.Post(0, nullptr, nullptr);
  CompletionPort.Post(0, nullptr, SHUTDOWN_FLAG);
  Workers.clear();  // each waits for its thread
}

void TSocketServer::StopThreads() {
  if (ThreadsStopped_) return;
  ThreadsStopped_ = true;
  Stopping_ = true;
  // Stop taking connections first, so none is set up while the rest goes down.
  if (AcceptThread) AcceptThread->Terminate();
  int ls = ListenSocket.exchange(-1);
  if (ls >= 0) ::shutdown(ls, SHUT_RDWR);  // closing alone would not wake the blocked accept
  AcceptThread.reset();
  if (ls >= 0) ::close(ls);
  cv::TLockGuard lk(ThreadsLock_);
  ThreadsEnded_ = true;
  FreeWorkThreads();
  WatchThread.reset();
}

void TSocketServer::Shutdown() {
  if (ShutDown_) return;
  ShutDown_ = true;
  StopThreads();
  // A thread outside the engine may still hold a connection or be inside a
  // send or a close: no object goes before it has let go.
  while (Holds_.load() > 0) std::this_thread::yield();
  FreeAllClients();
  ClearPool();
}

bool TSocketServer::Listen(const std::string& IP, int Port) {
  if (AcceptThread != nullptr || ThreadsStopped_ || !StartThreads()) return false;
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    int err = errno;
    WriteLog(fmt::format("IOCP的Listen创建Socket失败，错误号={}", err), cv::logEngine);
    DoError(0, err);
    return false;
  }
  int r = DisableKeepAlive(s);
  WriteLog(fmt::format("取消监听Socket的TCP内部心跳返回值={}", r), cv::logEngine);
  int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(Port));
  bool addrOk = IP == "0.0.0.0" ? (addr.sin_addr.s_addr = htonl(INADDR_ANY), true)
                                : inet_pton(AF_INET, IP.c_str(), &addr.sin_addr) == 1;
  if (!addrOk || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = addrOk ? errno : EINVAL;
    WriteLog(fmt::format("IOCP的Listen绑定失败，IP={}，端口={}，错误号={}", IP, Port, err), cv::logEngine);
    ::close(s);
    DoError(0, err);
    return false;
  }
  // Listening here rather than on the accept thread lets the caller learn of
  // a failure.
  if (::listen(s, SOMAXCONN) != 0) {
    int err = errno;
    WriteLog(fmt::format("IOCP的Listen监听失败，端口={}，错误号={}", Port, err), cv::logEngine);
    ::close(s);
    DoError(0, err);
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  BoundPort_ = ntohs(addr.sin_port);
  ListenSocket = s;
  AcceptThread = std::make_unique<TIocpAcceptThread>(this);
  AcceptThread->Start();
  return true;
}

bool TSocketServer::AcceptCondition(const std::string& IP) { return !OnAccept || OnAccept(IP); }

void TSocketServer::HandleAccept(int Socket, const std::string& IP) {
  // The idle sweep runs on the watch thread only: walking every connection
  // here would make a storm of connects cost the square of its size.
  cv::TLockGuard lk(ClientsLock);
  std::unique_ptr<TSocketClient> made = AllocClient(Socket);
  made->IP = IP;
  // Bound before it is registered: once its id can be found, a send may
  // reach the port at once.
  if (!BindCompletionPort(Socket, made.get())) {
    int err = errno;
    DoError(made->Id, err);
    LogPeer(IP, "绑定完成端口失败",
            fmt::format("IOCP的HandleAccept绑定完成端口失败，准备强行关闭CloseSocket，句柄={}", made->Id.load()));
    PoolUnannounced(std::move(made));
    return;
  }
  made->Pending = 1;
  TSocketClient* c = AddClient(std::move(made));
  if (OnConnect) OnConnect(IP, c->Id);
  c->Announced = true;
  if (c->Socket.load() != -1) c->PostRecv(c->RecvData);
}

bool TSocketServer::BindCompletionPort(int Socket, TSocketClient* Client) {
  int err = 0;
  cv::TIoHandle* h = CompletionPort.Associate(Socket, Client, err);
  if (h == nullptr) {
    errno = err;
    return false;
  }
  Client->Io = h;
  return true;
}

TSocketClient* TSocketServer::AddClient(std::unique_ptr<TSocketClient> Client) {
  TSocketClient* c = Client.get();
  {
    cv::TLockGuard ids(IdsLock);
    ClientIds.Add(c->Id, c);
  }
  c->Slot_ = Clients.size();
  Clients.push_back(std::move(Client));
  return c;
}

std::unique_ptr<TSocketClient> TSocketServer::RemoveClient(TSocketClient* Client) {
  {
    cv::TLockGuard ids(IdsLock);
    ClientIds.Remove(Client->Id);
  }
  const size_t at = Client->Slot_;
  std::unique_ptr<TSocketClient> out = std::move(Clients[at]);
  if (at + 1 != Clients.size()) {
    Clients[at] = std::move(Clients.back());
    Clients[at]->Slot_ = at;
  }
  Clients.pop_back();
  return out;
}

std::unique_ptr<TSocketClient> TSocketServer::AllocClient(int Socket) {
  int id = LastId;
  NextClientId();
  std::unique_ptr<TSocketClient> c;
  {
    cv::TLockGuard pl(PoolLock);
    if (!Pool.empty()) {
      c = std::move(Pool.front());
      Pool.pop_front();
    }
  }
  if (c == nullptr && OnCreateClient) c = OnCreateClient();
  if (c == nullptr) c = std::make_unique<TSocketClient>();
  c->Reset();
  c->Socket = Socket;
  c->Id = id;
  c->Owner = this;
  c->CompletionPort = &CompletionPort;
  c->MaxDataLen = MaxDataLen.load();
  c->MaxQueued = MaxSendQueue.load();
  return c;
}

// Never registered nor announced, so no disconnect notice is owed: straight
// back to the pool.
void TSocketServer::PoolUnannounced(std::unique_ptr<TSocketClient> Client) {
  Client->CloseSocket(false);
  Client->Clear();
  cv::TLockGuard pl(PoolLock);
  Pool.push_back(std::move(Client));
}

void TSocketServer::NextClientId() {
  cv::TLockGuard ids(IdsLock);
  void* dummy;
  do {
    LastId = LastId == INT32_MAX ? FIRST_CLIENT_ID : LastId + 1;
    if (LastId < FIRST_CLIENT_ID) LastId = FIRST_CLIENT_ID;
  } while (ClientIds.Find(LastId, dummy));
}

TClientRef TSocketServer::StartClient(const std::string& IP, uint16_t Port, int TimeoutSeconds,
                                      const std::string& LocalIP) {
  if (!StartThreads()) return nullptr;
  // The connect runs before any engine lock is taken (it may take as long as
  // the system's connect takes), and before the call counts as a hold that
  // Shutdown waits for.
  int err = 0;
  int s = CreateSocket(IP.c_str(), AF_INET, SOCK_STREAM, 0, Port, TimeoutSeconds, err,
                       LocalIP.empty() ? nullptr : LocalIP.c_str());
  if (s == -1) {
    DoError(0, err);
    return nullptr;
  }
  TUserCall call(this);
  if (!call.Ok) {
    ::close(s);
    return nullptr;
  }
  int r = DisableKeepAlive(s);
  if (r != 0) WriteLog(fmt::format("取消客户端模式下准备连接服务端的Socket={}的TCP内部心跳返回值={}", s, r), cv::logEngine);
  cv::TLockGuard lk(ClientsLock);
  std::unique_ptr<TSocketClient> made = AllocClient(s);
  if (!BindCompletionPort(s, made.get())) {
    DoError(0, errno);
    WriteLog(fmt::format("IOCP的StartClient绑定完成端口失败，准备强行关闭CloseSocket，句柄={}", made->Id.load()), cv::logEngine);
    PoolUnannounced(std::move(made));
    return nullptr;
  }
  // Live, and held by the caller: the caller's hold is one more.
  made->Pending = 2;
  made->Announced = true;
  TSocketClient* c = AddClient(std::move(made));
  c->PostRecv(c->RecvData);
  Holds_.fetch_add(1);
  return TClientRef(c);
}

TClientRef TSocketServer::RefById(int ClientId) {
  // Counted before Stopping_ is read, as TUserCall does.
  Holds_.fetch_add(1);
  if (!Stopping_.load()) {
    TSocketClient* c = nullptr;
    {
      cv::TLockGuard ids(IdsLock);
      void* p = nullptr;
      // While the id is in the table the object is neither pooled nor freed;
      // the hold keeps it from release until it is dropped.
      if (ClientIds.Find(ClientId, p) && p != nullptr && TryRef(static_cast<TSocketClient*>(p)))
        c = static_cast<TSocketClient*>(p);
    }
    if (c != nullptr) {
      if (c->Id.load() == ClientId) return TClientRef(c);
      DropRef(c);
    }
  }
  Holds_.fetch_sub(1);
  return nullptr;
}

void TSocketServer::DropRef(TSocketClient* Client) {
  if (Client->Pending.fetch_sub(1) == 1) CompletionPort.Post(0, Client, RELEASE_FLAG);
}

int TSocketServer::SendToClient(const void* Data, int Len, int ClientId) {
  if (Len < 1 || Len > MaxDataLen.load()) return 0;
  const TSendPiece one{std::string_view(static_cast<const char*>(Data), static_cast<size_t>(Len)), nullptr};
  return SendToClient(std::span(&one, 1), ClientId);
}

int TSocketServer::SendToClient(std::span<const std::string_view> Pieces, int ClientId) {
  std::vector<TSendPiece> pieces;
  pieces.reserve(Pieces.size());
  for (const std::string_view& p : Pieces) pieces.push_back(TSendPiece{p, nullptr});
  return SendToClient(std::span<const TSendPiece>(pieces), ClientId);
}

int TSocketServer::SendToClient(std::span<const TSendPiece> Pieces, int ClientId) {
  if (Pieces.empty()) return 0;
  TClientRef c = RefById(ClientId);
  return c ? c->Send(Pieces) : 0;
}

void TSocketServer::CloseClient(int ClientId) {
  TClientRef c = RefById(ClientId);
  if (!c) return;
  LogPeer(c->IP, "服务端关闭", fmt::format("IOCP服务端关闭句柄={}", ClientId));
  c->Close();
}

TClientRef TSocketServer::FindClient(int ClientId) { return RefById(ClientId); }

void TSocketServer::PostResume(TClientRef Hold) {
  TSocketClient* c = Hold.Client_;
  if (c == nullptr) return;
  // The count in Pending goes with the posted item (a worker drops it); the
  // one in Holds_ goes now: a shutdown does not wait for an item its
  // stopped workers never take, and frees the object anyway.
  Hold.Client_ = nullptr;
  Holds_.fetch_sub(1);
  CompletionPort.Post(0, c, RESUME_FLAG);
}

void TSocketServer::AllSocketClientClose() {
  cv::TLockGuard lk(ClientsLock);
  for (const auto& c : Clients) {
    WriteLog(fmt::format("AllSocketClientClose，句柄={}", c->Id.load()), cv::logEngine);
    c->Close();
  }
}

void TSocketServer::DoError(int ClientId, int ErrorCode) {
  if (OnError) OnError(ErrorCode, ClientId);
}

void TSocketServer::LogPeer(const std::string& IP, std::string_view Kind, const std::string& Line) {
  if (!cv::LogEnabled(cv::logEngine)) return;
  if (OnPeerLog && OnPeerLog(IP, Kind, Line)) return;
  if (LogBudget_.Admit(IP, Kind, fmt::format("{}的“{}”记录", IP, Kind))) WriteLog(Line, cv::logEngine | cv::logNoise);
}

void TSocketServer::AcceptFailed(int Err) {
  FailedAccepts_.fetch_add(1);
  DoError(0, ERR_ACCEPT_FAILED);
  const bool outOfDescriptors = Err == EMFILE || Err == ENFILE || Err == ENOBUFS || Err == ENOMEM;
  const std::string cause = fmt::format("错误号={}（{}）", Err, std::strerror(Err));
  if (AcceptLog_.Admit("accept", std::to_string(Err), "IOCP接受连接失败，" + cause))
    WriteLog(fmt::format("IOCP接受连接失败，{}{}", cause,
                         outOfDescriptors ? "，文件描述符或内存已用尽，待有连接释放后再接受" : ""),
             cv::logEngine | cv::logNoise);
  if (!outOfDescriptors) return;
  // The connection that could not be taken still waits in the backlog, and
  // accept would fail on it at once: wait until a connection's descriptor is
  // closed, or a moment (a descriptor freed elsewhere in the process).
  AwaitingDescriptor_ = true;
  DescriptorFreed_.WaitFor(kDescriptorWaitMs);
  AwaitingDescriptor_ = false;
}

void TSocketServer::DescriptorFreed() {
  if (AwaitingDescriptor_.load(std::memory_order_relaxed)) DescriptorFreed_.SetEvent();
}

void TSocketServer::SetWatchTimings(uint32_t WaitMs, uint32_t JobIntervalMs, uint32_t PoolAge) {
  WatchWaitMs = WaitMs;
  WatchJobMs = JobIntervalMs;
  PoolAgeMs = PoolAge;
  cv::TLockGuard lk(ThreadsLock_);
  if (WatchThread) WatchThread->Event.SetEvent();
}

int TSocketServer::GetClientCount() {
  cv::TLockGuard lk(ClientsLock);
  return static_cast<int>(Clients.size());
}

int TSocketServer::GetPoolCount() {
  cv::TLockGuard lk(PoolLock);
  return static_cast<int>(Pool.size());
}

void TSocketServer::HandleCompletion(const cv::TCompletion& C) {
  auto* client = static_cast<TSocketClient*>(C.Key);
  if (client && C.Overlapped == CLOSE_FLAG) {
    FreeClient(client);
    return;
  }
  if (client && C.Overlapped == RELEASE_FLAG) {
    ReleaseClient(client);
    return;
  }
  if (client && C.Overlapped == RESUME_FLAG) {
    try {
      if (client->OnResume) client->OnResume();
    } catch (const std::exception& e) {
      CompletionFailed(client, e.what());
    } catch (...) {
      CompletionFailed(client, "未知异常");
    }
    FreeClient(client);  // the hold PostResume handed over
    return;
  }
  if (client == nullptr || C.Overlapped == nullptr) return;  // a wake-up
  // From here on the completion holds one reference of an operation.
  try {
    if (RecordOf(C.Overlapped)->Op == OP_WATCH) {
      client->WatchCompleted(C.Success);  // a watch ends by the close too: not an error
    } else if (!C.Success) {
      LogPeer(client->IP, "工作线程异常",
              fmt::format("IOCP工作线出现异常，传输字节数={}，获取状态返回={}，错误号={}，IOData={}，SocketData={}",
                          C.Bytes, BoolText(C.Success), C.Error, BoolText(true), BoolText(true)));
      client->CloseSocket();
    } else {
      TIOData* rec = RecordOf(C.Overlapped);
      if (C.Bytes == 0 && rec->Op == OP_RECV) {
        client->CloseSocket();  // the peer closed its end
      } else {
        if (rec->Op == OP_SEND) {
          client->WriteCompleted(static_cast<int>(C.Bytes), *rec);
        } else if (rec->Op == OP_RECV) {
          client->LastActive = cv::GetTickCount();
          client->ReadCompleted(static_cast<int>(C.Bytes), C.Buffer);
        } else {
          DoError(client->Socket.load(), ERR_BAD_OPERATION);
        }
      }
    }
  } catch (const std::exception& e) {
    CompletionFailed(client, e.what());
  } catch (...) {
    CompletionFailed(client, "未知异常");
  }
  FreeClient(client);
}

void TSocketServer::CompletionFailed(TSocketClient* Client, const char* What) {
  DoError(Client->Socket.load(), ERR_HANDLER_EXCEPTION);
  LogPeer(Client->IP, "处理完成异常",
          fmt::format("IOCP处理完成通知时发生异常，关闭句柄={}，错误信息{}", Client->Id.load(), cv::EscapeForLog(What)));
  // Whatever the handler left undone, the connection is in no state to go on.
  Client->CloseSocket();
}

void TSocketServer::FreeClient(TSocketClient* Client) {
  if (Client->Pending.fetch_sub(1) == 1) ReleaseClient(Client);
}

void TSocketServer::ReleaseClient(TSocketClient* Client) {
  cv::TLockGuard lk(ClientsLock);
  if (Client->Socket.load() != -1) {
    LogPeer(Client->IP, "释放时关闭",
            fmt::format("IOCP的FreeClient发现Socket句柄还存在，准备强行关闭CloseSocket，句柄={}", Client->Id.load()));
    Client->CloseSocket(false);
  }
  Client->PooledAt = cv::GetTickCount();
  std::unique_ptr<TSocketClient> c = RemoveClient(Client);
  if (c->Announced) c->DoDisconnect();
  c->Announced = false;
  CompletionPort.Retire(c->Io);
  c->Io = nullptr;
  c->Clear();
  cv::TLockGuard pl(PoolLock);
  Pool.push_back(std::move(c));
}

void TSocketServer::FreeAllClients() {
  // The workers have stopped and nobody holds a connection (Shutdown): every
  // object still registered goes now.
  cv::TLockGuard lk(ClientsLock);
  while (!Clients.empty()) {
    std::unique_ptr<TSocketClient> c = RemoveClient(Clients.back().get());
    if (c->Announced) c->DoDisconnect();
    c->Socket = -1;  // the port owns and closes the descriptor
    CompletionPort.Retire(c->Io);
    c->Io = nullptr;
    c->Clear();
  }
}

void TSocketServer::ClearPool() {
  cv::TLockGuard pl(PoolLock);
  Pool.clear();
}

void TSocketServer::DoWatch() {
  // A stamp at or ahead of the tick means the tick wrapped: start over from now.
  auto due = [this](uint32_t& Stamp) {
    const uint32_t now = cv::GetTickCount();
    if (now > Stamp && now - Stamp < WatchJobMs.load()) return false;
    const bool wrapped = now <= Stamp;
    Stamp = now;
    return !wrapped;
  };
  if (due(PoolStamp)) CheckPoolClients();
  if (due(TimeOutStamp)) CheckTimeOut();
  // Counts of addresses that went quiet are written now, not at their next line.
  LogBudget_.Sweep();
  AcceptLog_.Sweep();
  OnWatch();
}

void TSocketServer::CheckPoolClients() {
  cv::TLockGuard pl(PoolLock);
  uint32_t now = cv::GetTickCount();
  for (size_t i = Pool.size(); i-- > 0;) {
    TSocketClient* c = Pool[i].get();
    uint32_t at = c->PooledAt.load();
    if (at >= now) {
      c->PooledAt = now;
    } else if (now - at >= PoolAgeMs.load()) {
      Pool.erase(Pool.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void TSocketServer::CheckTimeOut() {
  cv::TLockGuard lk(ClientsLock);
  uint32_t now = cv::GetTickCount();
  uint32_t limit = static_cast<uint32_t>(TimeOut.load()) * 1000u;
  for (size_t i = Clients.size(); i-- > 0;) {
    TSocketClient* c = Clients[i].get();
    uint32_t last = c->LastActive.load();
    if (last >= now) {
      c->LastActive = now;
    } else if (now - last >= limit) {
      LogPeer(c->IP, "接收超时", fmt::format("客户端对象接收数据超时，句柄={}，超时时间={}秒", c->Id.load(), TimeOut.load()));
      c->Close();
    }
  }
}
