// Simulated seats on the connection engine in client mode, the station as a
// child process, and /proc readings. See seatload_seats.h.

#include "bench/load/seatload_seats.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <sstream>

#include "protocol/ini_text.h"
#include "net/socket_engine.h"
#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "protocol/packet.h"
#include "protocol/string_list.h"
#include "protocol/zlib_codec.h"

namespace cvload {

namespace {

// The seat being connected by this thread: the engine calls Reset of the new
// connection object inside StartClient, before the first receive is posted,
// so the object knows its seat before any byte or loss can arrive.
thread_local TSeat* tConnecting = nullptr;
// The generation of the seat being connected, copied into the connection in Reset so that Lost can
// ignore the loss of an older connection of the same seat.
thread_local int tConnectingGen = 0;

// The text Message looks for, after converting a purchase answer to UTF-8, to mark that order as
// stored in BuyResults.
const char* const kStoredText = "请稍等，工作人员稍后就送到您位置上！";

}  // namespace

// Steady-clock microseconds: never goes back, so only differences between two readings mean
// anything.
int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const char* KindName(int Kind) {
  static const char* const kNames[kKinds] = {"heartbeat", "purchase", "song", "call"};
  return Kind >= 0 && Kind < kKinds ? kNames[Kind] : "?";
}

// Works on a copy, so Us keeps its order for later calls.
double TLatency::Percentile(double P) const {
  if (Us.empty()) return 0;
  std::vector<uint32_t> s(Us);
  // The index is P percent of the count, rounded down and capped at the last sample: with 10
  // samples, P 95 gives 9.5, so 9; P 100 gives 10, capped to 9; P 0 gives 0.
  const size_t k = std::min(s.size() - 1, static_cast<size_t>(P / 100.0 * static_cast<double>(s.size())));
  std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k), s.end());
  return s[k];
}

class TSeatFarm::TConnection : public TSocketClient {
 public:
  explicit TConnection(TSeatFarm* Farm) : Farm(Farm) {}

  // Runs on the thread that called Connect, inside StartClient, so tConnecting and tConnectingGen
  // still name the seat being connected; any other Reset gets a null Seat, and Read then refuses
  // its bytes.
  void Reset() override {
    TSocketClient::Reset();
    // A station part can be 32768 bytes and a read adds up to 4096 to a
    // partial one.
    HeaderHave = 0;
    Left = 0;
    Keep = false;
    Payload.clear();
    Seat = tConnecting;
    Musics.clear();
    Gen = tConnectingGen;
    // Both handlers capture this connection and hand it to the farm, so Read and Lost always see
    // the framing state of the connection that got the bytes.
    OnRead = [this](char* Data, int Len) { return this->Farm->Read(*this, Data, Len); };
    OnDisconnect = [this] { this->Farm->Lost(*this); };
  }

  TSeatFarm* Farm;
  TSeat* Seat = nullptr;
  int Gen = 0;
  // The packet being read: its header bytes so far, then Left bytes of its
  // data, kept in Payload only when Keep (a seat that does not inflate skips
  // the lists' data, as a real seat that does not show them would never
  // copy them twice).
  TPacketHeader Header{};
  size_t HeaderHave = 0;
  uint64_t Left = 0;
  bool Keep = false;
  std::string Payload;
  std::string Musics;  // parts of the song library while the farm keeps one copy
};

class TSeatFarm::TEngine : public TSocketServer {
 public:
  TEngine(TSeatFarm* Farm, uint16_t Workers) : TSocketServer(Workers) {
    // Every client the engine makes is a TConnection bound to this farm.
    SetOnCreateClient([Farm]() -> std::unique_ptr<TSocketClient> { return std::make_unique<TConnection>(Farm); });
    SetMaxDataLen(static_cast<int>(MAX_PACKET));
    // The seats keep their own time; the station is the one that times out.
    SetTimeOut(24 * 3600);
  }
  // Stops the workers while the farm's seats and locks they write into are still alive.
  ~TEngine() override { Shutdown(); }
};

