#pragma once
// The seat's connection machinery: one connection target (the station), the
// seat's connection object that cuts the received stream into packets, and
// the connection manager thread that handles every packet, sends the
// heartbeat and reconnects after a loss. Protocol-free: TNBCltNetClient fills
// in what each packet means.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/locked_maps.h"
#include "base/message_sink.h"
#include "base/object_queue.h"
#include "base/recursive_lock.h"
#include "base/thread.h"
#include "base/thread_annotations.h"
#include "net/packet_server.h"
#include "net/socket_engine.h"
#include "protocol/packet.h"

class TNetClientSocketServer;

// One connection target: addresses to try, port, connection state and the
// timers. Every member function locks the object itself, so it is safe
// from any thread; the manager takes it while it holds its Targets lock
// (order: Targets, then the target), never the other way round.
//
// Reconnect timing: after a lost connection the first attempt waits more
// than the reconnect interval (5 s on a seat): by then the station has
// handled the loss of the old connection, which holds the seat's name until
// it has, and a station that was restarted has had time to come up.
// Attempts that fail are repeated at most once a second: a refused connect
// returns at once here, and a seat retrying on every pass of its thread
// (every 5 ms) would send a restarting station some 200 SYNs a second, a
// café of 500 seats tens of thousands.
//
// The seat's log tells of the station's outages, not of every attempt: one
// line when the station is lost (or cannot be reached at all), one when it
// answers again (the manager's descendant says when: the seat, once a login
// succeeds), with how long the outage lasted, the attempts that failed and
// the connections lost before an answer. Whatever the station does with a
// connection before it answers, the engine's lines of that connection are
// counted, not written, and one line per OutageLogInterval gives the counts.
// A loss within OutageLogInterval of the one before (a station that answers
// and then drops the seat, again and again) goes into those counts too, with
// the engine's lines meanwhile, and has no line at either end.
//
// Ticks are cv::GetTickCount() values compared as unsigned 32-bit
// differences, so the wrap of the tick counter does no harm.
class TNetClientObject : public TQRSync {
 public:
  // Least time between two attempts of one target, in ms.
  static constexpr uint32_t RetryInterval = 1000;

  TNetClientObject(std::vector<std::string> IPs, uint16_t Port, int ReconnectSeconds, int HeartbeatSeconds);

  // The key under which the manager keeps the target: address then decimal
  // port, no separator ("192.168.1.1" and 7788 give "192.168.1.17788").
  std::string Key();

  // Connection lost: reconnect wanted, counted from now.
  void SetDisconnected();
  // Connected as engine connection ClientId; the heartbeat is counted from now.
  void SetConnected(int ClientId);
  // True when a connect attempt is due: not connected, a reconnect wanted,
  // more than the reconnect interval since the last loss, and at least
  // RetryInterval since the last attempt. The attempt is counted from now.
  bool CheckReconnect(std::string& IP, uint16_t& Port);
  // True (and the heartbeat stamped now) when connected and a heartbeat
  // interval or more has passed since the connect or the last heartbeat.
  bool CheckHeartbeat(int& ClientId);
  // Whether connected, and the current connection id.
  bool GetState(int& ClientId);
  // The station's outage as the log tells it (see above). Each of these
  // answers whether its line is to be written now: a connection lost; a
  // connect that failed; the station answered (how long the outage lasted,
  // the attempts that failed and the connections lost meanwhile); a line of
  // the engine about a connection to IP, which an outage (or the interval
  // after a loss) counts instead; the counts of the interval now ending, when
  // they hold some or follow counts that said the station was down (Down:
  // the outage goes on).
  bool OutageLost();
  bool OutageConnectFailed();
  bool OutageAnswered(uint32_t& Ms, int& Failed, int& DroppedMeanwhile);
  bool WithholdLine(const std::string& IP);
  bool OutageCounts(uint32_t& Ms, int& Drops, int& Failures, int& Lines, bool& Down);

