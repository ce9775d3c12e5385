#include "base/guid.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <random>

namespace {

// getrandom needs no file descriptor, so a login that makes several message
// ids costs no open/close per id.
bool ReadUrandom(unsigned char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// Message ids are drawn from a small per-thread store of system random bytes,
// so a login's seven ids cost one system call in 32 logins, not seven. A
// forked child throws its inherited store away: it must not repeat the
// parent's ids.
std::atomic<unsigned> forkGeneration{0};

struct TRandomStore {
  unsigned char Bytes[512];
  std::size_t Left = 0;
  unsigned Generation = 0;
};
thread_local TRandomStore tRandom;

bool StoredRandom(unsigned char* out, std::size_t n) {
  static const bool registered = [] {
    pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1); });
    return true;
  }();
  (void)registered;
  TRandomStore& r = tRandom;
  if (n > sizeof r.Bytes) return ReadUrandom(out, n);
  const unsigned gen = forkGeneration.load(std::memory_order_relaxed);
  if (r.Generation != gen) {
    r.Left = 0;
    r.Generation = gen;
  }
  if (r.Left < n) {
    if (!ReadUrandom(r.Bytes, sizeof r.Bytes)) return false;
    r.Left = sizeof r.Bytes;
  }
  unsigned char* from = r.Bytes + sizeof r.Bytes - r.Left;
  std::memcpy(out, from, n);
  std::memset(from, 0, n);  // handed out once only
  r.Left -= n;
  return true;
}

bool ReadRandomDevice(unsigned char* out, std::size_t n) {
  try {
    std::random_device rd;
    for (std::size_t i = 0; i < n; i += 4) {
      const unsigned v = rd();
      for (std::size_t k = 0; k < 4 && i + k < n; ++k) out[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

std::string NewGUIDText() {
  unsigned char b[16];
  if (!StoredRandom(b, sizeof b) && !ReadRandomDevice(b, sizeof b)) return {};
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4: random
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[b[i] >> 4];
    text += kHex[b[i] & 0x0F];
  }
  return text;
}

