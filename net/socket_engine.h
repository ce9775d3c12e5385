#pragma once
// The TCP connection engine of both programs: one completion port, worker
// threads that take its completions, a watch thread for idle time-outs and
// pool housekeeping, and (on the station) an accept thread. Every connection
// is a TSocketClient (or descendant, net/socket_client.h) known by a client
// id from 1000 upward; released connection objects wait in a pool for reuse.
// The engine moves bytes only; framing is its users' business.
//
// On Linux: the listener sets SO_REUSEADDR; stopping shuts the listening
// socket down (closing it would not wake the blocked accept); sends use
// MSG_NOSIGNAL; a descriptor number is reused by the system at once, so the
// port knows connections by handle, never by number, and a handle outlives
// every event that could name it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/event.h"
#include "base/hash_line.h"
#include "base/log.h"
#include "base/log_throttle.h"
#include "base/mutex.h"
#include "base/recursive_lock.h"
#include "base/thread_annotations.h"
#include "net/completion_port.h"
#include "net/socket_client.h"

// Engine error codes passed to OnError.
inline constexpr int ERR_ACCEPT_STOPPED = 9996;
inline constexpr int ERR_ACCEPT_FAILED = 9997;
inline constexpr int ERR_BAD_OPERATION = 9998;
inline constexpr int ERR_HANDLER_EXCEPTION = 9999;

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
// Ownership: the engine owns its threads and every connection object it
// made: a live one in Clients, a released one in Pool, and on its way between
// the two in the hands of the one thread that moves it. The id table only
// points at live ones. A connection is released (OnDisconnect, into the pool)
// when its last hold goes (see TSocketClient), so a pooled object is held by
// nobody; it is freed when it has waited PoolAgeMs. Shutdown frees every
// object, only once the engine's threads have stopped and every TClientRef is
// gone: a thread that holds one must let it go before the engine is
// destroyed, or the destruction waits for it.
class TSocketServer {
 public:
  using TAcceptEvent = std::function<bool(const std::string& IP)>;
  using TConnectEvent = std::function<void(const std::string& IP, int ClientId)>;
  // Makes a connection object of the user's kind, handed to the engine.
  using TCreateClientEvent = std::function<std::unique_ptr<TSocketClient>()>;
  using TErrorEvent = std::function<void(int ErrorCode, int ClientId)>;
  // A peer's line on its way to LogPeer's budget: true when the handler took it over (the
  // engine then writes nothing). Called on the thread that logs; it must not call back.
  using TPeerLogEvent = std::function<bool(const std::string& IP, std::string_view Kind, const std::string& Line)>;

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
  // given. TimeoutSeconds 0: a blocking connect. The connection is
  // registered like an accepted one and its first receive is posted; the
  // caller gets a hold on it (empty, with DoError and client id 0, on
  // failure).
  TClientRef StartClient(const std::string& IP, uint16_t Port, int TimeoutSeconds, const std::string& LocalIP = "");

  // Queues Data for connection ClientId. Returns Len, or 0 when Len < 1,
  // Len > MaxDataLen, no live connection has that id, or the engine is
  // shutting down. Never reaches another connection that took over the object.
  int SendToClient(const void* Data, int Len, int ClientId);
  // The same for several pieces sent as one run (see TSocketClient::Send):
  // returns their total, or 0 when nothing was queued.
  int SendToClient(std::span<const std::string_view> Pieces, int ClientId);
  int SendToClient(std::span<const TSendPiece> Pieces, int ClientId);
  void CloseClient(int ClientId);
  // Hands the connection Hold holds to a worker, which runs its OnResume:
  // work on a connection (cutting what it received) that should not be done
  // on the calling thread. The hold goes with it and is let go after.
  void PostResume(TClientRef Hold);
  // A hold on the live connection ClientId; empty when no live connection has
  // that id or the engine is shutting down.
  TClientRef FindClient(int ClientId);
  void AllSocketClientClose();

  void SetTimeOut(int Seconds) { TimeOut.store(Seconds); }
  void SetOnAccept(TAcceptEvent Event) { OnAccept = std::move(Event); }
  void SetOnConnect(TConnectEvent Event) { OnConnect = std::move(Event); }
  void SetOnCreateClient(TCreateClientEvent Event) { OnCreateClient = std::move(Event); }
  void SetOnError(TErrorEvent Event) { OnError = std::move(Event); }
  void SetOnPeerLog(TPeerLogEvent Event) { OnPeerLog = std::move(Event); }
  void SetMaxDataLen(int Len) { MaxDataLen.store(Len); }
  // Bytes one connection may have queued for sending (see TSocketClient::Send);
  // 0 (the default): no bound. Copied into each new connection.
  void SetMaxSendQueue(int64_t Bytes) { MaxSendQueue.store(Bytes); }
  int64_t GetMaxSendQueue() const { return MaxSendQueue.load(); }
  void DoError(int ClientId, int ErrorCode);

