// Arbitrary bytes from a peer, cut into reads as the engine hands them over,
// into one connection's packet cutter.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "net/packet_server.h"

namespace {

TNetServer& Server() {
  // Never started: no listening, the data thread's queue only collects.
  static TNetServer* server = new TNetServer(true, true, 32768, 10, 1);
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TNetServer& srv = Server();
  // A fresh ban list each time, so a ban does not hide the parser from later inputs.
  srv.EmbarList = std::make_unique<TIPEmbarList>(10);
  // The first byte chooses the read size, like the engine's 4096-byte receives.
  const size_t chunk = 1 + (static_cast<size_t>(data[0]) * 4096) / 256;
  ++data;
  --size;
  TNetClient client(&srv);
  client.Reset();
  client.IP = "10.0.0.1";
  char buf[4097];
  for (size_t off = 0; off < size;) {
    size_t n = size - off < chunk ? size - off : chunk;
    std::memcpy(buf, data + off, n);
    buf[n] = 0;
    off += n;
    if (!client.OnClientRead(buf, static_cast<int>(n))) break;
  }
  TObjectQueue::FreeChain(srv.Queue.PopAll());
  return 0;
}
