#pragma once
// A connection whose byte stream is a run of packets: the cutting, checking
// and decompressing that the station's and the seat's connections share, and
// the station's connection, which bans a peer that breaks the framing.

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
  // Whether a packet with this header (its DataFlag and DataLen already
  // checked) may be taken; false closes the connection as Damaged. Called
  // once the header is complete, before the data is waited for.
  virtual bool AcceptHeader(const TPacketHeader& Header) { return true; }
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
};

// One connection of the packet server: bans a peer that breaks the framing,
// takes only whole requests (a seat never splits one), and tells the server
// when its login has arrived.
class TNetClient : public TPacketClient {
 public:
  explicit TNetClient(TNetServer* Server);

  // Refuses the data of a banned peer, then cuts packets; false when the
  // connection was closed.
  bool OnClientRead(char* Buffer, int Len);
  void OnClientDisconnect();

  TNetServer* Server;
  bool Imprison = false;
  void Reset() override;

 protected:
  bool AcceptHeader(const TPacketHeader& Header) override;
  void OnPacket(std::unique_ptr<TNetRecvData> Packet) override;
  void OnStreamError(TStreamError Error, const char* Received, int Len) override;

 private:
  bool BadParts_ = false;  // the damage is a header's part fields, logged as such
};
