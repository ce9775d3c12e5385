#pragma once
// The TCP connection engine of both programs: one completion port, worker
// threads that take its completions, a watch thread for idle time-outs and
// pool housekeeping, and (on the station) an accept thread. Every connection
// is a TSocketClient (or descendant) known by a client id from 1000 upward;
// released connection objects wait in a pool for reuse. The engine moves
// bytes only; framing is its users' business.
//
// On Linux: the listener sets SO_REUSEADDR; stopping shuts the listening
// socket down (closing it would not wake the blocked accept); sends use
// MSG_NOSIGNAL; a descriptor number is reused by the system at once, so the
// port knows connections by handle, never by number, and a handle outlives
// every event that could name it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/double_list.h"
#include "base/hash_line.h"
#include "base/mutex.h"
#include "base/recursive_lock.h"
#include "base/thread_annotations.h"
#include "net/completion_port.h"

// Overlapped-pointer values that carry a command instead of an I/O record.
inline cv::TOverlapped* const SHUTDOWN_FLAG = reinterpret_cast<cv::TOverlapped*>(uintptr_t{0xFFFFFFFF});
inline cv::TOverlapped* const CLOSE_FLAG = reinterpret_cast<cv::TOverlapped*>(uintptr_t{0xFFFFFFFE});
// Asks a worker to release a connection whose last reference was dropped by
// a thread that must not release it itself (a user thread inside a send).
inline cv::TOverlapped* const RELEASE_FLAG = reinterpret_cast<cv::TOverlapped*>(uintptr_t{0xFFFFFFFD});

inline constexpr uint8_t OP_SEND = 2;
inline constexpr uint8_t OP_RECV = 3;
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

// Engine error codes passed to OnError.
inline constexpr int ERR_ACCEPT_STOPPED = 9996;
inline constexpr int ERR_ACCEPT_FAILED = 9997;
inline constexpr int ERR_BAD_OPERATION = 9998;
inline constexpr int ERR_HANDLER_EXCEPTION = 9999;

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
// workers at once); any thread may Send and Close while it holds the object
// (see TSocketServer::SendToClient, which holds it for the caller).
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
// Lifetime: owned by the engine. `Pending` counts what can still touch the
// object: 1 while the connection is live, plus one per operation in flight
// and per caller inside SendToClient/CloseClient. The engine releases the
// object (OnDisconnect, pool) only when it drops to 0.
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
  void SetOnRead(TReadEvent Event) { OnRead = std::move(Event); }
  void SetOnDisconnect(TDisconnectEvent Event) { OnDisconnect = std::move(Event); }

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
  cv::TCompletionPort* CompletionPort = nullptr;
  int MaxDataLen = 8192;
  int64_t MaxQueued = 0;  // the send queue's bound, copied from the server; 0: none
  std::string IP;  // written at set-up, before any handler runs
  TQRSync SendLock;  // guards the send queue, Sending and SendData
  // The one receive in flight uses RecvData; only the worker holding it does.
  TIOData RecvData;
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
};

// The engine.
//
// Threads: construct and destroy on one owner thread. Listen, StartClient,
// SendToClient, CloseClient, FindClient and AllSocketClientClose are safe
// from any thread once constructed. Setters and events are for set-up,
// before Listen/StartClient.
// Locks, outermost first: ClientsLock (Clients and ClientIds), PoolLock, a
// connection's SendLock, IdsLock (lookups by id). Callbacks OnConnect and
// OnDisconnect run under ClientsLock; they must not wait for other threads
// that take it.
// Ownership: the engine owns its threads and every connection object, live
// (in Clients) or pooled (in Pool); a pooled object is freed when it has
// waited PoolAgeMs, and every object at Shutdown.
class TSocketServer {
 public:
  using TAcceptEvent = std::function<bool(const std::string& IP)>;
  using TConnectEvent = std::function<void(const std::string& IP, int ClientId)>;
  // Makes a connection object (new) of the user's kind; the engine owns it
  // from then on.
  using TCreateClientEvent = std::function<TSocketClient*()>;
  using TErrorEvent = std::function<void(int ErrorCode, int ClientId)>;

