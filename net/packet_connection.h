#pragma once
// A connection whose byte stream is a run of packets: the cutting, checking
// and decompressing that the station's and the seat's connections share, and
// the station's connection, which bans a peer that breaks the framing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "net/recv_data.h"
#include "net/socket_engine.h"

class TNetServer;

// A connection whose byte stream is a run of packets behind the 152-byte
// header. It keeps the bytes of an unfinished packet, checks each header,
// decompresses each packet's data and hands every whole packet on. The
// station's and the seat's connections differ only in what they do with a
// packet and with a broken stream. The buffer is touched only by the worker
// handling the connection's one receive in flight. It exists only while it
// holds the start of an unfinished packet: whole packets are cut straight
// from the received bytes, so an idle connection holds no buffer.
class TPacketClient : public TSocketClient {
 public:
  enum class TStreamError { BadFlag, Overflow, Damaged };

  TPacketClient(int MaxDataLen, bool Compress);

  void Reset() override;
  // Takes one read: the buffer takes what fits, whole packets are cut and
  // the rest follows, so several packets in one read are never an overflow;
  // only a packet whose header declares more than the buffer can ever hold
  // is. False when the stream is broken (the connection is being closed).
  bool ReadPackets(const char* Received, int Len);
  // Decompresses DataLen bytes into Out; false (logged) when damaged.
  bool Decompress(uint16_t Command, int DataLen, const char* Data, std::string& Out);

  std::unique_ptr<char[]> Buffer;  // BufSize bytes while BufLen > 0, else none
  int BufLen = 0;
  int BufSize = 0;
  bool Compress = false;

 protected:
  // Set by OnPacket when whoever takes the packets wants no more for now:
  // cutting stops before the next packet, and the bytes not cut yet (the
  // buffer's and the rest of the read) are kept in Held until CutHeld. The
  // seat's connection never sets it.
  bool HoldBack = false;
  // Cuts the kept bytes as a read of their own (HoldBack cleared first);
  // false when the stream is broken (the connection is being closed).
  bool CutHeld();
  bool HasHeld() const { return !Held_.empty(); }
  // Drops the bytes not cut yet (kept, or the start of an unfinished packet
  // in the buffer) and frees their memory; Packets: the whole packets among
  // them. Returns the bytes dropped.
  int64_t DropUncut(int& Packets);

  // Whether a packet with this header (its DataFlag and DataLen already
  // checked) may be taken; false closes the connection as Damaged. Called
  // once the header is complete, before the data is waited for.
  virtual bool AcceptHeader(const TPacketHeader& Header) { return true; }
  // Whether anyone reads the data of the whole packet with this (checked)
  // header; false hands it on without its data, never inflated.
  virtual bool WantsData(const TPacketHeader& Header) { return true; }
  // Whether the whole packet with this (checked) header may be cut now;
  // false holds the cutting back before its data is inflated, as HoldBack
  // does after a packet.
  virtual bool Admit(const TPacketHeader& Header) { return true; }
  virtual void OnPacket(std::unique_ptr<TNetRecvData> Packet) = 0;
  // Runs before the connection is closed for Error, with the read that
  // showed it and the buffer as it stood.
  virtual void OnStreamError(TStreamError Error, const char* Received, int Len) = 0;

 private:
  // Cuts the whole packets at the front of Data (Avail bytes) and hands them
  // on; the bytes used, or -1 when the stream is broken (Received and Len
  // are the read, for the log).
  int CutPackets(const char* Data, int Avail, const char* Received, int Len);
  // Cuts the whole, sound packets at the front of Data without failing: the
  // bytes used. What is left goes through the buffer.
  int CutWhole(const char* Data, int Avail);
  void Fail(TStreamError Error, const char* Received, int Len);
  // Keeps the bytes not cut yet: First (the buffer's) then Rest (the read's).
  void Keep(const char* First, int FirstLen, const char* Rest, int RestLen);

  std::string Held_;  // kept while HoldBack stopped the cutting
};

