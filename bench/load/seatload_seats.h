#pragma once
// Simulated seats for load and fault runs against a running station: many
// seats in one process on the project's connection engine in client mode,
// each with a light seat logic of its own (log in, count the six lists,
// heartbeat, purchase, song request, service call, time every answer). The
// real seat's window-bound manager is far heavier than 2000 seats need.
//
// Also here: a station started as a child process, and its CPU time and
// resident memory read from /proc.
//
// Threads: a TSeatFarm is driven by its owner thread (Connect, Send*, Wait*,
// statistics); the engine's workers deliver packets into the seats, each
// seat's state guarded by its own lock. The reconnect thread (when enabled)
// only connects lost seats and sends their login.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cvload {

int64_t NowUs();

// Bits of TSeat::Lists: the login answer and the six lists.
enum : uint32_t {
  gotLogin = 1,
  gotNotices = 2,
  gotMusics = 4,
  gotGoods = 8,
  gotServices = 16,
  gotCltOpts = 32,
  gotSongs = 64,
  gotAll = 127
};

// Request kinds that are timed from send to answer.
enum TKind { kHeartbeat = 0, kBuy = 1, kSong = 2, kCall = 3, kKinds = 4 };
const char* KindName(int Kind);

// The answer a purchase got: Tag is the caller's, Stored whether the station
// said the order was stored.
struct TBuyResult {
  uint64_t Tag = 0;
  bool Stored = false;
};

class TSeatFarm;

// One simulated seat. Everything below Lock is guarded by it.
struct TSeat {
  int Index = 0;
  std::string Name;
  std::string Address;  // the seat's own loopback address, as each PC has its own
  std::atomic<uint64_t> BytesReceived{0};

  std::mutex Lock;
  int Gen = 0;           // connect attempts
  int ClientId = 0;      // engine id while connected
  bool Connected = false;
  uint32_t Lists = 0;
  int64_t LoginSentUs = 0, LoginDoneUs = 0;
  int Logins = 0;        // completed login sequences
  int Losses = 0;        // connections lost
  int64_t LostAtUs = 0;
  std::deque<int64_t> Waiting[kKinds];
  std::deque<uint64_t> BuyTags;
  std::vector<TBuyResult> BuyResults;
  uint64_t Answers[kKinds] = {};
};

// Latency samples (microseconds) of one kind.
struct TLatency {
  std::vector<uint32_t> Us;
  double Percentile(double P) const;  // of a sorted copy; 0 when empty
};

class TSeatFarm {
 public:
  // Seats are named Prefix + 4-digit index from 1; seat i connects from
  // SeatAddress(FirstAddress + i). Workers 0: the engine's default.
  TSeatFarm(std::string Host, uint16_t Port, int Seats, std::string Prefix = "A", int Workers = 0,
            int FirstAddress = 0);
  ~TSeatFarm();
  TSeatFarm(const TSeatFarm&) = delete;
  TSeatFarm& operator=(const TSeatFarm&) = delete;

  int Size() const { return static_cast<int>(Seats_.size()); }
  TSeat& Seat(int i) { return *Seats_[i]; }

  // Connects one seat (blocking connect). False when the station refused or is down.
  bool Connect(TSeat& S);
  // Connects every seat that is not connected; returns how many are connected.
  int ConnectAll();

  // Requests as a seat builds them. False when the seat is not connected or
  // the engine refused the packet.
  bool SendLogin(TSeat& S);
  // A seat's login request as it goes on the wire; SendLogin with it sends
  // those bytes. A storm makes every seat's packet before its clock starts:
  // each seat compresses its own request on its own PC, not all in a row.
  std::string LoginPacket(const TSeat& S);
  bool SendLogin(TSeat& S, const std::string& Packet);
  bool SendHeartbeat(TSeat& S);
  // An order of Lines goods lines whose names carry Tag, so a stored row can
  // be traced back to its order: "T<tag>-<line>".
  bool SendBuy(TSeat& S, uint64_t Tag, int Lines = 2);
  bool SendSong(TSeat& S, const std::string& Name, const std::string& File, const std::string& Category);
  // A call of the first problem of type Type (else the first problem) in the
  // station's list as the first seat got it, as a seat's menu offers them.
  bool SendCall(TSeat& S, int Type);
  // Raw bytes on the seat's connection (for misbehaving-host runs).
  bool SendRaw(TSeat& S, const std::string& Bytes);
  void Close(TSeat& S);
  void CloseAll();

  // Seats that hold all six lists of their latest login.
  int LoggedIn();
  int ConnectedCount();
  uint64_t BytesReceived();
  // Polls Done every 5 ms until it is true or Ms pass. Returns Done's last value.
  static bool WaitFor(const std::function<bool()>& Done, int Ms);

  // Latency samples gathered so far of one kind; Take empties them.
  TLatency TakeLatency(int Kind);
  uint64_t DecompressErrors() const { return DecompressErrors_.load(); }
  uint64_t Messages() const { return Messages_.load(); }
  // NowUs() of the latest complete message, 0 before any.
  int64_t LastMessageUs() const { return LastMessageUs_.load(); }
  // The song library (cmdMusics, UTF-8) as the first seat to get it got it.
  std::string MusicsText();
  // The call problems (cmdServices, UTF-8), the same way.
  std::string ServicesText();

