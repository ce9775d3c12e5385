#pragma once
// The hand-over of received packets from the engine's workers to the thread
// (or pool) that handles them: one lane per connection, each bounded, taken
// in turns.
//
// A lane holds the packets of one connection that have been cut but not yet
// handled, in their order. When it reaches its bound the connection stops
// receiving (the engine posts no receive: TCP slows the sender) and the lane
// keeps a hold on the connection; once the handler has worked it down to half
// the bound, the hold goes back to the server, which has the connection read
// again. The handler takes a round at a time: the first packet of every lane
// that has one, lane after lane, so a connection with a backlog delays another
// by one packet per round, never by its backlog.

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/event.h"
#include "base/mutex.h"
#include "base/object_queue.h"
#include "base/thread_annotations.h"
#include "net/recv_data.h"
#include "net/socket_client.h"

// The packets of one connection on their way to the handler.
struct TInboxLane {
  int ClientId = 0;
  TObjectChain Packets;   // queued, first to last
  int Count = 0;          // queued or taken, not yet handled
  int64_t Bytes = 0;      // their cost (see TPacketInbox::Cost)
  bool InRing = false;    // waits for its turn
  bool Gone = false;      // the disconnect notice is its last packet
  bool Noted = false;     // its meeting the bound was logged
  TClientRef Hold;        // while paused: keeps the connection from ending
};

// Thread contract: every member is safe from any thread. Producers: the
// engine's workers and accept thread (one connection's packets come from one
// thread at a time), and whoever resumes a paused connection. Consumer: the
// data thread or the pool's dispatcher takes rounds; whoever handled a
// packet reports it (Done).
// Ownership: the inbox owns every lane and every packet queued in it; a
// taken packet is the taker's, but stays counted in its lane until Done. A
// lane lives until its disconnect notice has been handled (or Close).
class TPacketInbox {
 public:
  // A lane at MaxPackets packets or MaxBytes bytes is full.
  TPacketInbox(int MaxPackets, int64_t MaxBytes);
  ~TPacketInbox();
  TPacketInbox(const TPacketInbox&) = delete;
  TPacketInbox& operator=(const TPacketInbox&) = delete;

  // What a packet costs its lane: its data and the object around it.
  static int64_t Cost(const TNetRecvData& Packet);

  // Makes the lane of a new connection with its first packet (the connect notice).
  void Open(int ClientId, std::unique_ptr<TNetRecvData> Notice) EXCLUDES(Mu_);
  // The lane of a live connection; nullptr when it has none.
  TInboxLane* Find(int ClientId) EXCLUDES(Mu_);
  // Queues Packet in Lane (nullptr: the lane of packets that belong to no
  // connection, which has no bound). True when the lane is now full: the
  // connection should take no more packets until it has paused.
  bool Push(TInboxLane* Lane, std::unique_ptr<TNetRecvData> Packet) EXCLUDES(Mu_);
  // Queues the disconnect notice of ClientId's connection as its lane's last
  // packet; the lane goes once it is handled.
  void Finish(int ClientId, std::unique_ptr<TNetRecvData> Notice) EXCLUDES(Mu_);

  enum class TPause { Paused, GoOn, Closed };
  // A connection whose lane was full asks to stop receiving. Paused: the lane
  // keeps Hold until it has been worked down, and First tells whether this
  // is the lane's first pause. GoOn: the handler has caught up meanwhile,
  // the connection goes on (Hold stays the caller's). Closed: the inbox takes
  // nothing any more.
  TPause Pause(TInboxLane& Lane, TClientRef& Hold, bool& First) EXCLUDES(Mu_);

  // Waits up to Ms for a lane to have its turn; true at once when one has,
  // or after Wake.
  bool Wait(uint32_t Ms);
  // Appends one round to Into: the first packet of every lane that has one.
  void TakeRound(TObjectChain& Into) EXCLUDES(Mu_);
  // Packet (taken from this inbox) has been handled: it no longer counts.
  // Returns the hold of a paused lane that may receive again; its holder
  // has the connection receive (and drops it).
  TClientRef Done(const TNetRecvData& Packet) EXCLUDES(Mu_);
  // Ends every Wait at once (the consumer is stopping).
  void Wake();
  // Frees every queued packet and lets every hold go; from now on packets
  // are freed as they come and no lane pauses. Before the engine frees its
  // connections, which waits for the holds.
  void Close() EXCLUDES(Mu_);

  // Packets of every lane not yet handled.
  int64_t Packets() EXCLUDES(Mu_);
  // The most packets one lane has held at once so far.
  int PeakPackets() EXCLUDES(Mu_);

  const int MaxPackets;
  const int64_t MaxBytes;

 private:
  bool Full(const TInboxLane& Lane) const { return Lane.Count >= MaxPackets || Lane.Bytes >= MaxBytes; }
  // Worked down far enough for a paused lane to receive again.
  bool CaughtUp(const TInboxLane& Lane) const { return Lane.Count <= MaxPackets / 2 && Lane.Bytes <= MaxBytes / 2; }
  void PushLocked(TInboxLane& Lane, std::unique_ptr<TNetRecvData> Packet) REQUIRES(Mu_);

  cv::TMutex Mu_;
  std::unordered_map<int, std::unique_ptr<TInboxLane>> Lanes_ GUARDED_BY(Mu_);
  // Lanes of former connections whose id a new connection took before their
  // last packets were handled.
  std::vector<std::unique_ptr<TInboxLane>> Retired_ GUARDED_BY(Mu_);
  TInboxLane Loose_ GUARDED_BY(Mu_);              // packets of no connection
  std::deque<TInboxLane*> Ring_ GUARDED_BY(Mu_);  // lanes waiting for their turn, in turn
  int64_t Packets_ GUARDED_BY(Mu_) = 0;
  int Peak_ GUARDED_BY(Mu_) = 0;
  bool Closed_ GUARDED_BY(Mu_) = false;
  cv::TEvent Ready_{true, false};  // set while Ring_ holds a lane (or after Wake)
};
