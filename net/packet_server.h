#pragma once
// The packet server: every connection of the engine cuts its byte stream into
// packets, checks and decompresses them and queues each one as a
// TNetRecvData in its own lane of the server's inbox (net/packet_inbox.h), for
// a single data thread, whose DoData a descendant overrides, or, started with
// more threads, for a pool of workers (net/thread_pool.h).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/locked_maps.h"
#include "base/message_sink.h"
#include "base/mutex.h"
#include "base/object_queue.h"
#include "base/thread.h"
#include "net/ban_list.h"
#include "net/delayed_close_list.h"
#include "net/packet_connection.h"
#include "net/packet_inbox.h"
#include "net/recv_data.h"
#include "net/socket_engine.h"
#include "net/thread_pool.h"
#include "protocol/packet.h"

// Packets one connection may have waiting for the data thread, and their
// bytes (data and object): at the bound it receives nothing more until the
// data thread has worked its lane down to half. A seat sends one request at
// a time and a heartbeat every 25 s, so a seat that meets it is not a seat.
inline constexpr int MAX_UNHANDLED_PACKETS = 32;
inline constexpr int64_t MAX_UNHANDLED_BYTES = 256 * 1024;
// Bytes all connections together may have waiting: 256 connections at their
// bound, or two thousand seats with far more than a request each. Past half
// of it the connections that hold most pause first (see TPacketInbox).
inline constexpr int64_t MAX_UNHANDLED_TOTAL = 64 * 1024 * 1024;
// The work a connection's turn covers: any request a seat makes (a purchase
// of nine lines is about 1 KB) goes in the next round; a packet that inflates
// to 64 KiB only every ninth.
inline constexpr int64_t TURN_BYTES = 8 * 1024;

// The single data thread. DoData and DoIdle run on it only. It takes the
// packets in rounds, one of every connection whose turn it is (see
// TPacketInbox), so each connection's packets come in their order, and a
// connection's backlog delays another's by one round of small packets.
// A descendant must call Stop() first thing in its own destructor, so that
// its overrides are never called on a half-destroyed object.
// Ownership: the packets taken from the server's inbox and not yet handled
// (Pending, Current) are the thread's own; Stop frees them.
class TNetDataThread : public cv::TThread {
 public:
  explicit TNetDataThread(TNetServer* Server);
  ~TNetDataThread() override;

  // Ends the thread: terminate, wake it, wait, free what was taken but not
  // handled (the server frees what is still queued).
  void Stop();

  TNetServer* Server;  // not owned; outlives the thread
  cv::IMessageSink* Handle;
  bool Imprison;
  bool Compress;
  TObjectChain Pending;  // the rest of the round taken from the inbox, not yet handled
  std::unique_ptr<TNetRecvData> Current;

 protected:
  void Execute() override;
  virtual void DoData(TNetRecvData* Packet) {}
  virtual void DoIdle() {}
};

// The station's server.
//
// Threads: create, Start and destroy on the owner thread; GetConnectedCount,
// SendToClient, CloseClient and WaitCloseList are safe from any thread.
// Writers of Inbox: the engine's workers and accept thread, and whoever
// resumes a paused connection; its one reader is the data thread (or the
// pool's dispatcher). Inbox, EmbarList and WaitCloseList lock themselves.
// The ban and delayed-close sweeps run on the data thread, or on the pool's
// dispatcher in the multi-thread mode.
// Ownership: the server owns its data thread or pool, the inbox and both
// lists. Its destructor stops the engine's threads first (whose workers push
// into Inbox and read the lists), then the data thread or pool (the last
// users of the connection objects besides the engine), then closes the
// inbox (freeing its packets and the holds of paused connections), then
// frees the connections and the lists.
class TNetServer : public TSocketServer {
 public:
  // Makes the data thread (not started), handed to the server.
  using TCreateSingleDataThreadEvent = std::function<std::unique_ptr<TNetDataThread>()>;
  // Multi-thread mode: makes the pool (not started), then each worker for it
  // (not started); the server owns the pool, the pool its workers.
  using TCreatePoolEvent = std::function<std::unique_ptr<TThreadPool>()>;
  using TCreateDataThreadEvent = std::function<std::unique_ptr<TWorkThread>(TThreadPool* Pool)>;

  TNetServer(bool Imprison, bool Compress, int MaxDataLen, int MaxClients, uint16_t WorkerCount = 0);
  ~TNetServer() override;

  // Starts the data thread (ThreadCount 1 or less) or a pool of ThreadCount
  // workers, and listens on Port. False when called before, when Port is 0,
  // when the events of the mode are not set, or when the port cannot be
  // bound or listened on (logged). Listening on Port is logged too.
  bool Start(cv::IMessageSink* Handle, int ThreadCount, uint16_t Port);