// One connection of the packet server: bans a peer that breaks the framing,
// takes only whole requests (a seat never splits one), tells the server when
// its login has arrived, and queues its packets in its own lane of the
// server's inbox. While that lane is full, or the inbox has no room for its
// next packet, it receives nothing: the packets cut so far wait for the data
// thread, the bytes not cut yet wait here, and the peer's further bytes wait
// in the system, whose full window makes the peer's TCP wait too. Meanwhile
// the engine watches the peer: once it resets or closes its end, or the
// connection is closed (the idle time-out, the station), nothing more of it
// is cut. Its packets already in the lane are handled as ever, the bytes kept
// are dropped (one line with their count), and the connection ends at once,
// whatever the lane still holds.
//
// Where the handlers read nothing of a connection before its login but the
// login (TNetServer::RefusedBeforeLogin set), nothing is inflated that they
// would not read. Before its login, its packets are handed on without their
// data; after one they refuse (a call, a heartbeat), nothing more of it is
// read. Its login is cut alone: nothing behind it is cut until the login has
// been handled (LoginHandled); once the handlers have refused it
// (StopReading), nothing more of it is read. A connection that reads no more
// waits for the close its refusal brings, its slot taken until then.
//
// Threads: the buffer, the kept bytes and the lane are used by the thread
// that holds the connection's receive: the worker of the receive in flight,
// or, while the connection is paused, the thread the lane hands its hold back
// to (Resume). The inbox's lock orders the two.
class TNetClient : public TPacketClient {
 public:
  explicit TNetClient(TNetServer* Server);

  // Refuses the data of a banned peer, then cuts packets; false when the
  // connection was closed or now waits for the data thread (paused).
  bool OnClientRead(char* Buffer, int Len);
  void OnClientDisconnect();
  // The handlers refused the connection, which has not logged in, and close
  // it in a moment: nothing more of it is cut or inflated, and once the
  // receive in flight has brought its bytes, nothing more is received. Safe
  // from any thread that holds the connection.
  void StopReading() { Refused_ = true; }
  // The handlers are done with its login (after StopReading when they refused
  // it): the bytes behind it may be cut. True when the connection waits for
  // that: the caller hands it to a worker (TSocketServer::PostResume), which
  // goes on with it. Safe from any thread that holds the connection.
  bool LoginHandled();
  // The data thread has worked the paused connection's lane down (or made
  // room): cuts the bytes kept and receives again, unless it must pause once
  // more. Hold is the hold the lane kept, or empty on a worker that the hold
  // was handed to (TSocketServer::PostResume).
  void Resume(TClientRef Hold);
  // A seat sends one request of a few hundred bytes at a time: a read of a
  // few KB takes it whole, and a flooder that meets a bound keeps no more
  // than that uncut, however many flood at once.
  uint32_t RecvSize() const override { return STATION_READ; }
  static constexpr uint32_t STATION_READ = 4096;

  TNetServer* Server;
  bool Imprison = false;
  void Reset() override;

 protected:
  bool AcceptHeader(const TPacketHeader& Header) override;
  bool WantsData(const TPacketHeader& Header) override;
  bool Admit(const TPacketHeader& Header) override;
  void OnPacket(std::unique_ptr<TNetRecvData> Packet) override;
  void OnStreamError(TStreamError Error, const char* Received, int Len) override;

 private:
  // After a read's packets were cut: while the lane is full, pause (false:
  // receive no more for now), or cut the kept bytes when the data thread
  // caught up meanwhile. True: receive on. Hold: a hold the caller has, or
  // empty; the lane takes it over when the connection pauses.
  bool PauseWhileFull(TClientRef& Hold);
  // The watch of the paused connection ended (it is closed): its receive
  // side is this thread's once the lane hands the hold over.
  void EndPause();
  // Drops what was received and not cut, with one line giving the count,
  // and gives back the room reserved for it.
  void DropHeld();
  // Refused: drops what was received and not cut, unread, and receives
  // nothing more until the connection is closed.
  void AwaitClose();

  bool BadParts_ = false;  // the damage is a header's part fields, logged as such
  bool LoginCut_ = false;  // its login has been cut: every packet is read
  // Refused (a request handed on before the login, or StopReading): nothing
  // more of it is read.
  std::atomic<bool> Refused_{false};
  // Its login on the way to the handlers: Queued (cut), Parked (nothing more
  // received until it is handled), Handled (before it parked), Resuming
  // (handed to a worker once handled).
  enum TLoginWait : int { lwNone, lwQueued, lwParked, lwHandled, lwResuming };
  std::atomic<int> LoginWait_{lwNone};
  bool LaneFullAtLogin_ = false;  // the login filled its lane: it pauses there once handled
  int64_t Want_ = 0;  // the room the packet that found none still needs
  // Room of the inbox reserved for the next packet to be cut (Admit), until
  // its lane takes it over (OnPacket) or it goes back (OnStreamError, DropHeld,
  // AwaitClose).
  int64_t Reserved_ = 0;
  bool Admitted_ = false;  // the packet being cut was let through by Admit
  TInboxLane* Lane_ = nullptr;  // its lane in the server's inbox, found with its first packet
};