TSeatFarm::TSeatFarm(std::string Host, uint16_t Port, int Seats, std::string Prefix, int Workers, int FirstAddress)
    : Host_(std::move(Host)), Port_(Port) {
  for (int i = 0; i < Seats; ++i) {
    auto s = std::make_unique<TSeat>();
    s->Index = i;
    // With Prefix "A", seat 0 is "A0001" and seat 41 is "A0042".
    s->Name = fmt::format("{}{:04}", Prefix, i + 1);
    s->Address = SeatAddress(FirstAddress + i);
    Seats_.push_back(std::move(s));
  }
  // Made last, after every seat exists, because its workers call back into this farm.
  Engine_ = std::make_unique<TEngine>(this, static_cast<uint16_t>(Workers));
}

TSeatFarm::~TSeatFarm() {
  // The reconnect thread calls Connect on the engine, so it must end before the engine goes.
  StopReconnect();
  Engine_.reset();
}

bool TSeatFarm::Connect(TSeat& S) {
  int gen;
  {
    std::lock_guard lk(S.Lock);
    if (S.Connected) return true;
    // A new generation per attempt, taken under the lock; Lost drops any loss whose connection
    // carries an older one.
    gen = ++S.Gen;
  }
  tConnecting = &S;
  tConnectingGen = gen;
  // Held until the seat is marked connected: the connection cannot be lost
  // (and its loss reported) before.
  const TClientRef c = Engine_->StartClient(Host_, Port_, 5, S.Address);
  // Cleared so no later Reset on this thread picks up this seat.
  tConnecting = nullptr;
  if (!c) return false;
  std::lock_guard lk(S.Lock);
  S.ClientId = c->GetId();
  S.Connected = true;
  return true;
}

int TSeatFarm::ConnectAll() {
  int n = 0;
  // Counts seats already connected as well, since Connect returns true for them.
  for (auto& s : Seats_) n += Connect(*s) ? 1 : 0;
  return n;
}

bool TSeatFarm::ReadsMusics(const TConnection& C) {
  if (MusicsKept_.load()) return false;
  const void* none = nullptr;
  // Only the first connection to ask becomes the reader; a failed exchange leaves the current
  // reader in none, so the reader itself still gets true. Once the library is kept, nobody reads
  // it.
  return MusicsReader_.compare_exchange_strong(none, &C) || none == &C;
}

void TSeatFarm::Lost(TConnection& C) {
  // Another seat reads the library when this one lost it halfway.
  const void* self = &C;
  // Releases the reader only when C holds it and drops its partial parts, so the next connection
  // to receive the library takes over.
  if (MusicsReader_.compare_exchange_strong(self, nullptr)) C.Musics.clear();
  TSeat* s = C.Seat;
  if (s == nullptr) return;
  std::lock_guard lk(s->Lock);
  // A loss from an earlier connection must not mark the current one lost.
  if (C.Gen != s->Gen) return;
  s->Connected = false;
  s->ClientId = 0;
  s->Lists = 0;
  ++s->Losses;
  s->LostAtUs = NowUs();
  // Cleared so answers on the next connection are not matched to requests sent on this one, which
  // would skew their latencies.
  for (auto& w : s->Waiting) w.clear();
  s->BuyTags.clear();
}

std::string TSeatFarm::Packet(uint16_t Command, const std::string& Utf8Text) {
  return RequestPacket(Command, Utf8Text);
}

bool TSeatFarm::Send(TSeat& S, uint16_t Command, const std::string& Utf8Text) {
  const std::string packet = Packet(Command, Utf8Text);
  // An empty packet means it could not be built; nothing is sent.
  return !packet.empty() && SendRaw(S, packet);
}

bool TSeatFarm::SendRaw(TSeat& S, const std::string& Bytes) {
  int id;
  {
    std::lock_guard lk(S.Lock);
    if (!S.Connected) return false;
    id = S.ClientId;
  }
  // The id is copied under the lock and the send runs outside it; success means the engine took
  // every byte.
  return Engine_->SendToClient(Bytes.data(), static_cast<int>(Bytes.size()), id) == static_cast<int>(Bytes.size());
}

