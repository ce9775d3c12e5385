#pragma once
// One TCP connection of the engine (TSocketClient), the counted hold that
// keeps it live while a thread outside the engine uses it (TClientRef), and
// the records and send pieces the two share with the engine.

#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/recursive_lock.h"
#include "base/thread_annotations.h"
#include "net/completion_port.h"

// Overlapped-pointer values that carry a command instead of an I/O record.
inline cv::TOverlapped* const SHUTDOWN_FLAG = reinterpret_cast<cv::TOverlapped*>(uintptr_t{0xFFFFFFFF});
inline cv::TOverlapped* const CLOSE_FLAG = reinterpret_cast<cv::TOverlapped*>(uintptr_t{0xFFFFFFFE});
// Asks a worker to release a connection whose last reference was dropped by
// a thread that must not release it itself (a user thread inside a send).
inline cv::TOverlapped* const RELEASE_FLAG = reinterpret_cast<cv::TOverlapped*>(uintptr_t{0xFFFFFFFD});
// Hands a connection to a worker, which runs its OnResume (TSocketServer::PostResume).
inline cv::TOverlapped* const RESUME_FLAG = reinterpret_cast<cv::TOverlapped*>(uintptr_t{0xFFFFFFFC});

inline constexpr uint8_t OP_SEND = 2;
inline constexpr uint8_t OP_RECV = 3;
// The watch of a connection that receives nothing for now (WatchPeer).
inline constexpr uint8_t OP_WATCH = 4;
// Largest receive: OnRead gets at most this many bytes at a time. A receive
// lands in the performing worker's own buffer, so asking for more than a
// packet costs an idle connection nothing; and a read that fills less than
// it asked for shows the socket empty, so the next receive waits for new data
// instead of making a system call that finds none.
inline constexpr int IO_BUFFER_SIZE = 65536;
static_assert(IO_BUFFER_SIZE <= static_cast<int>(cv::TCompletionPort::THREAD_BUFFER));
// Queued nodes one send in flight may carry: one gathered system call moves
// up to this many nodes.
inline constexpr int SEND_BATCH_NODES = 32;
inline constexpr int FIRST_CLIENT_ID = 1000;

// One I/O record. The port hands back the address of Overlapped (the first
// member), through which a worker finds the record and its operation. It
// holds no data: a receive goes into the buffer of the worker that performs
// it, a send goes out of the queued nodes.
struct TIOData {
  cv::TOverlapped Overlapped;
  uint32_t Len = 0;  // bytes requested by the operation in flight
  uint8_t Op = 0;
};

// Bytes that never change once made and that many connections may send at
// once (the station's packed lists): queued by reference, never copied.
using TSharedBytes = std::shared_ptr<const std::string>;

// One piece of a send: Bytes are copied when queued, unless Shared holds them
// (Bytes then lies inside *Shared and the queue keeps a reference instead).
struct TSendPiece {
  std::string_view Bytes;
  TSharedBytes Shared;
};

// One queued piece of outgoing data: its own copy of one or more pieces, or a
// part of a shared buffer. The nodes of one Send and the bytes they copied
// are one allocation (Block), freed with its last node: a login's answer and
// lists cost one allocation, not one per piece.
struct TSendNodeBlock;
struct TSendNode {
  const char* Data = nullptr;
  int Len = 0;
  TSendNode* Next = nullptr;
  TSharedBytes Shared;  // set when Data lies in a shared buffer
  TSendNodeBlock* Block = nullptr;
};

// SO_KEEPALIVE := 0. Returns 0 or the errno.
int DisableKeepAlive(int Socket);

class TSocketServer;

// One TCP connection of the engine.
//
// Threads: the engine's workers call the completion handlers (one receive and
// one send in flight at most, so OnRead of one connection never runs on two
// workers at once); any thread may Send and Close while it holds the
// connection (a TClientRef, or inside TSocketServer::SendToClient, which
// holds it for the caller).
// Sending: on one of the engine's workers, a send to a connection with
// nothing queued goes to the system at once, straight from the caller's
// bytes; only what the system does not take is queued, and a send the system
// takes at once is finished by that worker. Any other thread (the station's
// data thread) queues its bytes and a worker makes the system calls, so many
// seats' bytes move side by side. The send in flight carries up to
// SEND_BATCH_NODES queued nodes in one gathered system call; the nodes leave
// the queue only once the system has taken all their bytes, so a partial
// write simply goes on from where it stopped.
// Receiving: the one receive in flight reads into the buffer of the worker
// that performs it, and OnRead runs on that worker: an idle connection holds
// no receive memory.
// Lifetime: the engine owns the object (see TSocketServer), from the creation
// hook that makes it to its end in the pool or at shutdown. `Pending` counts
// the holds on the connection: 1 while it is live, one per operation in
// flight and one per TClientRef. The engine releases the connection
// (OnDisconnect, back to the pool for a later connection) only when it drops
// to 0, and frees the object only once it is released, or at shutdown when no
// thread is left that could hold it.
class TSocketClient {
 public:
  using TDisconnectEvent = std::function<void()>;
  // Buffer holds Len bytes followed by a zero byte. False stops receiving.
  using TReadEvent = std::function<bool(char* Buffer, int Len)>;

