#include "net/socket_client.h"

#include <errno.h>
#include <fmt/format.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "net/socket_engine.h"

// The nodes of one Send, then the bytes they copied.
struct alignas(alignof(TSendNode)) TSendNodeBlock {
  int Live = 0;  // nodes not yet freed
  TSendNode* Nodes() { return reinterpret_cast<TSendNode*>(this + 1); }
};
static_assert(sizeof(TSendNodeBlock) % alignof(TSendNode) == 0);

namespace {

void FreeNode(TSendNode* node) {
  TSendNodeBlock* block = node->Block;
  node->~TSendNode();
  // Nodes are freed under their connection's send lock: a plain count will
  // do. The block is raw memory that holds the nodes and their bytes, made by
  // AppendNodes with operator new: it goes the same way.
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

int DisableKeepAlive(int Socket) {
  int off = 0;
  return setsockopt(Socket, SOL_SOCKET, SO_KEEPALIVE, &off, sizeof off) == 0 ? 0 : errno;
}

// ---------------------------------------------------------------- TClientRef

TClientRef& TClientRef::operator=(TClientRef&& Other) noexcept {
  if (this != &Other) {
    reset();
    Client_ = Other.Client_;
    Other.Client_ = nullptr;
  }
  return *this;
}

void TClientRef::reset() {
  if (Client_ == nullptr) return;
  TSocketServer* engine = Client_->Owner;
  engine->DropRef(Client_);
  Client_ = nullptr;
  // Last: once the count is down, the engine's shutdown may free the object.
  engine->Holds_.fetch_sub(1);
}

// ---------------------------------------------------------------- TSocketClient

TSocketClient::TSocketClient() {
  Reset();
  RecvData.Op = OP_RECV;
  WatchData.Op = OP_WATCH;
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
  LogPeer("发送队列超限", fmt::format("{}不接收数据，发送队列已有{}字节，再加{}字节将超过上限{}字节，关闭连接，其Socket句柄={}",
                                    IP, queued, total, MaxQueued, Id.load()));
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
  // Raw: one block of memory for the nodes and their bytes, which its last
  // node frees (FreeNode); the queue's nodes point into it.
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
    FailPost("发送", err);
    return;
  }
}

void TSocketClient::FailPost(const char* What, int Err) {
  DoError(Err);
  if (Err == EBADF)
    LogPeer("投递失败", fmt::format("IOCP在Post{}时，发生错误，Socket句柄是无效句柄，其内部句柄={}，错误号={}", What,
                                   Id.load(), Err));
  else
    LogPeer("投递失败", fmt::format("IOCP在Post{}时，发生错误，关闭句柄={}，错误号={}", What, Id.load(), Err));
  Close();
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
      Record.Len = std::min<uint32_t>(RecvSize(), IO_BUFFER_SIZE);
      Record.Overlapped = {};
      ++Pending;
      // Into the performing worker's own buffer: no memory held while idle.
      err = CompletionPort->Recv(Io, &Record.Overlapped, nullptr, Record.Len);
      if (err != 0) Owner->DropRef(this);
    }
    if (err == 0) return;
    FailPost("接收", err);
  } catch (const std::exception& e) {
    Failed("Post接收", e.what());
  } catch (...) {
    Failed("Post接收", "未知异常");
  }
}

void TSocketClient::WatchPeer() {
  if (Socket.load() == -1 || Io == nullptr) return;
  ++Pending;  // the watch's completion's
  if (CompletionPort->WatchGone(Io, &WatchData.Overlapped) != 0) Owner->DropRef(this);
}

void TSocketClient::WatchCompleted(bool PeerGone) {
  if (PeerGone) CloseSocket();
  if (OnWatchEnd) OnWatchEnd();
}

void TSocketClient::Failed(const char* Where, const char* What) {
  DoError(errno);
  LogPeer("处理异常", fmt::format("IOCP在{}时发生异常，关闭句柄={}，错误信息{}", Where, Id.load(), cv::EscapeForLog(What)));
  // Nothing more would be received: the connection would only wait for its
  // idle time-out.
  Close();
}

void TSocketClient::LogPeer(std::string_view Kind, const std::string& Line) {
  if (Owner)
    Owner->LogPeer(IP, Kind, Line);
  else
    WriteLog(Line, cv::logEngine | cv::logNoise);
}

void TSocketClient::ReadCompleted(int Len, char* Buffer) {
  try {
    if (Len > 0 && Buffer != nullptr) {
      Buffer[Len] = 0;
      if (OnRead && OnRead(Buffer, Len) && Socket.load() != -1) PostRecv(RecvData);
    } else if (Socket.load() != -1) {
      PostRecv(RecvData);
    }
  } catch (const std::exception& e) {
    Failed("处理接收的数据", e.what());
  } catch (...) {
    Failed("处理接收的数据", "未知异常");
  }
}

void TSocketClient::Close() {
  LogPeer("强行关闭", fmt::format("IOCP的TSocketClient.Close方法，准备强行关闭CloseSocket，句柄={}", Id.load()));
  if (CloseSocket() == -1) DoError(errno);
}

int TSocketClient::CloseSocket() { return CloseSocket(true); }

int TSocketClient::CloseSocket(bool PostNotice) {
  int old = Socket.exchange(-1);
  if (old == -1) return 0;
  LogPeer("关闭Socket", fmt::format("IOCP的客户端对象准备调用CloseSocket，句柄={}", Id.load()));
  int result = 0;
  // Io is set before the socket is published and cleared only after release.
  if (Io) result = CompletionPort->Close(Io);
  else result = ::close(old);
  if (Owner) Owner->DescriptorFreed();
  ClearSendQueue();
  if (PostNotice && CompletionPort) CompletionPort->Post(0, this, CLOSE_FLAG);
  return result;
}

