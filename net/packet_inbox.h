#pragma once
// The hand-over of received packets from the engine's workers to the thread
// (or pool) that handles them: one lane per connection, each bounded, all of
// them bounded together, taken in turns by what their packets cost.
//
// A lane holds the packets of one connection that have been cut but not yet
// handled, in their order. When it reaches its bound the connection stops
// receiving (the engine posts no receive: TCP slows the sender) and the lane
// keeps a hold on the connection; once the handler has worked it down to half
// the bound, the hold goes back to the server, which has the connection read
// again.
//
// All lanes together hold at most MaxTotal bytes. Once they hold half of it,
// a lane's own byte bound shrinks with every byte more (to nothing at
// MaxTotal), so the lanes that hold most meet it and pause first, while a
// seat with its one request goes on. One budget counts what the lanes hold
// and the room reserved for packets being cut: a packet is inflated only
// once the most it may cost is reserved (Reserve), the packet takes the
// reservation over (Push) and gives it back when it is handled (Done), so the
// lanes never pass MaxTotal. A connection whose packet finds no room pauses
// too; as handled packets make room, it is handed out in turn to those that
// wait, those whose packets have cost least so far first (a seat before the
// flooders beside it): each is granted what its packet needs, reserved for it
// there and then, as far as the room goes, and the rest wait on.
//
// Turns: the handler takes a round at a time, lane after lane. Every round
// adds TurnBytes to the credit of each lane that waits, and a lane gives its
// next packet once its credit covers that packet's cost: a packet of up to
// TurnBytes (every request a seat makes) goes in the next round, a heavy one
// only every few rounds. A lane of heavy packets starts at a credit of its
// own below nothing, so that a hundred such lanes that came at once take
// their turns spread over the rounds, not all in one. So another
// connection's backlog delays a request by one round of small packets,
// never by the backlog or by its weight. A lane
// whose packet is still being handled (by a worker of the pool) has no turn
// until it is done: the packets of one connection are handled one at a time,
// in their order, by the data thread and the pool alike.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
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
  TObjectChain Packets;    // queued, first to last
  int Count = 0;           // queued or taken, not yet handled
  int64_t Bytes = 0;       // their cost (see TPacketInbox::Cost)
  int64_t Credit = 0;      // what it may take at its next turn
  bool InHand = false;     // a packet of it is taken and not yet handled
  bool InRing = false;     // waits for its turn
  bool Gone = false;       // the disconnect notice is its last packet
  bool Noted = false;      // its meeting its own bound was logged
  bool OwnBound = false;   // when it last filled, it held its own bound (not only the shrunken one)
  int64_t Want = 0;        // paused until this much room is reserved for it (0: not waiting for room)
  int64_t Granted = 0;     // room reserved for it while it waited, for its connection (TakeGrant)
  int64_t Served = 0;      // the cost of all its packets handled so far
  std::pair<int64_t, uint64_t> WaitKey;  // its place among those waiting for room
  TClientRef Hold;         // while paused: keeps the connection from ending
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
  // A lane at MaxPackets packets or MaxBytes bytes is full; all lanes
  // together hold at most MaxTotal bytes; a waiting lane's credit grows by
  // TurnBytes a round.
  TPacketInbox(int MaxPackets, int64_t MaxBytes, int64_t MaxTotal, int64_t TurnBytes);
  ~TPacketInbox();
  TPacketInbox(const TPacketInbox&) = delete;
  TPacketInbox& operator=(const TPacketInbox&) = delete;

  // What a packet costs its lane: the memory of its data and the object around it.
  static int64_t Cost(const TNetRecvData& Packet);
  // The most a packet with this header may cost once cut: its data as it may
  // inflate when Compressed, else as it stands, and the object around it.
  static int64_t WorstCost(const TPacketHeader& Header, bool Compressed);

  // Makes the lane of a new connection with its first packet (the connect notice).
  void Open(int ClientId, std::unique_ptr<TNetRecvData> Notice) EXCLUDES(Mu_);
  // The lane of a live connection; nullptr when it has none.
  TInboxLane* Find(int ClientId) EXCLUDES(Mu_);
  // Queues Packet in Lane (nullptr: the lane of packets that belong to no
  // connection, which has no bound), taking over Reserved bytes of room
  // reserved for it (Reserve). True when the lane is now full: the
  // connection should take no more packets until it has paused.
  bool Push(TInboxLane* Lane, std::unique_ptr<TNetRecvData> Packet, int64_t Reserved = 0) EXCLUDES(Mu_);
  // Queues the disconnect notice of ClientId's connection as its lane's last
  // packet; the lane goes once it is handled.
  void Finish(int ClientId, std::unique_ptr<TNetRecvData> Notice) EXCLUDES(Mu_);

  // Reserves Bytes of the total bound (the most a packet about to be cut
  // may cost, WorstCost) when they fit now; false when not. Without the
  // lock. The packet takes the reservation over (Push); one that is not
  // used goes back (Release).
  bool Reserve(int64_t Bytes);
  // Room reserved and not used (the packet was damaged, or its connection
  // ended first) goes back; appends to Resume the holds of connections that
  // waited for room and are granted it now (see Done).
  void Release(int64_t Bytes, std::vector<TClientRef>& Resume) EXCLUDES(Mu_);
  // The room granted to Lane's connection while it waited (reserved for it:
  // its to use or to Release).
  int64_t TakeGrant(TInboxLane& Lane) EXCLUDES(Mu_);

  enum class TPause { Paused, GoOn, Closed, Ended };
  // What the pause is worth a line in the log for: the lane's first pause at
  // its bound, or the first pause for room since the lanes last held less
  // than half their total bound.
  enum class TNote { None, Lane, Total };
  // A connection that stopped cutting asks to stop receiving: its lane was
  // full, or (Want > 0) a packet that may cost Want found no room. Paused:
  // the lane keeps Hold until it has been worked down (or, for room, until
  // room is granted to it; see Waiting_). GoOn: the handler has caught up
  // meanwhile (for room: Want is reserved for the caller now), the
  // connection goes on. Closed: the inbox takes nothing any more. Ended: the
  // connection (Hold's) is closed, nothing more of it is cut. Hold stays the
  // caller's but when Paused. Note: whether the lane's own bound or the
  // total made it pause is told by what the lane held when it filled.
  TPause Pause(TInboxLane& Lane, TClientRef& Hold, int64_t Want, TNote& Note) EXCLUDES(Mu_);
  // The connection of Lane has ended while it may be paused (its peer went,
  // or it was closed): the lane's hold, for the caller to drop, and with it
  // the receive side of the connection. Empty when the lane holds none: the
  // connection is not paused, and whoever resumed it has its receive side.
  TClientRef Unpause(TInboxLane& Lane) EXCLUDES(Mu_);

  // Waits up to Ms for a lane to have its turn; true at once when one has,
  // or after Wake.
  bool Wait(uint32_t Ms);
  // Appends one round to Into: the next packet of every lane whose turn it
  // is (see Turns); at least one when any lane can give one.
  void TakeRound(TObjectChain& Into) EXCLUDES(Mu_);
  // Packet (taken from this inbox) has been handled: it no longer counts.
  // Appends to Resume the holds of the paused lanes that may receive again:
  // its own once worked down, and those waiting for room, least served
  // first, as far as the room now goes, each with its room reserved for it
  // (TakeGrant). The caller has each connection receive (and drops the hold).
  void Done(const TNetRecvData& Packet, std::vector<TClientRef>& Resume) EXCLUDES(Mu_);
  // Ends every Wait at once (the consumer is stopping).
  void Wake();
  // Frees every queued packet and lets every hold go; from now on packets
  // are freed as they come and no lane pauses. Before the engine frees its
  // connections, which waits for the holds.
  void Close() EXCLUDES(Mu_);

  // Before any packet: all lanes together hold at most Bytes.
  void SetMaxTotal(int64_t Bytes) EXCLUDES(Mu_);

  // Packets of every lane not yet handled.
  int64_t Packets() EXCLUDES(Mu_);
  // The most packets one lane has held at once so far.
  int PeakPackets() EXCLUDES(Mu_);
  // Whether the connection ClientId waits paused, and the bytes its lane
  // holds (0 when it has none).
  bool Paused(int ClientId, int64_t& Bytes) EXCLUDES(Mu_);
  // Bytes of every lane not yet handled with the room reserved for packets
  // being cut, and the most they took at once so far.
  int64_t TotalBytes() EXCLUDES(Mu_);
  int64_t PeakTotal() EXCLUDES(Mu_);
  // True once each time the lanes have been worked down after a flood (they
  // held an eighth of their total bound or more): what the flood's packets
  // took may go back to the system.
  bool TakeDrained() EXCLUDES(Mu_);

  const int MaxPackets;
  const int64_t MaxBytes;
  const int64_t TurnBytes;
  std::atomic<int64_t> MaxTotal;

 private:
  // A lane's byte bound as the lanes stand: MaxBytes up to half the total
  // bound, then shrinking to nothing at the total bound.
  int64_t LaneLimit() const REQUIRES(Mu_);
  bool Full(const TInboxLane& Lane) const REQUIRES(Mu_) {
    return Lane.Count >= MaxPackets || Lane.Bytes >= LaneLimit();
  }
  // Worked down far enough for a paused lane to receive again.
  bool CaughtUp(const TInboxLane& Lane) const REQUIRES(Mu_) {
    return Lane.Count <= MaxPackets / 2 && Lane.Bytes <= LaneLimit() / 2;
  }
  void AddTotal(int64_t Delta) REQUIRES(Mu_);
  // Reserves room for the waiting lanes in their order while it goes.
  void Grant(std::vector<TClientRef>& Resume) REQUIRES(Mu_);
  void PushLocked(TInboxLane& Lane, std::unique_ptr<TNetRecvData> Packet, int64_t Reserved) REQUIRES(Mu_);
  // Takes the next packet of Lane into Into when its credit covers it; false
  // when it must wait for more credit.
  bool TakeTurn(TInboxLane& Lane, TObjectChain& Into) REQUIRES(Mu_);
  // Ready_ is set while a lane in Ring_ may give a packet.
  void Signal() REQUIRES(Mu_);

  cv::TMutex Mu_;
  std::unordered_map<int, std::unique_ptr<TInboxLane>> Lanes_ GUARDED_BY(Mu_);
  // Lanes of former connections whose id a new connection took before their
  // last packets were handled.
  std::vector<std::unique_ptr<TInboxLane>> Retired_ GUARDED_BY(Mu_);
  TInboxLane Loose_ GUARDED_BY(Mu_);              // packets of no connection
  std::deque<TInboxLane*> Ring_ GUARDED_BY(Mu_);  // lanes waiting for their turn, in turn
  // Paused for room, by what their packets have cost so far (then in the
  // order they asked).
  std::map<std::pair<int64_t, uint64_t>, TInboxLane*> Waiting_ GUARDED_BY(Mu_);
  uint64_t Asked_ GUARDED_BY(Mu_) = 0;
  uint64_t Phase_ GUARDED_BY(Mu_) = 0x9E3779B97F4A7C15ull;  // for the credit a heavy lane starts at
  int64_t Packets_ GUARDED_BY(Mu_) = 0;
  int Peak_ GUARDED_BY(Mu_) = 0;
  // What the lanes hold and the room reserved: changed under Mu_, but for
  // Reserve, which only adds what fits.
  std::atomic<int64_t> Used_{0};
  int64_t PeakTotal_ GUARDED_BY(Mu_) = 0;
  bool TotalNoted_ GUARDED_BY(Mu_) = false;
  bool Flooded_ GUARDED_BY(Mu_) = false;
  bool Drained_ GUARDED_BY(Mu_) = false;
  bool Signaled_ GUARDED_BY(Mu_) = false;
  bool Closed_ GUARDED_BY(Mu_) = false;
  cv::TEvent Ready_{true, false};  // see Signal (or set by Wake)
};