  TSocketClient();
  virtual ~TSocketClient();
  TSocketClient(const TSocketClient&) = delete;
  TSocketClient& operator=(const TSocketClient&) = delete;

  // Prepares the object for a new connection. Descendants extend it.
  virtual void Reset();
  // Before pooling: frees the send queue and forgets the connection.
  void Clear();

  // Sends Data (what the system does not take at once is copied and queued,
  // kept together and in order). Returns Len, or 0 when Len < 1 or
  // Len > MaxDataLen, or when the queue would pass MaxQueued (see below).
  int Send(const void* Data, int Len);
  // Sends the pieces, in order and kept together, as one run of bytes:
  // several packets for one peer cost one hand-over to the system instead of
  // one each. Pieces are copied when they must wait, except shared ones,
  // which the queue holds by reference until they are sent. Every piece must
  // hold 1 .. MaxDataLen bytes. Returns the bytes taken, or 0 (nothing sent
  // or queued) when a piece breaks that rule or there is no piece. A peer
  // that does not read lets the queue grow: when bytes are already queued and
  // these would take the queue past MaxQueued (when set), nothing is sent or
  // queued, the line is logged and the connection is closed. One run into an
  // empty queue is never refused for its size.
  int Send(std::span<const TSendPiece> Pieces);
  int Send(std::span<const std::string_view> Pieces);
  // Closes the connection (logged); errors go to DoError.
  void Close();
  // Closes the socket once: the first caller shuts it down, closes it, frees
  // the send queue and posts the close notice; returns close()'s result. Later
  // calls return 0 and do nothing.
  int CloseSocket();

  void PostRecv(TIOData& RecvData);
  // What the next receive asks for: IO_BUFFER_SIZE, unless a descendant
  // wants less (it keeps what it cannot take yet).
  virtual uint32_t RecvSize() const { return IO_BUFFER_SIZE; }
  // Has a connection that receives nothing for now (no receive in flight:
  // its reader is behind) watched for its peer going away, unless a watch
  // is on already (which then reports a peer already gone just the same).
  // When the peer resets or shuts down its end, the engine closes the
  // connection; either way, once it is closed, OnWatchEnd runs (on a
  // worker). The caller holds the connection.
  void WatchPeer();
  // The watch has ended: PeerGone, or the connection was closed.
  void WatchCompleted(bool PeerGone);
  // Buffer holds the Len bytes received, with room for a zero behind them.
  void ReadCompleted(int Len, char* Buffer);
  // Starts the next send unless one is in flight or nothing is left. Sends
  // that complete at once are handled here, until one must wait.
  void PostSend(TIOData& SendData) REQUIRES(SendLock);
  // Len bytes of the send in flight are out: drops them and sends on.
  void WriteCompleted(int Len, TIOData& Record);
  void ClearSendQueue();
  void DoError(int ErrorCode);
  void DoDisconnect();
  // Writes Line to the engine log within the budget of the peer's address
  // (TSocketServer::LogPeer); straight to the log when no engine owns it.
  void LogPeer(std::string_view Kind, const std::string& Line);
  void SetOnRead(TReadEvent Event) { OnRead = std::move(Event); }
  void SetOnDisconnect(TDisconnectEvent Event) { OnDisconnect = std::move(Event); }
  void SetOnWatchEnd(TDisconnectEvent Event) { OnWatchEnd = std::move(Event); }
  void SetOnResume(TDisconnectEvent Event) { OnResume = std::move(Event); }

  int GetId() const { return Id.load(); }
  // Send operations (system calls) started on this object (statistics).
  uint32_t GetSendOps() const { return SendOps.load(std::memory_order_relaxed); }
  // Receive system calls made for this object so far (statistics; 0 once
  // it is closed).
  uint32_t GetReceiveCalls();
  // Bytes accepted by Send and not yet taken by the system.
  int64_t GetQueuedBytes();
  bool IsOpen() const { return Socket.load() != -1; }