std::string TSeatFarm::LoginPacket(const TSeat& S) {
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, S.Name);
  return Packet(cmdLogin, ini.GetText());
}

bool TSeatFarm::SendLogin(TSeat& S) { return SendLogin(S, LoginPacket(S)); }

bool TSeatFarm::SendLogin(TSeat& S, const std::string& Packet) {
  {
    std::lock_guard lk(S.Lock);
    // Clearing Lists and LoginDoneUs lets Message count this as a new login; the clock starts
    // before the bytes go out.
    S.Lists = 0;
    S.LoginDoneUs = 0;
    S.LoginSentUs = NowUs();
  }
  return !Packet.empty() && SendRaw(S, Packet);
}

bool TSeatFarm::SendHeartbeat(TSeat& S) {
  {
    std::lock_guard lk(S.Lock);
    // Stamped before sending; Message pairs it with the next cmdSongs message that does not
    // complete a login.
    S.Waiting[kHeartbeat].push_back(NowUs());
  }
  return Send(S, cmdHeartbeat, "");
}

bool TSeatFarm::SendBuy(TSeat& S, uint64_t Tag, int Lines) {
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, S.Name);
  ini.WriteInteger(cv::secInf, cv::keyNum, Lines);
  ini.WriteString(cv::secInf, cv::keyCheckMny, std::to_string(5 * Lines));
  ini.WriteString(cv::secInf, cv::keyCheckMnyReal, "0");
  for (int i = 0; i < Lines; ++i) {
    cv::TGoodsLine g;
    g.Barcode = "";
    g.Name = fmt::format("T{}-{}", Tag, i);
    g.Unit = "瓶";
    g.Price = "5";
    g.Quantity = "1";
    g.Amount = "5";
    g.Category = "饮料";
    g.Promotion = "";
    ini.WriteString(cv::secGoods, std::to_string(i), g.ToCommaText());
  }
  {
    std::lock_guard lk(S.Lock);
    S.Waiting[kBuy].push_back(NowUs());
    // Tags are answered in order: Message pops the oldest for each purchase answer.
    S.BuyTags.push_back(Tag);
  }
  return Send(S, cmdBuyGoods, ini.GetText());
}

bool TSeatFarm::SendSong(TSeat& S, const std::string& Name, const std::string& File, const std::string& Category) {
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, S.Name);
  ini.WriteString(cv::secInf, cv::keySongName, Name);
  ini.WriteString(cv::secInf, cv::keySongFile, File);
  ini.WriteString(cv::secInf, cv::keySongType, Category);
  {
    std::lock_guard lk(S.Lock);
    S.Waiting[kSong].push_back(NowUs());
  }
  return Send(S, cmdRequestSong, ini.GetText());
}

bool TSeatFarm::SendCall(TSeat& S, int Type) {
  std::string memo = "耳机没声音";
  int type = Type;
  const std::vector<std::string> rows = cv::ReadListRows(ServicesText(), cv::secServices);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> f = cv::SplitCommaText(rows[i]);
    if (f.size() < 2) continue;
    // Row 0 sets the default; a row whose first field equals Type replaces it and ends the search.
    // With rows "1,A" and "3,B", Type 3 sends type 3 with memo B and Type 9 sends type 1 with memo
    // A. Without any rows, Type and the built-in memo are sent.
    if (i == 0 || f[0] == std::to_string(Type)) {
      type = std::atoi(f[0].c_str());
      memo = f[1];
    }
    if (f[0] == std::to_string(Type)) break;
  }
  TIniFile32 ini;
  ini.WriteString(cv::secInf, cv::keyCom, S.Name);
  ini.WriteInteger(cv::secInf, cv::keyCallType, type);
  ini.WriteString(cv::secInf, cv::keyMemo, memo);
  {
    std::lock_guard lk(S.Lock);
    S.Waiting[kCall].push_back(NowUs());
  }
  return Send(S, cmdCallService, ini.GetText());
}

void TSeatFarm::Close(TSeat& S) {
  int id;
  {
    std::lock_guard lk(S.Lock);
    if (!S.Connected) return;
    id = S.ClientId;
  }
  // Only asks the engine to close; Connected is cleared later, when Lost runs.
  Engine_->CloseClient(id);
}