  // When on, a thread reconnects every lost seat after DelayMs and logs it in
  // again (as a seat does), at most MaxAttempts times per seat in all.
  void StartReconnect(int DelayMs, int MaxAttempts);
  void StopReconnect();

  // Decompress every part as a seat does (on by default). Off shows how much
  // of a storm's time is the seats' own work on a shared machine.
  void SetInflate(bool On) { Inflate_ = On; }
  // Decode purchase answers into BuyResults (costs a code page conversion).
  void SetKeepBuyResults(bool On) { KeepBuyResults_ = On; }
  // Count a heartbeat's latency at its cmdSongs answer. Off while song
  // requests run: their broadcasts are cmdSongs messages too.
  void SetTimeHeartbeats(bool On) { TimeHeartbeats_ = On; }

 private:
  class TEngine;
  class TConnection;
  friend class TConnection;

  bool Send(TSeat& S, uint16_t Command, const std::string& Utf8Text);
  static std::string Packet(uint16_t Command, const std::string& Utf8Text);
  bool Read(TConnection& C, const char* Data, int Len);
  // One whole packet of C (its header and, when kept, its data) has arrived.
  void PacketArrived(TConnection& C, TSeat& S);
  void Lost(TConnection& C);
  // Whether C is (or now becomes) the connection that reads the song library.
  bool ReadsMusics(const TConnection& C);
  void Message(TSeat& S, uint16_t Command, const std::string& Text);
  void ReconnectLoop(int DelayMs, int MaxAttempts);

  std::string Host_;
  uint16_t Port_;
  std::vector<std::unique_ptr<TSeat>> Seats_;
  std::unique_ptr<TEngine> Engine_;
  std::mutex LatencyLock_;
  TLatency Latency_[kKinds];
  std::atomic<uint64_t> DecompressErrors_{0}, Messages_{0};
  std::atomic<int64_t> LastMessageUs_{0};
  std::atomic<bool> KeepBuyResults_{false}, TimeHeartbeats_{true}, Inflate_{true};
  std::atomic<bool> ReconnectStop_{false};
  std::thread Reconnect_;
  std::mutex MusicsLock_;
  std::string MusicsText_;
  std::atomic<bool> MusicsKept_{false};
  // The one connection that keeps the song library's parts until it is
  // whole: a thousand seats logging in at once need not all inflate it.
  std::atomic<const void*> MusicsReader_{nullptr};
  std::mutex ServicesLock_;
  std::string ServicesText_;
  std::atomic<bool> ServicesKept_{false};
};

// The station as a child process: cvstationd --home Home --port Port, its
// output to Home/cvstationd.out.
class TStationProcess {
 public:
  TStationProcess(std::string Binary, std::string Home, uint16_t Port);
  ~TStationProcess();  // SIGKILL when still running
  TStationProcess(const TStationProcess&) = delete;
  TStationProcess& operator=(const TStationProcess&) = delete;

  // Starts it and waits (at most WaitMs) until it says it listens on its
  // port. False when it ends first (the port is taken, the folder is bad).
  bool Start(bool Init = true, int WaitMs = 15000);
  // SIGTERM (or SIGKILL when Hard) and wait at most WaitMs for it to end.
  bool Stop(bool Hard = false, int WaitMs = 10000);
  pid_t Pid() const { return Pid_; }
  uint16_t Port() const { return Port_; }

 private:
  std::string Binary_, Home_;
  uint16_t Port_;
  pid_t Pid_ = -1;
};

// The loopback address of simulated host N (0, 1, ...): 127.x.y.z, never
// 127.0.0.1.
std::string SeatAddress(int N);

// A plain blocking TCP connection from the local address From (its port
// chosen by the connect) to Host:Port, whose sends give up after
// SendTimeoutMs (0: never); -1 when it could not connect.
int ConnectFrom(const std::string& From, const std::string& Host, uint16_t Port, int SendTimeoutMs = 0);
// A seat's request as it goes on the wire: Utf8 in the wire code page,
// compressed, behind its header; empty when it cannot be built.
std::string RequestPacket(uint16_t Command, const std::string& Utf8);
// Sends Bytes whole on a blocking socket; false once the peer closed or a
// send timed out.
bool SendWhole(int Socket, const std::string& Bytes);

// A loopback TCP port that was free a moment ago.
uint16_t FreePort();
// True when Host:Port accepts a connection within WaitMs.
bool PortOpen(const std::string& Host, uint16_t Port, int WaitMs);

// CPU time (user + system, seconds) and resident memory (bytes) of a process.
struct TProcStat {
  double CpuSeconds = 0;
  uint64_t RssBytes = 0;
  bool Ok = false;
};
TProcStat ReadProcStat(pid_t Pid);
// CPU seconds of each thread of a process, by thread id.
std::map<int, double> ReadThreadCpu(pid_t Pid);
// The largest growth of one thread's CPU time between two readings: when it
// is close to the wall time, that thread is the bottleneck.
double BusiestThreadSeconds(const std::map<int, double>& Before, const std::map<int, double>& After);

// The physical-limit reference of a login storm: as many plain loopback
// connections, each sending RequestBytes and then receiving Bytes[i], with
// epoll on both ends (one thread each). Returns the seconds from the first
// request to the last byte received, or a negative value on failure.
double RunLoopbackReference(const std::vector<uint64_t>& Bytes, int RequestBytes, int TimeoutMs = 60000);

}  // namespace cvload