  // Events: set while the object is not live (construction, Reset).
  TDisconnectEvent OnDisconnect;
  TReadEvent OnRead;
  TDisconnectEvent OnWatchEnd;
  TDisconnectEvent OnResume;
  cv::TCompletionPort* CompletionPort = nullptr;
  int MaxDataLen = 8192;
  int64_t MaxQueued = 0;  // the send queue's bound, copied from the server; 0: none
  std::string IP;  // written at set-up, before any handler runs
  TQRSync SendLock;  // guards the send queue, Sending and SendData
  // The one receive in flight uses RecvData; only the worker holding it does.
  TIOData RecvData;
  TIOData WatchData;  // the one watch (WatchPeer); only the port touches it
  TIOData SendData GUARDED_BY(SendLock);
  std::atomic<int> Id{0};
  TSendNode* SendHead GUARDED_BY(SendLock) = nullptr;
  TSendNode* SendTail GUARDED_BY(SendLock) = nullptr;
  // The set-up or the last received data: sends do not count, so a peer
  // that never answers is timed out however much it is sent.
  std::atomic<uint32_t> LastActive{0};
  std::atomic<uint32_t> PooledAt{0};
  std::atomic<int> Socket{-1};
  bool Sending GUARDED_BY(SendLock) = false;
  std::atomic<int> Pending{0};
  TSocketServer* Owner = nullptr;

 private:
  friend class TSocketServer;
  int CloseSocket(bool PostNotice);
  // A receive or send (What, for the log) that could not be started: Err is
  // reported and logged, and the connection closed.
  void FailPost(const char* What, int Err);
  // A handler of this connection threw What while Where: reported, logged,
  // and the connection closed.
  void Failed(const char* Where, const char* What);
  // Queues the pieces' bytes from byte Skip of the run on.
  void AppendNodes(std::span<const TSendPiece> Pieces, size_t Skip) REQUIRES(SendLock);
  void AppendNode(TSendNode* Node) REQUIRES(SendLock);
  void DropSent(int Len) REQUIRES(SendLock);
  void CountQueued(int64_t Delta) REQUIRES(SendLock);

  // The bytes of the queue's head node already sent. Sending is true while a
  // send is in flight or being started.
  int HeadSent GUARDED_BY(SendLock) = 0;
  int64_t Queued GUARDED_BY(SendLock) = 0;  // the queued nodes' unsent bytes (shared ones included)
  iovec SendVec[SEND_BATCH_NODES] GUARDED_BY(SendLock) = {};  // the send in flight's buffers
  std::atomic<uint32_t> SendOps{0};                               // written under SendLock only

  cv::TIoHandle* Io = nullptr;  // the port's handle of Socket; valid while Pending > 0
  bool Announced = false;       // OnConnect ran (or StartClient returned it): OnDisconnect is owed
  size_t Slot_ = 0;             // its place in the engine's list of live connections
};

// A counted hold on a live connection, for a thread outside the engine (the
// station's data thread, a sender, the seat's connection manager). While one
// exists the connection is not released: no OnDisconnect, no reuse for
// another connection, and its object is not freed, not even by the engine's
// shutdown, which waits for every hold to go. Its socket may still close
// meanwhile (IsOpen tells). Hold it only for the work at hand: a connection
// that is held cannot end.
//
// Thread contract: a TClientRef belongs to one thread at a time; moving it
// hands the hold over. Made by TSocketServer (FindClient, StartClient).
class TClientRef {
 public:
  TClientRef() = default;
  TClientRef(std::nullptr_t) {}
  TClientRef(TClientRef&& Other) noexcept : Client_(Other.Client_) { Other.Client_ = nullptr; }
  TClientRef& operator=(TClientRef&& Other) noexcept;
  TClientRef(const TClientRef&) = delete;
  TClientRef& operator=(const TClientRef&) = delete;
  ~TClientRef() { reset(); }

  TSocketClient* get() const { return Client_; }
  TSocketClient* operator->() const { return Client_; }
  TSocketClient& operator*() const { return *Client_; }
  explicit operator bool() const { return Client_ != nullptr; }
  friend bool operator==(const TClientRef& A, std::nullptr_t) { return A.Client_ == nullptr; }
  // Lets the hold go (the connection may end from now on).
  void reset();

 private:
  friend class TSocketServer;
  // Takes over a hold already counted in Client->Pending and in the
  // engine's count of holds.
  explicit TClientRef(TSocketClient* Client) : Client_(Client) {}

  TSocketClient* Client_ = nullptr;
};