void TSeatFarm::CloseAll() {
  for (auto& s : Seats_) Close(*s);
}

bool TSeatFarm::Read(TConnection& C, const char* Data, int Len) {
  TSeat* s = C.Seat;
  // Bytes on a connection without a seat are refused.
  if (s == nullptr) return false;
  s->BytesReceived.fetch_add(static_cast<uint64_t>(Len), std::memory_order_relaxed);
  size_t at = 0, len = static_cast<size_t>(Len);
  while (at < len) {
    // A header can arrive split across reads; its bytes gather in Header until HEADER_SIZE are
    // there.
    if (C.HeaderHave < HEADER_SIZE) {
      const size_t n = std::min(HEADER_SIZE - C.HeaderHave, len - at);
      std::memcpy(reinterpret_cast<char*>(&C.Header) + C.HeaderHave, Data + at, n);
      C.HeaderHave += n;
      at += n;
      if (C.HeaderHave < HEADER_SIZE) return true;
      const TPacketHeader& h = C.Header;
      // A bad flag or an oversized length refuses the connection's bytes.
      if (h.DataFlag != DATA_FLAG || h.DataLen > 2 * MAX_PACKET) return false;
      // A seat decompresses every part it gets: part of the cost of a login.
      // Lists are only counted, so without inflating only answers are read.
      const bool needText = h.Command == cmdBuyGoods || (h.Command == cmdMusics && ReadsMusics(C)) ||
                            (h.Command == cmdServices && !ServicesKept_.load());
      C.Keep = Inflate_.load() || needText;
      C.Left = h.DataLen;
      C.Payload.clear();
    }
    // One read may end inside a packet's data or hold the ends of several packets; the loop walks
    // through all of them.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(C.Left, len - at));
    if (C.Keep) C.Payload.append(Data + at, n);
    at += n;
    C.Left -= n;
    if (C.Left > 0) return true;
    // Reset before PacketArrived so the next bytes start a new header.
    C.HeaderHave = 0;
    PacketArrived(C, *s);
  }
  return true;
}

void TSeatFarm::PacketArrived(TConnection& C, TSeat& S) {
  const TPacketHeader& h = C.Header;
  std::string text;
  // A part not kept leaves text empty and is still counted; a part that fails to inflate is
  // dropped and never reaches Message.
  if (C.Keep && !cv::ZDecompress(reinterpret_cast<const uint8_t*>(C.Payload.data()), C.Payload.size(), text)) {
    DecompressErrors_.fetch_add(1);
    return;
  }
  // Only the reader appends; at the last part the whole library is converted once, and the
  // exchange lets only the first finished reader store it.
  if (h.Command == cmdMusics && !MusicsKept_.load() && MusicsReader_.load() == &C) {
    C.Musics += text;
    if (h.PartIndex >= h.PartCount) {
      std::lock_guard lk(MusicsLock_);
      if (!MusicsKept_.exchange(true)) MusicsText_ = cv::GbkToUtf8(C.Musics);
      C.Musics.clear();
    }
  }
  // The call problems are short: one part.
  if (h.Command == cmdServices && !ServicesKept_.load()) {
    std::lock_guard lk(ServicesLock_);
    if (!ServicesKept_.exchange(true)) ServicesText_ = cv::GbkToUtf8(text);
  }
  // Only the last part counts as a message, so a list sent in several parts sets its bit once.
  if (h.PartIndex >= h.PartCount) Message(S, h.Command, text);
}

