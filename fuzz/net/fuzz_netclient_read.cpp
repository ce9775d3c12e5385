// Arbitrary bytes from a peer, cut into reads as the engine hands them over,
// into one connection's packet cutter.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/packet_server.h"
#include "net/socket_engine.h"

namespace {

TNetServer& Server() {
  // Never started: no thread, no listening, the inbox only collects.
  static TNetServer* server = new TNetServer(true, true, 32768, 10, 1);
  return *server;
}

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
  TNetClient& client = *connection;
  client.Reset();
  client.IP = "10.0.0.1";
  static char buf[IO_BUFFER_SIZE + 1];
  for (size_t off = 0; off < size;) {
    size_t n = size - off < chunk ? size - off : chunk;
    std::memcpy(buf, data + off, n);
    buf[n] = 0;
    off += n;
    if (!client.OnClientRead(buf, static_cast<int>(n))) break;
  }
  // Everything the input made is freed before it returns, so that libFuzzer's
  // leak check does not run the input a second time.
  for (;;) {
    TObjectChain round;
    srv.Inbox.TakeRound(round);
    if (round.Empty()) break;
    while (std::unique_ptr<TNetRecvData> p = round.PopFrontAs<TNetRecvData>()) srv.Handled(*p);
  }
  // Every ban is lifted, so that a ban does not hide the parser from later inputs.
  srv.EmbarList->Clear();
  return 0;
}
