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
#include <new>
#include <thread>
#include <vector>

#include "net/socket_options.h"
#include "base/cpu_count.h"
#include "base/clock.h"
#include "base/log.h"

// The nodes of one Send, then the bytes they copied.
struct alignas(alignof(TSendNode)) TSendNodeBlock {
  int Live = 0;  // nodes not yet freed
  TSendNode* Nodes() { return reinterpret_cast<TSendNode*>(this + 1); }
};
static_assert(sizeof(TSendNodeBlock) % alignof(TSendNode) == 0);

namespace {

const char* BoolText(bool b) { return b ? "True" : "False"; }

TIOData* RecordOf(cv::TOverlapped* ov) { return reinterpret_cast<TIOData*>(ov); }

// Takes one reference unless the object is already on its way to release.
bool TryRef(TSocketClient* c) {
  int n = c->Pending.load();
  while (n > 0) {
    if (c->Pending.compare_exchange_weak(n, n + 1)) return true;
  }
  return false;
}

void FreeNode(TSendNode* node) {
  TSendNodeBlock* block = node->Block;
  node->~TSendNode();
  // Nodes are freed under their connection's send lock: a plain count will do.
  if (--block->Live == 0) ::operator delete(block);
}

void FreeNodes(TSendNode* node) {
  while (node) {
    TSendNode* next = node->Next;
    FreeNode(node);
    node = next;
  }
}

}  // namespace

// Marks a user thread's call into the engine for the length of a scope.
class TUserCall {
 public:
  explicit TUserCall(TSocketServer* s) : S(s) {
    S->UserCalls_.fetch_add(1);
    Ok = !S->Stopping_.load();
  }
  ~TUserCall() { S->UserCalls_.fetch_sub(1); }
  TUserCall(const TUserCall&) = delete;
  TUserCall& operator=(const TUserCall&) = delete;
  TSocketServer* S;
  bool Ok;
};

int DisableKeepAlive(int Socket) {
  int off = 0;
  return setsockopt(Socket, SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off) == 0 ? 0 : errno;
}

// ---------------------------------------------------------------- TSocketClient

TSocketClient::TSocketClient() {
  Reset();
  RecvData.Op = OP_RECV;
  LastActive = cv::GetTickCount();
}

TSocketClient::~TSocketClient() { ClearSendQueue(); }

void TSocketClient::Reset() {
  cv::TLockGuard lk(SendLock);
  Sending = false;
  IP.clear();
  LastActive = cv::GetTickCount();
  PooledAt = cv::GetTickCount();
  SendHead = SendTail = nullptr;  // Clear freed the nodes before pooling
  HeadSent = 0;
  Pending = 0;
  Announced = false;
}

void TSocketClient::Clear() {
  IP.clear();
  PooledAt = cv::GetTickCount();
  Socket = -1;
  ClearSendQueue();
  Id = 0;
}

void TSocketClient::ClearSendQueue() {
  cv::TLockGuard lk(SendLock);
  FreeNodes(SendHead);
  SendHead = SendTail = nullptr;
  HeadSent = 0;
  CountQueued(-Queued);
}

void TSocketClient::CountQueued(int64_t Delta) {
  if (Delta == 0) return;
  Queued += Delta;
  if (Owner) Owner->QueuedBytes_.fetch_add(Delta);
}

uint32_t TSocketClient::GetReceiveCalls() {
  cv::TLockGuard lk(SendLock);
  return Io != nullptr && CompletionPort != nullptr && IsOpen() ? CompletionPort->ReceiveCalls(Io) : 0;
}

int64_t TSocketClient::GetQueuedBytes() {
  cv::TLockGuard lk(SendLock);
  return Queued;
}

void TSocketClient::DoError(int ErrorCode) {
  if (Owner) Owner->DoError(Id, ErrorCode);
}

void TSocketClient::DoDisconnect() {
  if (OnDisconnect) OnDisconnect();
}