  // Writes Line to the engine log, as noise (cv::logNoise), unless the peer
  // at IP has written many lines of Kind lately: an address gets its first
  // lines of each kind, then one line per interval with the count (see
  // cv::TLogThrottle). Kind also
  // names the lines in that count. Kept per address, not per connection, so
  // a peer that reconnects as fast as it can cannot fill the log. OnPeerLog,
  // when set, may take the line first. Safe from any thread.
  void LogPeer(const std::string& IP, std::string_view Kind, const std::string& Line);

  // Housekeeping periods (ms): the watch thread's wait, the least time between
  // two runs of each watch job, and the age at which a pooled object is freed.
  void SetWatchTimings(uint32_t WaitMs, uint32_t JobIntervalMs, uint32_t PoolAgeMs);

  int GetClientCount() EXCLUDES(ClientsLock);
  int GetPoolCount() EXCLUDES(PoolLock);
  int GetWorkerCount() const { return WorkerCount; }
  uint32_t GetTimeOut() const { return TimeOut.load(); }
  // Bytes queued for sending on every connection together.
  int64_t GetQueuedBytes() const { return QueuedBytes_.load(); }
  int GetMaxDataLen() const { return MaxDataLen.load(); }
  // Accepts that failed (the system's error), and connections OnAccept refused.
  uint64_t GetFailedAccepts() const { return FailedAccepts_.load(); }
  uint64_t GetRefusedAccepts() const { return RefusedAccepts_.load(); }

 protected:
  // Stops taking connections and refuses new holds and calls, then ends the
  // accept thread, the workers and the watch thread (which closes every
  // socket on its way out). The connection objects stay: a descendant stops
  // its own users of them (a data thread) next, then calls Shutdown.
  void StopThreads() EXCLUDES(ThreadsLock_);
  // StopThreads, then waits until no thread holds a connection or is inside
  // a call, then frees every connection object (announced ones get their
  // OnDisconnect first). The destructor calls it; a descendant calls it in
  // its own destructor so that no worker runs into its half-destroyed parts.
  void Shutdown();

  // A descendant's own housekeeping, on the watch thread after each of its
  // passes (about once a second, WatchWaitMs): no seat request waits for it.
  // A descendant whose override uses its own members stops the threads
  // (StopThreads) before they go.
  virtual void OnWatch() {}

  std::atomic<int> TimeOut{30};
  TAcceptEvent OnAccept;
  TConnectEvent OnConnect;
  TCreateClientEvent OnCreateClient;
  TErrorEvent OnError;
  TPeerLogEvent OnPeerLog;
  std::atomic<int> MaxDataLen{8192};
  std::atomic<int64_t> MaxSendQueue{0};

 private:
  class TIocpWorkThread;
  class TIocpWatchThread;
  class TIocpAcceptThread;
  friend class TIocpWorkThread;
  friend class TIocpWatchThread;
  friend class TIocpAcceptThread;
  friend class TSocketClient;
  friend class TClientRef;
  friend class TUserCall;