void TSeatFarm::Message(TSeat& S, uint16_t Command, const std::string& Text) {
  Messages_.fetch_add(1, std::memory_order_relaxed);
  const int64_t now = NowUs();
  // Moves the latest-message time forward only, never back, when several workers finish at once.
  for (int64_t last = LastMessageUs_.load(); last < now && !LastMessageUs_.compare_exchange_weak(last, now);) {
  }
  int kind = -1;
  int64_t sent = 0;
  bool timed = true;
  std::lock_guard lk(S.Lock);
  switch (Command) {
    case cmdLogin: S.Lists |= gotLogin; break;
    case cmdNotices: S.Lists |= gotNotices; break;
    case cmdMusics: S.Lists |= gotMusics; break;
    case cmdGoods: S.Lists |= gotGoods; break;
    case cmdServices: S.Lists |= gotServices; break;
    case cmdCltOpts: S.Lists |= gotCltOpts; break;
    case cmdSongs:
      // gotAll without gotSongs is 63: cmdSongs finishes a login only when the other six bits are
      // set and this login is not yet done; any other cmdSongs message answers a heartbeat.
      if ((S.Lists & gotAll) == (gotAll & ~gotSongs) && S.LoginDoneUs == 0) {
        S.Lists |= gotSongs;
        S.LoginDoneUs = now;
        ++S.Logins;
      } else {
        kind = kHeartbeat;
        timed = TimeHeartbeats_.load();
      }
      break;
    case cmdBuyGoods:
      kind = kBuy;
      if (!S.BuyTags.empty()) {
        const uint64_t tag = S.BuyTags.front();
        S.BuyTags.pop_front();
        if (KeepBuyResults_.load())
          S.BuyResults.push_back({tag, cv::GbkToUtf8(Text).find(kStoredText) != std::string::npos});
      }
      break;
    case cmdRequestSong: kind = kSong; break;
    case cmdCallService: kind = kCall; break;
    default: break;
  }
  // An answer with no pending request still counts as a message but adds no latency.
  if (kind < 0 || S.Waiting[kind].empty()) return;
  sent = S.Waiting[kind].front();
  S.Waiting[kind].pop_front();
  ++S.Answers[kind];
  if (!timed) return;
  std::lock_guard ll(LatencyLock_);
  // Capped at UINT32_MAX microseconds, about 71 minutes.
  Latency_[kind].Us.push_back(static_cast<uint32_t>(std::min<int64_t>(now - sent, UINT32_MAX)));
}

std::string TSeatFarm::MusicsText() {
  std::lock_guard lk(MusicsLock_);
  // Returns a copy so callers need not hold the lock.
  return MusicsText_;
}

std::string TSeatFarm::ServicesText() {
  std::lock_guard lk(ServicesLock_);
  return ServicesText_;
}

int TSeatFarm::LoggedIn() {
  int n = 0;
  for (auto& s : Seats_) {
    std::lock_guard lk(s->Lock);
    // Only a connected seat with all seven bits counts.
    n += s->Connected && (s->Lists & gotAll) == gotAll ? 1 : 0;
  }
  return n;
}

int TSeatFarm::ConnectedCount() {
  int n = 0;
  for (auto& s : Seats_) {
    std::lock_guard lk(s->Lock);
    n += s->Connected ? 1 : 0;
  }
  return n;
}

uint64_t TSeatFarm::BytesReceived() {
  uint64_t n = 0;
  for (auto& s : Seats_) n += s->BytesReceived.load();
  return n;
}