int TSocketClient::Send(const void* Data, int Len) {
  if (Len < 1) return 0;
  const TSendPiece one{std::string_view(static_cast<const char*>(Data), static_cast<size_t>(Len)), nullptr};
  return Send(std::span(&one, 1));
}

int TSocketClient::Send(std::span<const std::string_view> Pieces) {
  std::vector<TSendPiece> pieces;
  pieces.reserve(Pieces.size());
  for (const std::string_view& p : Pieces) pieces.push_back(TSendPiece{p, nullptr});
  return Send(std::span<const TSendPiece>(pieces));
}

int TSocketClient::Send(std::span<const TSendPiece> Pieces) {
  size_t total = 0;
  for (const TSendPiece& p : Pieces) {
    if (p.Bytes.empty() || p.Bytes.size() > static_cast<size_t>(MaxDataLen)) return 0;
    total += p.Bytes.size();
  }
  if (total == 0 || total > static_cast<size_t>(INT32_MAX)) return 0;
  int64_t queued;
  {
    cv::TLockGuard lk(SendLock);
    queued = Queued;
    if (MaxQueued <= 0 || queued == 0 || queued + static_cast<int64_t>(total) <= MaxQueued) {
      size_t sent = 0;
      // A thread of the port's own sends at once: it would perform the send
      // anyway. Any other thread queues, and a worker moves the bytes.
      if (!Sending && SendHead == nullptr && Io != nullptr && Socket.load() != -1 && CompletionPort->IsWorker()) {
        // Nothing queued or in flight: the system takes what it can straight
        // from the caller's bytes, and only the rest is queued.
        iovec vec[SEND_BATCH_NODES];
        int count = 0;
        for (const TSendPiece& p : Pieces) {
          if (count == SEND_BATCH_NODES) break;
          vec[count++] = iovec{const_cast<char*>(p.Bytes.data()), p.Bytes.size()};
        }
        // Counted before the call: the peer may have every byte (and a test
        // may look) before this thread runs again; taken back if none went.
        const uint32_t ops = SendOps.load(std::memory_order_relaxed);
        SendOps.store(ops + 1, std::memory_order_relaxed);
        const int64_t r = CompletionPort->TrySendV(Io, vec, count);
        if (r > 0) {
          sent = static_cast<size_t>(r);
        } else {
          SendOps.store(ops, std::memory_order_relaxed);
        }
      }
      if (sent < total) {
        AppendNodes(Pieces, sent);
        CountQueued(static_cast<int64_t>(total - sent));
        if (!Sending) PostSend(SendData);
      }
      return static_cast<int>(total);
    }
  }
  WriteLog(fmt::format("{}不接收数据，发送队列已有{}字节，再加{}字节将超过上限{}字节，关闭连接，其Socket句柄={}", IP,
                       queued, total, MaxQueued, Id.load()), cv::logEngine);
  Close();
  return 0;
}

void TSocketClient::AppendNode(TSendNode* Node) {
  (SendTail ? SendTail->Next : SendHead) = Node;
  SendTail = Node;
}

