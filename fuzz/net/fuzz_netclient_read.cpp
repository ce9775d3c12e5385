// Arbitrary bytes from a peer, cut into reads as the engine hands them over,
// into one connection's packet cutter. The same reads also go through two
// bare cutters, one of which stops after every few packets and has its kept
// bytes cut afterwards, as a connection at its bound does: both must cut the
// same packets and break at the same read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/packet_server.h"
#include "net/socket_engine.h"
#include "protocol/commands.h"

namespace {

TNetServer& Server() {
  // Never started: no thread, no listening, the inbox only collects.
  static TNetServer* server = new TNetServer(true, true, 32768, 10, 1);
  return *server;
}

// The same, as the station's: nothing but the login is inflated before a
// login, and a refused request ends the reading.
TNetServer& GuardedServer() {
  static TNetServer* server = [] {
    auto* s = new TNetServer(true, true, 32768, 10, 1);
    s->RefusedBeforeLogin = {cmdHeartbeat, cmdBuyGoods, cmdRequestSong, cmdCallService};
    return s;
  }();
  return *server;
}

// Hands every packet the server's inbox holds to Handled.
void Drain(TNetServer& Srv) {
  for (;;) {
    TObjectChain round;
    Srv.Inbox.TakeRound(round);
    if (round.Empty()) break;
    while (std::unique_ptr<TNetRecvData> p = round.PopFrontAs<TNetRecvData>()) Srv.Handled(*p);
  }
}

// Records what it cuts; with Every > 0 it stops after every Every-th packet,
// and its reader cuts what was kept at once.
class TCutter final : public TPacketClient {
 public:
  explicit TCutter(size_t Every) : TPacketClient(32768, true), Every_(Every) {}
  bool Read(const char* Data, int Len) {
    if (!ReadPackets(Data, Len)) return false;
    while (HoldBack || HasHeld())
      if (!CutHeld()) return false;
    return true;
  }
  std::vector<std::string> Seen;

 protected:
  void OnPacket(std::unique_ptr<TNetRecvData> Packet) override {
    Seen.push_back(std::to_string(Packet->Header.Command) + ":" + std::string(Packet->Text()));
    if (Every_ > 0 && Seen.size() % Every_ == 0) HoldBack = true;
  }
  void OnStreamError(TStreamError, const char*, int) override {}

 private:
  const size_t Every_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TNetServer& srv = Server();
  // The first byte chooses the read size, up to the engine's largest receive.
  const size_t chunk = 1 + (static_cast<size_t>(data[0]) * IO_BUFFER_SIZE) / 256;
  ++data;
  --size;
  // One connection object for every input, reset as the engine resets a
  // pooled one for its next connection.
  static TNetClient* connection = new TNetClient(&srv);
  static TNetClient* guardedConnection = new TNetClient(&GuardedServer());
  TNetClient& client = *connection;
  TNetClient& guarded = *guardedConnection;
  for (TNetClient* c : {&client, &guarded}) {
    c->Reset();
    c->IP = "10.0.0.1";
  }
  static char buf[IO_BUFFER_SIZE + 1];
  TCutter plain(0), holding(1 + size % 5);
  bool plainOn = true, holdingOn = true, clientOn = true, guardedOn = true;
  for (size_t off = 0; off < size;) {
    size_t n = size - off < chunk ? size - off : chunk;
    std::memcpy(buf, data + off, n);
    buf[n] = 0;
    off += n;
    if (plainOn) plainOn = plain.Read(buf, static_cast<int>(n));
    if (holdingOn) holdingOn = holding.Read(buf, static_cast<int>(n));
    if (plainOn != holdingOn || plain.Seen != holding.Seen) std::abort();
    // A connection that returns false receives nothing more.
    if (clientOn) clientOn = client.OnClientRead(buf, static_cast<int>(n));
    if (guardedOn) guardedOn = guarded.OnClientRead(buf, static_cast<int>(n));
    if (!clientOn && !guardedOn) break;
  }
  // Everything the input made is freed before it returns, so that libFuzzer's
  // leak check does not run the input a second time.
  for (TNetServer* s : {&srv, &GuardedServer()}) {
    Drain(*s);
    // Every ban is lifted, so that a ban does not hide the parser from later inputs.
    s->EmbarList->Clear();
  }
  return 0;
}