bool TSeatFarm::WaitFor(const std::function<bool()>& Done, int Ms) {
  const int64_t end = NowUs() + static_cast<int64_t>(Ms) * 1000;
  for (;;) {
    if (Done()) return true;
    // One last check after the deadline, so a condition that became true during the final sleep is
    // not missed.
    if (NowUs() >= end) return Done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TLatency TSeatFarm::TakeLatency(int Kind) {
  std::lock_guard ll(LatencyLock_);
  TLatency r;
  // The swap leaves this kind's samples empty for the next period.
  r.Us.swap(Latency_[Kind].Us);
  return r;
}

void TSeatFarm::StartReconnect(int DelayMs, int MaxAttempts) {
  // Ends a running reconnect thread before starting a new one with new settings.
  StopReconnect();
  ReconnectStop_ = false;
  Reconnect_ = std::thread([this, DelayMs, MaxAttempts] { ReconnectLoop(DelayMs, MaxAttempts); });
}

void TSeatFarm::StopReconnect() {
  ReconnectStop_ = true;
  if (Reconnect_.joinable()) Reconnect_.join();
}

void TSeatFarm::ReconnectLoop(int DelayMs, int MaxAttempts) {
  // Attempts are counted per seat over the thread's whole life and never reset by a successful
  // login.
  std::vector<int> attempts(Seats_.size(), 0);
  while (!ReconnectStop_.load()) {
    const int64_t now = NowUs();
    for (auto& s : Seats_) {
      if (ReconnectStop_.load()) return;
      bool due;
      {
        std::lock_guard lk(s->Lock);
        // A seat is due once lost at least once and DelayMs have passed: with DelayMs 500, a seat
        // lost at t is tried at t plus 500 ms or later.
        due = !s->Connected && s->Losses > 0 && now - s->LostAtUs >= DelayMs * 1000LL;
      }
      if (!due || attempts[s->Index] >= MaxAttempts) continue;
      ++attempts[s->Index];
      if (Connect(*s)) {
        SendLogin(*s);
      } else {
        std::lock_guard lk(s->Lock);
        // A failed try restamps the loss time, so the next try waits another full delay.
        s->LostAtUs = NowUs();  // try again a delay later
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---------------------------------------------------------------------------

TStationProcess::TStationProcess(std::string Binary, std::string Home, uint16_t Port)
    : Binary_(std::move(Binary)), Home_(std::move(Home)), Port_(Port) {}

TStationProcess::~TStationProcess() {
  // Hard kill, waiting at most 5 seconds.
  if (Pid_ > 0) Stop(true, 5000);
}

bool TStationProcess::Start(bool Init, int WaitMs) {
  // Refuses to start a second child while one is still tracked.
  if (Pid_ > 0) return false;
  const std::string port = std::to_string(Port_);
  const std::string out = Home_ + "/cvstationd.out";
  // It is up when it says it listens on its port (something else that holds
  // the port would accept connections too); the output of earlier runs in
  // the same folder stays before this mark.
  std::error_code ec;
  // Only output written after this size is searched, so a mark from an earlier run in the same
  // folder does not count.
  const auto seen = std::filesystem::exists(out, ec) ? std::filesystem::file_size(out, ec) : 0;
  // The trailing comma keeps port 80 from matching a line saying port 8080.
  const std::string up = "cvstationd: listening on port " + port + ",";
  std::vector<std::string> args = {Binary_, "--home", Home_, "--port", port};
  if (Init) args.push_back("--init");
  // Everything the child needs is made before fork: other threads of this
  // process may hold the allocator's lock at that moment.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Appends, so earlier runs' output stays before the seen offset.
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    execv(argv[0], argv.data());
    // Reached only when execv failed; _exit skips the exit handlers and stream flushes inherited
    // from the parent.
    _exit(127);
  }
  Pid_ = pid;
  const int64_t end = NowUs() + WaitMs * 1000LL;
  while (NowUs() < end) {
    int status = 0;
    // The child ended before it said it listens; it is reaped here.
    if (waitpid(Pid_, &status, WNOHANG) == Pid_) {
      Pid_ = -1;
      return false;
    }
    // The file is reopened on each poll and read from the seen offset to its current end.
    std::ifstream f(out, std::ios::binary);
    f.seekg(static_cast<std::streamoff>(seen));
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (text.find(up) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout the child keeps running with Pid_ set, so Stop or the destructor still ends it.
  return false;
}

bool TStationProcess::Stop(bool Hard, int WaitMs) {
  if (Pid_ <= 0) return true;
  kill(Pid_, Hard ? SIGKILL : SIGTERM);
  const int64_t end = NowUs() + WaitMs * 1000LL;
  for (;;) {
    int status = 0;
    if (waitpid(Pid_, &status, WNOHANG) == Pid_) {
      Pid_ = -1;
      return true;
    }
    if (NowUs() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Escalates to SIGKILL after WaitMs and reaps the child; false tells the caller it did not end
  // on its own.
  kill(Pid_, SIGKILL);
  waitpid(Pid_, nullptr, 0);
  Pid_ = -1;
  return false;
}

std::string SeatAddress(int N) {
  return fmt::format("127.{}.{}.{}", 20 + N / (254 * 254), N / 254 % 254 + 1, N % 254 + 1);
}

int ConnectFrom(const std::string& From, const std::string& Host, uint16_t Port, int SendTimeoutMs) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int one = 1;
  // The local port is chosen at connect time rather than at bind, so it only needs to be unique
  // for the full address pair.
  setsockopt(s, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
  if (SendTimeoutMs > 0) {
    // 1500 ms becomes 1 second and 500000 microseconds.
    timeval t{SendTimeoutMs / 1000, SendTimeoutMs % 1000 * 1000};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
  }
  sockaddr_in local{}, peer{};
  local.sin_family = peer.sin_family = AF_INET;
  peer.sin_port = htons(Port);
  if (inet_pton(AF_INET, From.c_str(), &local.sin_addr) != 1 || inet_pton(AF_INET, Host.c_str(), &peer.sin_addr) != 1 ||
      ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

std::string RequestPacket(uint16_t Command, const std::string& Utf8) {
  std::string packet;
  // Empty when the packet cannot be built.
  if (!cv::BuildPacket(Command, cv::Utf8ToGbk(Utf8), packet)) packet.clear();
  return packet;
}

bool SendWhole(int Socket, const std::string& Bytes) {
  size_t done = 0;
  while (done < Bytes.size()) {
    // Loops over partial sends; MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    const ssize_t n = ::send(Socket, Bytes.data() + done, Bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

uint16_t FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  // The port is released at once, so another process may take it before it is used; 0 when none
  // could be bound.
  close(s);
  return port;
}

bool PortOpen(const std::string& Host, uint16_t Port, int WaitMs) {
  const int64_t end = NowUs() + WaitMs * 1000LL;
  // Tries at least once, even when WaitMs is 0.
  do {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(Port);
    inet_pton(AF_INET, Host.c_str(), &a.sin_addr);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (NowUs() < end);
  return false;
}

namespace {

// utime + stime of a /proc stat file, in seconds; negative when unreadable.
double StatCpu(const std::string& File) {
  std::ifstream st(File);
  std::string line;
  if (!std::getline(st, line)) return -1;
  // The command name in parentheses may contain spaces or parentheses, so fields are counted after
  // the last ')', starting at field 3.
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 > line.size()) return -1;
  std::istringstream in(line.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int field = 3; in >> f; ++field) {
    if (field == 14) utime = std::stoull(f);
    if (field == 15) {
      stime = std::stoull(f);
      break;
    }
  }
  // Fields 14 and 15 are clock ticks, turned into seconds.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

std::map<int, double> ReadThreadCpu(pid_t Pid) {
  std::map<int, double> r;
  std::error_code ec;
  const std::string dir = "/proc/" + std::to_string(Pid) + "/task";
  // A process that is gone gives an empty map through ec rather than an exception; unreadable
  // threads are skipped.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const std::string tid = e.path().filename().string();
    const double cpu = StatCpu(dir + "/" + tid + "/stat");
    if (cpu >= 0) r[std::stoi(tid)] = cpu;
  }
  return r;
}

double BusiestThreadSeconds(const std::map<int, double>& Before, const std::map<int, double>& After) {
  double best = 0;
  for (const auto& [tid, cpu] : After) {
    const auto b = Before.find(tid);
    // A thread absent from Before counts from zero.
    best = std::max(best, cpu - (b == Before.end() ? 0.0 : b->second));
  }
  return best;
}

TProcStat ReadProcStat(pid_t Pid) {
  TProcStat r;
  r.CpuSeconds = StatCpu("/proc/" + std::to_string(Pid) + "/stat");
  if (r.CpuSeconds < 0) {
    r.CpuSeconds = 0;
    return r;
  }
  std::string line;
  std::ifstream status("/proc/" + std::to_string(Pid) + "/status");
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      // VmRSS is given in kB; Ok is set only when that line is found.
      r.RssBytes = std::stoull(line.substr(6)) * 1024;
      r.Ok = true;
    }
  }
  return r;
}

}  // namespace cvload