void TSocketClient::AppendNodes(std::span<const TSendPiece> Pieces, size_t Skip) {
  // Consecutive copied pieces share one node; a shared piece is a node of
  // its own that points into its buffer. First count both, then make them
  // all in one block.
  size_t nodes = 0, bytes = 0;
  for (size_t i = 0, skip = Skip; i < Pieces.size();) {
    if (skip >= Pieces[i].Bytes.size()) {
      skip -= Pieces[i].Bytes.size();
      ++i;
      continue;
    }
    ++nodes;
    if (Pieces[i].Shared) {
      ++i;
      skip = 0;
      continue;
    }
    for (; i < Pieces.size() && !Pieces[i].Shared; ++i, skip = 0) bytes += Pieces[i].Bytes.size() - skip;
  }
  if (nodes == 0) return;
  void* mem = ::operator new(sizeof(TSendNodeBlock) + nodes * sizeof(TSendNode) + bytes);
  auto* block = new (mem) TSendNodeBlock;
  block->Live = static_cast<int>(nodes);
  TSendNode* node = block->Nodes();
  char* out = reinterpret_cast<char*>(node + nodes);
  for (size_t i = 0; i < Pieces.size();) {
    if (Skip >= Pieces[i].Bytes.size()) {
      Skip -= Pieces[i].Bytes.size();
      ++i;
      continue;
    }
    auto* n = new (node++) TSendNode;
    n->Block = block;
    if (Pieces[i].Shared) {
      n->Data = Pieces[i].Bytes.data() + Skip;
      n->Len = static_cast<int>(Pieces[i].Bytes.size() - Skip);
      n->Shared = Pieces[i].Shared;
      AppendNode(n);
      Skip = 0;
      ++i;
      continue;
    }
    n->Data = out;
    for (; i < Pieces.size() && !Pieces[i].Shared; ++i, Skip = 0) {
      const std::string_view b = Pieces[i].Bytes.substr(Skip);
      std::memcpy(out, b.data(), b.size());
      out += b.size();
    }
    n->Len = static_cast<int>(out - n->Data);
    AppendNode(n);
  }
}