  // WorkerCount 0: processors * 2 + 2 workers. The workers and the watch
  // thread start with the first Listen or StartClient: an engine that is
  // never started runs no thread.
  explicit TSocketServer(uint16_t WorkerCount);
  virtual ~TSocketServer();
  TSocketServer(const TSocketServer&) = delete;
  TSocketServer& operator=(const TSocketServer&) = delete;

  // Binds IP ("0.0.0.0": every address) and Port, listens and starts the
  // accept thread. False (logged, DoError with client id 0) when the socket
  // cannot be made, bound or put to listen, or when already listening.
  bool Listen(const std::string& IP, int Port);
  // The bound port (useful after Listen with port 0), 0 when not listening.
  int ListenPort() const { return BoundPort_.load(); }

  // Connects to IP:Port (seat), from the local address LocalIP when one is
  // given. TimeoutSeconds 0: a blocking connect. The returned connection is
  // registered like an accepted one and its first receive is posted; nullptr
  // (DoError with client id 0) on failure. The pointer stays valid until the
  // connection is released (OnDisconnect).
  TSocketClient* StartClient(const std::string& IP, uint16_t Port, int TimeoutSeconds,
                             const std::string& LocalIP = "");

  // Queues Data for connection ClientId. Returns Len, or 0 when Len < 1,
  // Len > MaxDataLen, no live connection has that id, or the engine is
  // shutting down. Never reaches another connection that took over the object.
  int SendToClient(const void* Data, int Len, int ClientId);
  // The same for several pieces sent as one run (see TSocketClient::Send):
  // returns their total, or 0 when nothing was queued.
  int SendToClient(std::span<const std::string_view> Pieces, int ClientId);
  int SendToClient(std::span<const TSendPiece> Pieces, int ClientId);
  void CloseClient(int ClientId);
  // The live connection object, or nullptr. The pointer is only safe while
  // the caller knows the connection stays live (e.g. a data thread before it
  // handled that connection's disconnect notice).
  TSocketClient* FindClient(int ClientId);
  void AllSocketClientClose();

  void SetTimeOut(int Seconds) { TimeOut.store(Seconds); }
  void SetOnAccept(TAcceptEvent Event) { OnAccept = std::move(Event); }
  void SetOnConnect(TConnectEvent Event) { OnConnect = std::move(Event); }
  void SetOnCreateClient(TCreateClientEvent Event) { OnCreateClient = std::move(Event); }
  void SetOnError(TErrorEvent Event) { OnError = std::move(Event); }
  void SetMaxDataLen(int Len) { MaxDataLen.store(Len); }
  // Bytes one connection may have queued for sending (see TSocketClient::Send);
  // 0 (the default): no bound. Copied into each new connection.
  void SetMaxSendQueue(int64_t Bytes) { MaxSendQueue.store(Bytes); }
  void DoError(int ClientId, int ErrorCode);

  // Housekeeping periods (ms): the watch thread's wait, the least time between
  // two runs of each watch job, and the age at which a pooled object is freed.
  void SetWatchTimings(uint32_t WaitMs, uint32_t JobIntervalMs, uint32_t PoolAgeMs);

  int GetClientCount();
  int GetPoolCount();
  int GetWorkerCount() const { return WorkerCount; }
  uint32_t GetTimeOut() const { return TimeOut.load(); }
  // Bytes queued for sending on every connection together.
  int64_t GetQueuedBytes() const { return QueuedBytes_.load(); }
  int GetMaxDataLen() const { return MaxDataLen.load(); }

 protected:
  // Stops every thread and releases every connection; the destructor calls it,
  // and a descendant calls it first in its own destructor so that no worker
  // runs into its half-destroyed parts.
  void Shutdown();