  int GetConnectedCount() const { return ConnectedCount.load(); }
  // True while fewer than MaxClients connections are live and, when
  // MaxClientsPerIP is set, fewer than that many come from IP. A refusal is
  // logged (at most once per address every 10 s, with the count since).
  bool CheckAccept(const std::string& IP) EXCLUDES(PeersLock_);
  void OnClientConnect(const std::string& IP, int ClientId) EXCLUDES(PeersLock_, LoginsLock_);
  // Hands Packet, which belongs to no connection, to the data thread (or
  // the pool): it has a lane of its own, without bound.
  void PushRecvData(std::unique_ptr<TNetRecvData> Packet);
  // Packet, taken from Inbox, has been handled (by the data thread or a
  // worker of the pool): connections paused for their lane, or for room in
  // the inbox, may receive again.
  void Handled(const TNetRecvData& Packet);
  // Bytes of room reserved for a packet that was not cut after all go back
  // (TPacketInbox::Release): connections waiting for room may receive again.
  void ReleaseRoom(int64_t Bytes);

  // Live connections from IP.
  int ConnectionsFrom(const std::string& IP) EXCLUDES(PeersLock_);
  // Connections whose login has not arrived yet (while LoginTimeOutMs is set).
  int AwaitingLogins() EXCLUDES(LoginsLock_);
  // The connection's login packet has arrived (a worker, as it cuts it).
  void LoginArrived(int ClientId) EXCLUDES(LoginsLock_);
  // The handlers refused the connection ClientId, which has not logged in,
  // and close it in a moment: nothing more of it is read (TNetClient::StopReading).
  void StopReading(int ClientId);
  // The connection has ended (its release, under the engine's ClientsLock).
  void PeerGone(const std::string& IP, int ClientId) EXCLUDES(PeersLock_, LoginsLock_);
  // Closes (logged) every connection whose login has not arrived
  // LoginTimeOutMs after it was set up. The data thread's loop runs it.
  void CheckLogins() EXCLUDES(LoginsLock_);
  void SetOnCreateSingleDataThread(TCreateSingleDataThreadEvent Event) { OnCreateSingleDataThread = std::move(Event); }
  void SetOnCreatePool(TCreatePoolEvent Event) { OnCreatePool = std::move(Event); }
  void SetOnCreateDataThread(TCreateDataThreadEvent Event) { OnCreateDataThread = std::move(Event); }
  // Ends the bans whose time has come, closes the connections whose delay is
  // over and those whose login is late; run by the data thread or the pool's
  // dispatcher on every pass.
  void SweepLists();

  uint16_t Port = 0;
  cv::IMessageSink* Handle = nullptr;
  int MaxClients;
  std::atomic<int> ConnectedCount{0};
  int DataThreadCount = 0;
  bool Imprison;
  bool Compress;
  TPacketInbox Inbox{MAX_UNHANDLED_PACKETS, MAX_UNHANDLED_BYTES, MAX_UNHANDLED_TOTAL, TURN_BYTES};
  std::unique_ptr<TIPEmbarList> EmbarList;  // with Imprison only
  std::unique_ptr<TNetWaitCloseList> WaitCloseList;  // made by Start
  std::unique_ptr<TNetDataThread> DataThread;  // made by Start (one thread)
  std::unique_ptr<TThreadPool> Pool;           // made by Start (several threads)
  TCreateSingleDataThreadEvent OnCreateSingleDataThread;
  TCreatePoolEvent OnCreatePool;
  TCreateDataThreadEvent OnCreateDataThread;
  // Connections one peer address may hold at once; 0: no bound. Set before Start.
  int MaxClientsPerIP = 0;
  // Milliseconds a new connection has to send its login (cmdLogin); 0: no
  // limit. A login that arrived in time but still waits in the queue counts
  // as arrived. Set before Start.
  uint32_t LoginTimeOutMs = 0;
  // Commands whose handlers refuse them from a connection that has not logged
  // in, and close it a second later. When set, the handlers must read no
  // packet's data but the login's (cmdLogin) before a connection has logged
  // in: until its login has been handled nothing else of it is inflated, and
  // after one of these nothing more of it is read (see TNetClient). Set
  // before Start.
  std::vector<uint16_t> RefusedBeforeLogin;

 protected:
  // Stops the engine's threads, then the data thread or pool, then frees the
  // connections (see Ownership); the destructor calls it, and a descendant
  // calls it first in its own destructor (before the objects the data thread
  // or the workers use go).
  void StopServer();
  // Gives the memory of a flood back to the system once its packets are
  // handled (TPacketInbox::TakeDrained).
  void OnWatch() override;

 private:
  struct TPeer {
    int Count = 0;          // live connections
    uint64_t Refused = 0;   // refused since the last line about it
    uint32_t NotedAt = 0;   // tick of that line
    bool Noted = false;
  };
  struct TLoginWait {
    int ClientId;
    uint32_t At;  // tick of the set-up
    std::string IP;
  };
  void NoteRefusal(TPeer& Peer, const std::string& IP, const char* Why, int Limit) REQUIRES(PeersLock_);

  cv::TMutex PeersLock_;
  std::unordered_map<std::string, TPeer> Peers_ GUARDED_BY(PeersLock_);
  TPeer Full_ GUARDED_BY(PeersLock_);  // refusals because every slot was taken
  cv::TMutex LoginsLock_;
  std::deque<TLoginWait> LoginOrder_ GUARDED_BY(LoginsLock_);  // set-up order
  std::unordered_set<int> AwaitingLogin_ GUARDED_BY(LoginsLock_);
};