  // Starts the workers and the watch thread unless they run; false once
  // Shutdown has ended them.
  bool StartThreads() EXCLUDES(ThreadsLock_);
  void CreateWorkThreads() REQUIRES(ThreadsLock_);
  void FreeWorkThreads() REQUIRES(ThreadsLock_);
  void HandleAccept(int Socket, const std::string& IP) EXCLUDES(ClientsLock);
  bool AcceptCondition(const std::string& IP);
  // The accept thread's failed accept (Err: errno): logged with its cause,
  // once per interval for each cause; out of descriptors, the thread waits
  // for a connection to be released (or a moment) before it tries again, so
  // that it does not spin on the connection still waiting to be accepted.
  void AcceptFailed(int Err);
  // A descriptor was closed: wakes the accept thread waiting for one.
  void DescriptorFreed();
  std::unique_ptr<TSocketClient> AllocClient(int Socket) REQUIRES(ClientsLock) EXCLUDES(PoolLock);
  void PoolUnannounced(std::unique_ptr<TSocketClient> Client) EXCLUDES(PoolLock);
  void NextClientId() REQUIRES(ClientsLock) EXCLUDES(IdsLock);
  bool BindCompletionPort(int Socket, TSocketClient* Client);
  // Registers the object (id table and Clients, which owns it from now on).
  TSocketClient* AddClient(std::unique_ptr<TSocketClient> Client) REQUIRES(ClientsLock) EXCLUDES(IdsLock);
  // Takes the object out of Clients (and the id table) and hands it back.
  std::unique_ptr<TSocketClient> RemoveClient(TSocketClient* Client) REQUIRES(ClientsLock) EXCLUDES(IdsLock);
  void HandleCompletion(const cv::TCompletion& C);
  // A completion's handler threw (What): reported, logged, and the
  // connection closed.
  void CompletionFailed(TSocketClient* Client, const char* What);
  void FreeClient(TSocketClient* Client);
  void ReleaseClient(TSocketClient* Client) EXCLUDES(ClientsLock, PoolLock, IdsLock);
  void FreeAllClients() EXCLUDES(ClientsLock, IdsLock);
  void ClearPool() EXCLUDES(PoolLock);
  void DoWatch();
  void CheckPoolClients() EXCLUDES(PoolLock);
  void CheckTimeOut() EXCLUDES(ClientsLock);

  // Holds taken by engine code and by TClientRef (see TSocketClient's Pending).
  TClientRef RefById(int ClientId) EXCLUDES(IdsLock);
  void DropRef(TSocketClient* Client);  // releases through a worker when last

  // The watch thread's own.
  uint32_t TimeOutStamp = 0, PoolStamp = 0;
  // The id the next connection gets.
  int LastId GUARDED_BY(ClientsLock) = FIRST_CLIENT_ID;
  const int WorkerCount;
  // The live connections, owned; each knows its place (Slot_), so that one
  // leaves in constant time.
  std::vector<std::unique_ptr<TSocketClient>> Clients GUARDED_BY(ClientsLock);
  // Written under ClientsLock and IdsLock, read under either.
  TIntHashLine ClientIds GUARDED_BY(IdsLock){1024};
  TQRSync ClientsLock ACQUIRED_BEFORE(PoolLock, IdsLock);
  // The released objects, owned, oldest first.
  std::deque<std::unique_ptr<TSocketClient>> Pool GUARDED_BY(PoolLock);
  TQRSync PoolLock ACQUIRED_BEFORE(IdsLock);
  cv::TMutex IdsLock;
  cv::TCompletionPort CompletionPort;
  // The threads: the workers and the watch thread made by the first Listen
  // or StartClient (from any thread, hence the lock), the accept thread by
  // Listen; StopThreads ends them (accept thread first, then the workers,
  // then the watch thread) and no thread starts after it.
  cv::TMutex ThreadsLock_;
  bool ThreadsEnded_ GUARDED_BY(ThreadsLock_) = false;
  std::vector<std::unique_ptr<TIocpWorkThread>> Workers GUARDED_BY(ThreadsLock_);
  std::unique_ptr<TIocpWatchThread> WatchThread GUARDED_BY(ThreadsLock_);
  std::unique_ptr<TIocpAcceptThread> AcceptThread;
  std::atomic<int> ListenSocket{-1};
  std::atomic<int> BoundPort_{0};
  std::atomic<uint32_t> WatchWaitMs{1000}, WatchJobMs{10000}, PoolAgeMs{60000};
  bool ThreadsStopped_ = false;
  bool ShutDown_ = false;
  // Holds from threads outside the engine: every TClientRef and every call
  // in progress (a send, a close, a connect being registered). Shutdown
  // waits for them before it frees connection objects, and refuses new ones
  // once Stopping_ is set.
  std::atomic<int> Holds_{0};
  std::atomic<bool> Stopping_{false};
  std::atomic<int64_t> QueuedBytes_{0};
  cv::TLogThrottle LogBudget_;
  // Failed accepts: one line per cause per interval, with the count.
  cv::TLogThrottle AcceptLog_;
  std::atomic<uint64_t> FailedAccepts_{0}, RefusedAccepts_{0};
  // Set by the accept thread while it waits for a descriptor (AcceptFailed).
  std::atomic<bool> AwaitingDescriptor_{false};
  cv::TEvent DescriptorFreed_{false, false};
};