void TSocketClient::PostSend(TIOData& Record) {
  for (;;) {
    int count = 0;
    uint32_t total = 0;
    int skip = HeadSent;
    for (TSendNode* node = SendHead; node && count < SEND_BATCH_NODES; node = node->Next) {
      SendVec[count++] = iovec{const_cast<char*>(node->Data) + skip, static_cast<size_t>(node->Len - skip)};
      total += static_cast<uint32_t>(node->Len - skip);
      skip = 0;
    }
    Sending = count > 0;
    if (!Sending) return;
    Record.Op = OP_SEND;
    Record.Len = total;
    Record.Overlapped = {};
    int err;
    int64_t now = -1;
    if (Socket.load() == -1 || Io == nullptr) {
      err = EBADF;
    } else {
      // The reference is the completion's; a send taken at once has none.
      ++Pending;
      SendOps.store(SendOps.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      if (CompletionPort->IsWorker())
        err = CompletionPort->SendV(Io, &Record.Overlapped, SendVec, count, &now);
      else
        err = CompletionPort->DeferSendV(Io, &Record.Overlapped, SendVec, count);
      if (err != 0 || now >= 0) Owner->DropRef(this);
    }
    if (err == 0) {
      if (now < 0) return;  // a worker gets the completion
      DropSent(static_cast<int>(now));
      continue;
    }
    DoError(err);
    if (err == EBADF)
      WriteLog(fmt::format("IOCP在Post发送时，发生错误，Socket句柄是无效句柄，其内部句柄={}，错误号={}", Id.load(), err), cv::logEngine);
    else
      WriteLog(fmt::format("IOCP在Post发送时，发生错误，关闭句柄={}，错误号={}", Id.load(), err), cv::logEngine);
    Close();
    return;
  }
}

void TSocketClient::DropSent(int Len) {
  // After a close freed the queue, a send still in flight drops nothing.
  const int total = Len;
  while (Len > 0 && SendHead) {
    int left = SendHead->Len - HeadSent;
    if (Len < left) {
      HeadSent += Len;
      Len = 0;
      break;
    }
    Len -= left;
    HeadSent = 0;
    TSendNode* node = SendHead;
    SendHead = node->Next;
    if (SendHead == nullptr) SendTail = nullptr;
    FreeNode(node);
  }
  CountQueued(-(total - Len));
}

void TSocketClient::WriteCompleted(int Len, TIOData& Record) {
  cv::TLockGuard lk(SendLock);
  if (Len < 0 || static_cast<uint32_t>(Len) > Record.Len) return;
  DropSent(Len);
  PostSend(Record);
}

void TSocketClient::PostRecv(TIOData& Record) {
  try {
    int err;
    if (Socket.load() == -1 || Io == nullptr) {
      err = EBADF;
    } else {
      Record.Op = OP_RECV;
      Record.Len = IO_BUFFER_SIZE;
      Record.Overlapped = {};
      ++Pending;
      // Into the performing worker's own buffer: no memory held while idle.
      err = CompletionPort->Recv(Io, &Record.Overlapped, nullptr, IO_BUFFER_SIZE);
      if (err != 0) Owner->DropRef(this);
    }
    if (err == 0) return;
    DoError(err);
    if (err == EBADF)
      WriteLog(fmt::format("IOCP在Post接收时，发生错误，Socket句柄是无效句柄，其内部句柄={}，错误号={}", Id.load(), err), cv::logEngine);
    else
      WriteLog(fmt::format("IOCP在Post接收时，发生错误，关闭句柄={}，错误号={}", Id.load(), err), cv::logEngine);
    Close();
  } catch (...) {
    DoError(errno);
  }
}

void TSocketClient::ReadCompleted(int Len, char* Buffer) {
  try {
    if (Len > 0 && Buffer != nullptr) {
      Buffer[Len] = 0;
      if (OnRead && OnRead(Buffer, Len) && Socket.load() != -1) PostRecv(RecvData);
    } else if (Socket.load() != -1) {
      PostRecv(RecvData);
    }
  } catch (...) {
  }
}

void TSocketClient::Close() {
  WriteLog(fmt::format("IOCP的TSocketClient.Close方法，准备强行关闭CloseSocket，句柄={}", Id.load()), cv::logEngine);
  if (CloseSocket() == -1) DoError(errno);
}

int TSocketClient::CloseSocket() { return CloseSocket(true); }

int TSocketClient::CloseSocket(bool PostNotice) {
  int old = Socket.exchange(-1);
  if (old == -1) return 0;
  WriteLog(fmt::format("IOCP的客户端对象准备调用CloseSocket，句柄={}", Id.load()), cv::logEngine);
  int result = 0;
  // Io is set before the socket is published and cleared only after release.
  if (Io) result = CompletionPort->Close(Io);
  else result = ::close(old);
  ClearSendQueue();
  if (PostNotice && CompletionPort) CompletionPort->Post(0, this, CLOSE_FLAG);
  return result;
}

// ---------------------------------------------------------------- threads

class TSocketServer::TIocpWorkThread : public cv::TThread {
 public:
  explicit TIocpWorkThread(TSocketServer* s) : Server(s) {}
  ~TIocpWorkThread() override {
    Terminate();
    WaitFor();
  }
  TSocketServer* Server;

 protected:
  void Execute() override {
    while (!Terminated()) {
      cv::TCompletion c;
      Server->CompletionPort.Get(c);
      auto* client = static_cast<TSocketClient*>(c.Key);
      if (c.Overlapped == SHUTDOWN_FLAG) {
        WriteLog(fmt::format("IOCP的工作线程收到SHUTDOWN_FLAG，该工作线程将终止，直接向该完成端口发送SHUTDOWN_FLAG，"
                             "传输字节数={}，获取状态返回={}",
                             c.Bytes, BoolText(c.Success)), cv::logEngine);
        Server->CompletionPort.Post(0, nullptr, SHUTDOWN_FLAG);
        Terminate();
        continue;
      }
      if (Terminated()) {
        WriteLog(fmt::format("IOCP的工作线程终止，传输字节数={}，获取状态返回={}", c.Bytes, BoolText(c.Success)), cv::logEngine);
        if (client) {
          WriteLog(fmt::format("IOCP的工作线程终止，准备强行关闭CloseSocket，句柄={}", client->Id.load()), cv::logEngine);
          client->CloseSocket();
        }
        break;
      }
      Server->HandleCompletion(c);
    }
    Server->CompletionPort.Leave();
  }
};

class TSocketServer::TIocpWatchThread : public cv::TThread {
 public:
  explicit TIocpWatchThread(TSocketServer* s) : Server(s), Event(false, false) {}
  ~TIocpWatchThread() override {
    Terminate();
    Event.SetEvent();
    WaitFor();
  }
  TSocketServer* Server;
  cv::TEvent Event;

 protected:
  void Execute() override {
    while (!Terminated()) {
      Event.WaitFor(Server->WatchWaitMs.load());
      if (Terminated()) break;
      Server->DoWatch();
    }
    WriteLog("TIocpWatchThread结束了，准备关闭所有连接", cv::logEngine);
    Server->AllSocketClientClose();
  }
};

class TSocketServer::TIocpAcceptThread : public cv::TThread {
 public:
  explicit TIocpAcceptThread(TSocketServer* s) : Server(s) {}
  ~TIocpAcceptThread() override {
    Terminate();
    WaitFor();
  }
  TSocketServer* Server;

 protected:
  void Execute() override {
    while (!Terminated()) {
      sockaddr_in addr{};
      socklen_t len = sizeof addr;
      int ls = Server->ListenSocket.load();
      if (ls < 0) return;
      int s = ::accept4(ls, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
      if (Terminated()) {
        if (s >= 0) ::close(s);
        Server->DoError(0, ERR_ACCEPT_STOPPED);
        return;
      }
      if (s < 0) {
        int err = errno;
        Server->DoError(0, ERR_ACCEPT_FAILED);
        // Out of descriptors: the pending connection stays queued, so wait
        // instead of spinning on it.
        if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM) ::usleep(10000);
        continue;
      }
      char text[INET_ADDRSTRLEN] = "0.0.0.0";
      inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
      std::string ip = text;
      if (ip == "0.0.0.0") ip = "127.0.0.1";
      if (!Server->AcceptCondition(ip)) {
        ::close(s);
        Server->DoError(0, ERR_ACCEPT_FAILED);
        continue;
      }
      int r = DisableKeepAlive(s);
      if (r != 0) WriteLog(fmt::format("取消接受连接的Socket={}的TCP内部心跳返回值={}", s, r), cv::logEngine);
      Server->HandleAccept(s, ip);
    }
  }
};

// ---------------------------------------------------------------- TSocketServer

TSocketServer::TSocketServer(uint16_t WorkerCount)
    : WorkerCount(WorkerCount != 0 ? WorkerCount : GetCPUCount() * 2 + 2) {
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

void TSocketServer::Shutdown() {
  if (ShutDown_) return;
  ShutDown_ = true;
  Stopping_ = true;
  // Stop taking connections first, so none is set up while the rest goes down.
  if (AcceptThread) AcceptThread->Terminate();
  int ls = ListenSocket.exchange(-1);
  if (ls >= 0) ::shutdown(ls, SHUT_RDWR);  // closing alone would not wake the blocked accept
  AcceptThread.reset();
  if (ls >= 0) ::close(ls);
  {
    cv::TLockGuard lk(ThreadsLock_);
    ThreadsEnded_ = true;
    FreeWorkThreads();
    WatchThread.reset();
  }
  // A data thread may still be inside a send or a close: let it leave first.
  while (UserCalls_.load() > 0) std::this_thread::yield();
  FreeAllClients();
  ClearPool();
}

bool TSocketServer::Listen(const std::string& IP, int Port) {
  if (AcceptThread != nullptr || ShutDown_ || !StartThreads()) return false;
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
  TSocketClient* c = AllocClient(Socket);
  c->IP = IP;
  // Bound before it is registered: once its id can be found, a send may
  // reach the port at once.
  if (!BindCompletionPort(Socket, c)) {
    int err = errno;
    DoError(c->Id, err);
    WriteLog(fmt::format("IOCP的HandleAccept绑定完成端口失败，准备强行关闭CloseSocket，句柄={}", c->Id.load()), cv::logEngine);
    PoolUnannounced(c);
    return;
  }
  c->Pending = 1;
  AddClient(c);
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

void TSocketServer::AddClient(TSocketClient* Client) {
  {
    cv::TLockGuard ids(IdsLock);
    ClientIds.Add(Client->Id, Client);
  }
  Clients.Add(Client);
}

TSocketClient* TSocketServer::AllocClient(int Socket) {
  int id = LastId;
  NextClientId();
  TSocketClient* c = nullptr;
  {
    cv::TLockGuard pl(PoolLock);
    if (Pool.Count() > 0) {
      c = static_cast<TSocketClient*>(Pool.GetItem(0));
      Pool.Delete(0);
    }
  }
  // From here on the object is the engine's: in Clients or Pool until freed.
  if (c == nullptr && OnCreateClient) c = OnCreateClient();
  if (c == nullptr) c = new TSocketClient;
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
void TSocketServer::PoolUnannounced(TSocketClient* Client) {
  Client->CloseSocket(false);
  Client->Clear();
  cv::TLockGuard pl(PoolLock);
  Pool.Add(Client);
}

void TSocketServer::NextClientId() {
  cv::TLockGuard ids(IdsLock);
  void* dummy;
  do {
    LastId = LastId == INT32_MAX ? FIRST_CLIENT_ID : LastId + 1;
    if (LastId < FIRST_CLIENT_ID) LastId = FIRST_CLIENT_ID;
  } while (ClientIds.Find(LastId, dummy));
}

TSocketClient* TSocketServer::StartClient(const std::string& IP, uint16_t Port, int TimeoutSeconds,
                                          const std::string& LocalIP) {
  if (!StartThreads()) return nullptr;
  // The connect runs before any engine lock is taken (it may take as long as
  // the system's connect takes), and before the call counts as one that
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
  TSocketClient* c;
  {
    cv::TLockGuard lk(ClientsLock);
    c = AllocClient(s);
    if (!BindCompletionPort(s, c)) {
      DoError(0, errno);
      WriteLog(fmt::format("IOCP的StartClient绑定完成端口失败，准备强行关闭CloseSocket，句柄={}", c->Id.load()), cv::logEngine);
      PoolUnannounced(c);
      return nullptr;
    }
    c->Pending = 1;
    c->Announced = true;
    AddClient(c);
    c->PostRecv(c->RecvData);
  }
  return c;
}

TSocketClient* TSocketServer::RefById(int ClientId) {
  cv::TLockGuard ids(IdsLock);
  void* p = nullptr;
  if (!ClientIds.Find(ClientId, p) || p == nullptr) return nullptr;
  auto* c = static_cast<TSocketClient*>(p);
  // While the id is in the table the object is neither pooled nor freed; the
  // reference keeps it from release until DropRef.
  if (!TryRef(c)) return nullptr;
  if (c->Id.load() != ClientId) {
    DropRef(c);
    return nullptr;
  }
  return c;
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
  TUserCall call(this);
  if (!call.Ok) return 0;
  TSocketClient* c = RefById(ClientId);
  if (c == nullptr) return 0;
  int r = c->Send(Pieces);
  DropRef(c);
  return r;
}

void TSocketServer::CloseClient(int ClientId) {
  TUserCall call(this);
  if (!call.Ok) return;
  TSocketClient* c = RefById(ClientId);
  if (c == nullptr) return;
  WriteLog(fmt::format("IOCP服务端关闭句柄={}", ClientId), cv::logEngine);
  c->Close();
  DropRef(c);
}

TSocketClient* TSocketServer::FindClient(int ClientId) {
  cv::TLockGuard ids(IdsLock);
  void* p = nullptr;
  return ClientIds.Find(ClientId, p) ? static_cast<TSocketClient*>(p) : nullptr;
}

void TSocketServer::AllSocketClientClose() {
  cv::TLockGuard lk(ClientsLock);
  for (int i = 0; i < Clients.Count(); ++i) {
    auto* c = static_cast<TSocketClient*>(Clients.GetItem(i));
    WriteLog(fmt::format("AllSocketClientClose，句柄={}", c->Id.load()), cv::logEngine);
    c->Close();
  }
}

void TSocketServer::DoError(int ClientId, int ErrorCode) {
  if (OnError) OnError(ErrorCode, ClientId);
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
  return Clients.Count();
}

int TSocketServer::GetPoolCount() {
  cv::TLockGuard lk(PoolLock);
  return Pool.Count();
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
  if (client == nullptr || C.Overlapped == nullptr) return;  // a wake-up
  // From here on the completion holds one reference of an operation.
  try {
    if (!C.Success) {
      WriteLog(fmt::format("IOCP工作线出现异常，传输字节数={}，获取状态返回={}，错误号={}，IOData={}，SocketData={}",
                           C.Bytes, BoolText(C.Success), C.Error, BoolText(true), BoolText(true)), cv::logEngine);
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
  } catch (...) {
    DoError(client->Socket.load(), ERR_HANDLER_EXCEPTION);
  }
  FreeClient(client);
}

void TSocketServer::FreeClient(TSocketClient* Client) {
  if (Client->Pending.fetch_sub(1) == 1) ReleaseClient(Client);
}

void TSocketServer::ReleaseClient(TSocketClient* Client) {
  cv::TLockGuard lk(ClientsLock);
  if (Client->Socket.load() != -1) {
    WriteLog(fmt::format("IOCP的FreeClient发现Socket句柄还存在，准备强行关闭CloseSocket，句柄={}", Client->Id.load()), cv::logEngine);
    Client->CloseSocket(false);
  }
  Client->PooledAt = cv::GetTickCount();
  {
    cv::TLockGuard ids(IdsLock);
    ClientIds.Remove(Client->Id);
  }
  Clients.Remove(Client);
  if (Client->Announced) Client->DoDisconnect();
  Client->Announced = false;
  CompletionPort.Retire(Client->Io);
  Client->Io = nullptr;
  Client->Clear();
  cv::TLockGuard pl(PoolLock);
  Pool.Add(Client);
}

void TSocketServer::FreeAllClients() {
  cv::TLockGuard lk(ClientsLock);
  while (Clients.Count() > 0) {
    auto* c = static_cast<TSocketClient*>(Clients.GetItem(Clients.Count() - 1));
    Clients.Delete(Clients.Count() - 1);
    {
      cv::TLockGuard ids(IdsLock);
      ClientIds.Remove(c->Id);
    }
    if (c->Announced) c->DoDisconnect();
    c->Socket = -1;  // the port owns and closes the descriptor
    CompletionPort.Retire(c->Io);
    c->Io = nullptr;
    c->Clear();
    delete c;
  }
}

void TSocketServer::ClearPool() {
  cv::TLockGuard pl(PoolLock);
  while (Pool.Count() > 0) {
    auto* c = static_cast<TSocketClient*>(Pool.GetItem(0));
    Pool.Delete(0);
    delete c;
  }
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
}

void TSocketServer::CheckPoolClients() {
  cv::TLockGuard pl(PoolLock);
  uint32_t now = cv::GetTickCount();
  for (int i = Pool.Count() - 1; i >= 0; --i) {
    auto* c = static_cast<TSocketClient*>(Pool.GetItem(i));
    uint32_t at = c->PooledAt.load();
    if (at >= now) {
      c->PooledAt = now;
    } else if (now - at >= PoolAgeMs.load()) {
      Pool.Delete(i);
      delete c;
    }
  }
}

void TSocketServer::CheckTimeOut() {
  cv::TLockGuard lk(ClientsLock);
  uint32_t now = cv::GetTickCount();
  uint32_t limit = static_cast<uint32_t>(TimeOut.load()) * 1000u;
  for (int i = Clients.Count() - 1; i >= 0; --i) {
    auto* c = static_cast<TSocketClient*>(Clients.GetItem(i));
    uint32_t last = c->LastActive.load();
    if (last >= now) {
      c->LastActive = now;
    } else if (now - last >= limit) {
      WriteLog(fmt::format("客户端对象接收数据超时，句柄={}，超时时间={}秒", c->Id.load(), TimeOut.load()), cv::logEngine);
      c->Close();
    }
  }
}
