#pragma once
// The packet server: every connection of the engine cuts its byte stream into
// packets, checks and decompresses them and queues each one as a
// TNetRecvData for a single data thread, whose DoData a descendant overrides.
// Also the list of banned peer addresses and the list of delayed closes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "net/socket_engine.h"
#include "base/message_sink.h"
#include "protocol/packet.h"
#include "base/sync.h"

class TNetServer;

// One received packet (or an in-process connect/disconnect notice) on its way
// to the data thread. Owns Data. Header.DataLen is the length of Data.
class TNetRecvData : public TDataObject {
 public:
  // Copies Header (DataLen replaced), DataLen bytes of Data (none when
  // DataLen < 1) and at most 15 characters of IP.
  TNetRecvData(const TPacketHeader& Header, const void* Data, int DataLen, int ClientId, const std::string& IP);
  ~TNetRecvData() override;

  int DataLen() const { return static_cast<int>(Header.DataLen); }

  TPacketHeader Header;
  char* Data = nullptr;  // nullptr when DataLen is 0; not zero-terminated
  std::string IP;
  int ClientId = 0;
};

// Milliseconds of the calendar time cv::Now() gives (the ban and delayed-close
// lists keep their times in it, so a fake clock drives them).
int64_t NowStampMs();

class TIPEmbar : public TDataObject {
 public:
  std::string IP;
  int64_t ReleaseTime = 0;  // NowStampMs() at which the ban ends
};

// Banned peer addresses. Safe from any thread (the list's own lock): workers
// Add and ask Exists, the data thread runs CheckRelease. Owns its entries.
class TIPEmbarList : public TStrHashList {
 public:
  explicit TIPEmbarList(uint16_t Minutes);
  ~TIPEmbarList() override;

  // Bans IP for Minutes minutes unless it is banned already (that ban stands).
  void Add(const std::string& IP);
  bool Exists(const std::string& IP);
  // At most every Minutes seconds: drops the bans whose time has come.
  void CheckRelease();

  int64_t LastCheck;
  uint16_t Minutes;
};

class TNetWaitClose : public TDataObject {
 public:
  int ClientId = 0;
  int64_t Time = 0;  // NowStampMs() of the request
  int Seconds = 0;
};

// Connections to close after a delay. Safe from any thread; the data thread
// adds and sweeps. Owns its entries.
class TNetWaitCloseList : public TIntHashList {
 public:
  explicit TNetWaitCloseList(TNetServer* Server) : Server(Server) {}
  ~TNetWaitCloseList() override;

  // Closes ClientId Seconds seconds from now; ignored while a request for the
  // id is waiting.
  void Add(int ClientId, int Seconds);
  void CheckClose();

  TNetServer* Server;
};

// A connection whose byte stream is a run of packets behind the 152-byte
// header. It keeps the bytes of an unfinished packet, checks each header,
// decompresses each packet's data and hands every whole packet on. The
// station's and the seat's connections differ only in what they do with a
// packet and with a broken stream. The buffer is touched only by the worker
// handling the connection's one receive in flight.
class TPacketClient : public TSocketClient {
 public:
  enum class TStreamError { BadFlag, Overflow, Damaged };

  TPacketClient(int MaxDataLen, bool Compress);
  ~TPacketClient() override;

  void Reset() override;
  // Takes one read: the buffer takes what fits, whole packets are cut and
  // the rest follows, so several packets in one read are never an overflow;
  // only a packet whose header declares more than the buffer can ever hold
  // is. False when the stream is broken (the connection is being closed).
  bool ReadPackets(const char* Received, int Len);
  // Decompresses DataLen bytes into OutStream; false (logged) when damaged.
  bool Decompress(uint16_t Command, int DataLen, const char* Data);

  char* Buffer = nullptr;
  int BufLen = 0;
  int BufSize = 0;
  bool Compress = false;
  std::string OutStream;

 protected:
  // Takes ownership of Packet.
  virtual void OnPacket(TNetRecvData* Packet) = 0;
  // Runs before the connection is closed for Error, with the read that
  // showed it and the buffer as it stood.
  virtual void OnStreamError(TStreamError Error, const char* Received, int Len) = 0;

 private:
  bool CutPackets(const char* Received, int Len);
  void Fail(TStreamError Error, const char* Received, int Len);
};

// One connection of the packet server: bans a peer that breaks the framing.
class TNetClient : public TPacketClient {
 public:
  explicit TNetClient(TNetServer* Server);

  // Refuses the data of a banned peer, then cuts packets; false when the
  // connection was closed.
  bool OnClientRead(char* Buffer, int Len);
  void OnClientDisconnect();

  TNetServer* Server;
  bool Imprison = false;

 protected:
  void OnPacket(TNetRecvData* Packet) override;
  void OnStreamError(TStreamError Error, const char* Received, int Len) override;
};

// The single data thread. DoData and DoIdle run on it only, in arrival order.
// A descendant must call Stop() first thing in its own destructor, so that
// its overrides are never called on a half-destroyed object.
class TNetDataThread : public cv::TThread {
 public:
  explicit TNetDataThread(TNetServer* Server);
  ~TNetDataThread() override;

  // Ends the thread: terminate, close the server's queue event (freeing the
  // packets still queued), wait, free what was taken but not handled.
  void Stop();

  TNetServer* Server;
  cv::IMessageSink* Handle;
  bool Imprison;
  bool Compress;
  TDataObject* Pending = nullptr;
  TNetRecvData* Current = nullptr;

 protected:
  void Execute() override;
  virtual void DoData(TNetRecvData* Packet) {}
  virtual void DoIdle() {}
};

// The station's server.
//
// Threads: create, Start and destroy on the owner thread; GetConnectedCount,
// SendToClient, CloseClient and WaitCloseList are safe from any thread.
// Writers of Queue: the engine's workers and accept thread; its one reader is
// the data thread.
class TNetServer : public TSocketServer {
 public:
  using TCreateSingleDataThreadEvent = std::function<TNetDataThread*()>;

  TNetServer(bool Imprison, bool Compress, int MaxDataLen, int MaxClients, uint16_t WorkerCount = 0);
  ~TNetServer() override;

  // Starts the data thread (ThreadCount 1; more threads are not supported and
  // refused) and listens on Port. False when called before, when Port is 0,
  // when OnCreateSingleDataThread is not set, or when the port cannot be
  // bound or listened on (logged).
  bool Start(cv::IMessageSink* Handle, int ThreadCount, uint16_t Port);

  int GetConnectedCount() const { return ConnectedCount.load(); }
  bool CheckAccept(const std::string& IP);
  void OnClientConnect(const std::string& IP, int ClientId);
  void PushRecvData(TNetRecvData* Packet);
  void SetOnCreateSingleDataThread(TCreateSingleDataThreadEvent Event) { OnCreateSingleDataThread = std::move(Event); }

  uint16_t Port = 0;
  cv::IMessageSink* Handle = nullptr;
  int MaxClients;
  std::atomic<int> ConnectedCount{0};
  int DataThreadCount = 0;
  TNetDataThread* DataThread = nullptr;
  TIPEmbarList* EmbarList = nullptr;
  bool Imprison;
  bool Compress;
  TObjectQueue Queue;
  TNetWaitCloseList* WaitCloseList = nullptr;
  TCreateSingleDataThreadEvent OnCreateSingleDataThread;
};