  std::vector<std::string> IPs GUARDED_BY(this);
  uint16_t Port GUARDED_BY(this);
  std::string CurrentIP GUARDED_BY(this);
  bool Connected GUARDED_BY(this) = false;
  bool NeedReconnect GUARDED_BY(this) = true;
  uint32_t DisconnectTick GUARDED_BY(this) = 0;
  uint32_t ReconnectInterval GUARDED_BY(this);
  // The last attempt since the last loss or connect (none yet: Attempted false).
  bool Attempted GUARDED_BY(this) = false;
  uint32_t AttemptTick GUARDED_BY(this) = 0;
  uint32_t HeartbeatTick GUARDED_BY(this) = 0;
  uint32_t HeartbeatInterval GUARDED_BY(this);
  int ClientId GUARDED_BY(this) = 0;
  // The outage as the log tells it: since the first loss or failed attempt
  // after the last answer, until the next answer; Logged when its first line
  // was written (not a loss soon after the one before).
  bool InOutage GUARDED_BY(this) = false;
  bool Logged GUARDED_BY(this) = false;
  uint32_t OutageTick GUARDED_BY(this) = 0;
  int FailedAttempts GUARDED_BY(this) = 0;
  int Dropped GUARDED_BY(this) = 0;  // connections lost before an answer
  bool Lost GUARDED_BY(this) = false;
  uint32_t LostTick GUARDED_BY(this) = 0;  // the last loss
  // What the current interval's line counts, since CountsTick.
  uint32_t CountsTick GUARDED_BY(this) = 0;
  int CountedDrops GUARDED_BY(this) = 0;
  int CountedFailures GUARDED_BY(this) = 0;
  int CountedLines GUARDED_BY(this) = 0;
  bool CountsOpen GUARDED_BY(this) = false;  // the last counts said the station was down

  // Least time between two lines of counts, and between two losses that
  // each get their own lines, in ms.
  static constexpr uint32_t OutageLogInterval = 10000;

 private:
  // Begins an outage at Now; Logged unless a loss came shortly before.
  void BeginOutage(uint32_t Now) REQUIRES(this);
};

// The seat's connection object: made by the engine through the manager, it
// cuts its byte stream into packets, decompresses them and queues each one on
// the manager's Queue. A misbehaving station only loses its connection (the
// seat bans nobody).
//
// Threads: OnClientRead runs on the engine worker holding this connection's
// one receive; OnClientDisconnect on the thread that releases it. IP and
// RemotePort are written by Reset, which the engine calls on the manager
// thread while it sets the connection up, before the first receive is posted.
class TNetClientSocketClient : public TPacketClient {
 public:
  explicit TNetClientSocketClient(TNetClientSocketServer* Owner);

  void Reset() override;
  // Cuts packets out of the stream; false when the connection was closed for
  // an overflow, a wrong DataFlag or data that does not decompress.
  bool OnClientRead(char* Data, int Len) { return ReadPackets(Data, Len); }
  void OnClientDisconnect();

  int RemotePort = 0;
  TNetClientSocketServer* Manager;

 protected:
  void OnPacket(std::unique_ptr<TNetRecvData> Packet) override;
  void OnStreamError(TStreamError Error, const char* Received, int Len) override;
};

// The connection manager: a thread that takes every received packet off
// Queue and hands it to DoData, sends heartbeats and reconnects.
//
// Threads: construct, AddTarget, Start and destroy on the owner thread.
// SendToStation, SendToClient and SendPacket are safe from any thread (the
// UI sends requests through SendToStation). DoData, DoIdle and DoHeartbeat
// run on the manager thread only. A descendant calls Stop() first thing in
// its own destructor so that its overrides never run on a half-destroyed
// object.
// Ownership: the manager owns its targets from AddTarget on, the engine and
// every queued packet. Stop (which the destructor runs) ends the thread, then
// the engine (whose release path still queues notices), then frees the
// packets; the targets go last, with the members.
class TNetClientSocketServer : public cv::TThread {
 public:
  TNetClientSocketServer(bool Compress, int MaxDataLen);
  ~TNetClientSocketServer() override;