  std::atomic<int> TimeOut{30};
  TAcceptEvent OnAccept;
  TConnectEvent OnConnect;
  TCreateClientEvent OnCreateClient;
  TErrorEvent OnError;
  std::atomic<int> MaxDataLen{8192};
  std::atomic<int64_t> MaxSendQueue{0};

 private:
  class TIocpWorkThread;
  class TIocpWatchThread;
  class TIocpAcceptThread;

  // Starts the workers and the watch thread unless they run; false once
  // Shutdown has ended them.
  bool StartThreads() EXCLUDES(ThreadsLock_);
  void CreateWorkThreads() REQUIRES(ThreadsLock_);
  void FreeWorkThreads() REQUIRES(ThreadsLock_);
  void HandleAccept(int Socket, const std::string& IP);
  bool AcceptCondition(const std::string& IP);
  TSocketClient* AllocClient(int Socket) REQUIRES(ClientsLock);
  void PoolUnannounced(TSocketClient* Client);
  void NextClientId() REQUIRES(ClientsLock) EXCLUDES(IdsLock);
  bool BindCompletionPort(int Socket, TSocketClient* Client);
  void AddClient(TSocketClient* Client) REQUIRES(ClientsLock) EXCLUDES(IdsLock);
  void HandleCompletion(const cv::TCompletion& C);
  void FreeClient(TSocketClient* Client);
  void ReleaseClient(TSocketClient* Client) EXCLUDES(IdsLock);
  void FreeAllClients() EXCLUDES(IdsLock);
  void ClearPool();
  void DoWatch();
  void CheckPoolClients();
  void CheckTimeOut();

  // References held by engine code (see TSocketClient's Pending).
  TSocketClient* RefById(int ClientId) EXCLUDES(IdsLock);
  void DropRef(TSocketClient* Client);  // releases through a worker when last
  friend class TSocketClient;

  // The watch thread's own.
  uint32_t TimeOutStamp = 0, PoolStamp = 0;
  // The id the next connection gets.
  int LastId GUARDED_BY(ClientsLock) = FIRST_CLIENT_ID;
  const int WorkerCount;
  TDoubleList Clients GUARDED_BY(ClientsLock);
  // Written under ClientsLock and IdsLock, read under either.
  TIntHashLine ClientIds GUARDED_BY(IdsLock){1024};
  TQRSync ClientsLock ACQUIRED_BEFORE(PoolLock, IdsLock);
  TDoubleList Pool GUARDED_BY(PoolLock);
  TQRSync PoolLock ACQUIRED_BEFORE(IdsLock);
  cv::TMutex IdsLock;
  cv::TCompletionPort CompletionPort;
  // The threads: the workers and the watch thread made by the first Listen
  // or StartClient (from any thread, hence the lock), the accept thread by
  // Listen; Shutdown ends them (accept thread first, then the workers, then
  // the watch thread) and no thread starts after it.
  cv::TMutex ThreadsLock_;
  bool ThreadsEnded_ GUARDED_BY(ThreadsLock_) = false;
  std::vector<std::unique_ptr<TIocpWorkThread>> Workers GUARDED_BY(ThreadsLock_);
  std::unique_ptr<TIocpWatchThread> WatchThread GUARDED_BY(ThreadsLock_);
  std::unique_ptr<TIocpAcceptThread> AcceptThread;
  std::atomic<int> ListenSocket{-1};
  std::atomic<int> BoundPort_{0};
  std::atomic<uint32_t> WatchWaitMs{1000}, WatchJobMs{10000}, PoolAgeMs{60000};
  bool ShutDown_ = false;
  // Calls from user threads in progress; Shutdown waits for them before it
  // frees connection objects, and refuses new ones once Stopping_ is set.
  std::atomic<int> UserCalls_{0};
  std::atomic<bool> Stopping_{false};
  std::atomic<int64_t> QueuedBytes_{0};
  friend class TUserCall;
};