  // Before Start only: the manager takes Target (made with new) over. False
  // (Target not taken) after Start or when a target with the same key exists.
  bool AddTarget(TNetClientObject* Target);
  // Keeps Handle (the window that the descendant posts to) and starts the
  // thread; later calls do nothing.
  void Start(cv::IMessageSink* Handle);

  // Sends a whole packet to the one target. Returns what the engine's send
  // returns (Len when queued); 0 unless exactly one target is registered and
  // connected. Never waits for a connect attempt.
  int SendToStation(const void* Packet, int Len);
  int SendToClient(const void* Packet, int Len, int ClientId);
  // Sends Header (its DataLen set to Len) followed by Len bytes of Data.
  int SendPacket(const TPacketHeader& Header, const void* Data, int Len, int ClientId);
  // Marks the target IP + Port lost: 0 when found, 1 when there is no such target.
  int SetDisconnected(const std::string& IP, uint16_t Port);

  // Longest wait for a station that does not answer a connect (seconds, at
  // least 1; 3 by default). A host that is switched off never answers, and
  // the system's own connect would wait for it about two minutes, during
  // which the seat neither handles packets nor notices the station coming
  // back. Set before Start.
  void SetConnectTimeout(int Seconds) { ConnectTimeout_ = Seconds < 1 ? 1 : Seconds; }
  int ConnectTimeout() const { return ConnectTimeout_; }

  TStrHashList Targets;  // TNetClientObject* by Key(), owned through OwnedTargets_
  std::unique_ptr<TSocketServer> Engine;  // nullptr once stopped
  cv::IMessageSink* Handle = nullptr;
  bool Compress;
  TObjectQueue Queue;  // packets and in-process notices for the manager thread

 protected:
  void Execute() override;
  virtual void DoData(TNetRecvData* Packet) {}
  virtual void DoIdle() {}
  virtual void DoHeartbeat(int ClientId) {}
  // The connect of the reconnect sweep: a hold on the new connection, empty
  // when it failed (the engine's error code then in LastConnectError).
  virtual TClientRef Connect(const std::string& IP, uint16_t Port);
  // Whether a connect alone ends an outage in the log. A descendant whose
  // station has to answer first says false and calls StationAnswered.
  virtual bool ConnectIsAnswer() const { return true; }
  // The station IP:Port answered on its connection (manager thread).
  void StationAnswered(const std::string& IP, uint16_t Port);
  // The system's error of the last connect that failed, 0 when unknown.
  int LastConnectError() const { return LastConnectError_.load(); }

  // One pass's steps, each run by Execute on the manager thread.
  void DispatchQueued();
  void HeartbeatSweep();
  void ReconnectSweep();
  // Writes the counts of an outage that are due.
  void OutageSweep();

  // Ends the thread and frees what it has not handled; idempotent.
  void Stop();

 private:
  friend class TNetClientSocketClient;

  // The end of an outage of Target, at IP:Port, in the log.
  void Answered(TNetClientObject& Target, const std::string& IP, uint16_t Port);
  // Whether a line of the engine about the connection to IP belongs to an
  // outage's counts (on any thread that logs).
  bool WithholdLine(const std::string& IP);

  // The targets, in the order added; they outlive every use through Targets.
  // Fixed once the thread starts, so the engine's threads may read it.
  std::vector<std::unique_ptr<TNetClientObject>> OwnedTargets_;
  TObjectChain Chain;  // TNetRecvData taken from Queue, not yet handled
  std::unique_ptr<TNetRecvData> Current;
  // The address being connected, for the connection object's Reset (manager
  // thread only: the engine resets the object on the connecting thread).
  std::string ConnectingIP_;
  uint16_t ConnectingPort_ = 0;
  int ConnectTimeout_ = 3;
  bool Stopped_ = false;
  // Set by the engine's error report of a failed connect (on the connecting
  // thread, inside Connect).
  std::atomic<int> LastConnectError_{0};
};
