/*
 * Parses station addresses and prepares outgoing IPv4 sockets. CreateSocket makes the socket and
 * applies the option setters in order: blocking mode, linger, keep-alive, broadcast for datagrams,
 * and an optional local bind. It then hands the address text to ConnectTimeout, which reads it
 * through ParseStationIP. On every failure path after the socket exists, CreateSocket closes it
 * and copies errno into ErrorCode.
 */
#include "net/socket_options.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cv {

bool ParseStationIP(std::string_view Text, uint32_t* Addr) {
  // inet_pton alone is strict about the form; the copy gives it its NUL.
  if (Text.empty() || Text.size() > 15 || Text.find('\0') != std::string_view::npos) return false;
  char buf[16] = {};
  Text.copy(buf, Text.size());
  in_addr a{};
  if (inet_pton(AF_INET, buf, &a) != 1) return false;
  // The broadcast address is never a station's (the address box has always
  // refused it).
  if (a.s_addr == INADDR_NONE) return false;
  // Addr may be null, which lets callers only validate; the value stays in network byte order as
  // inet_pton wrote it.
  if (Addr != nullptr) *Addr = a.s_addr;
  return true;
}

}  // namespace cv

bool SetNonBlocking(int Socket, bool On) {
  int flags = fcntl(Socket, F_GETFL, 0);
  if (flags < 0) return false;
  flags = On ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return fcntl(Socket, F_SETFL, flags) == 0;
}

// Reads the current setting first so that only l_onoff changes and the stored l_linger seconds are
// kept.
bool SetDontLinger(int Socket, bool Linger) {
  linger l{};
  socklen_t len = sizeof l;
  if (getsockopt(Socket, SOL_SOCKET, SO_LINGER, &l, &len) != 0) return false;
  l.l_onoff = Linger ? 1 : 0;
  return setsockopt(Socket, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0;
}

bool SetLinger(int Socket, uint16_t Seconds, bool On) {
  linger l{};
  l.l_onoff = On ? 1 : 0;
  l.l_linger = Seconds;
  return setsockopt(Socket, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0;
}

bool SetBroadcast(int Socket, bool On) {
  int v = On ? 1 : 0;
  return setsockopt(Socket, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0;
}

bool EnableKeepAlive(int Socket) {
  int on = 1, idle = 1, interval = 1, type = 0;
  socklen_t len = sizeof type;
  if (setsockopt(Socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) return false;
  // Asking for the socket type lets datagram sockets succeed here without the TCP-only options,
  // which would fail on them.
  if (getsockopt(Socket, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return false;
  if (type != SOCK_STREAM) return true;  // the probe timings exist for TCP only
  return
         setsockopt(Socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
         setsockopt(Socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0;
}

bool ConnectTimeout(int Socket, const char* IP, uint16_t Port, int TimeoutSeconds) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(Port);
  uint32_t a = 0;
  if (IP == nullptr || !cv::ParseStationIP(IP, &a)) {
    errno = EINVAL;
    return false;
  }
  addr.sin_addr.s_addr = a;
  if (::connect(Socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
  // With no time-out the socket is blocking, so any failure of the connect is final; EINPROGRESS
  // is the only case worth waiting for.
  if (TimeoutSeconds == 0 || errno != EINPROGRESS) return false;
  pollfd p{Socket, POLLOUT, 0};
  int r;
  do {
    // poll takes milliseconds: TimeoutSeconds 5 waits up to 5000 ms; an interrupted wait starts
    // again.
    r = ::poll(&p, 1, TimeoutSeconds * 1000);
  } while (r < 0 && errno == EINTR);
  if (r == 0) {
    errno = ETIMEDOUT;
    return false;
  }
  if (r < 0) return false;
  // A refused connect also shows as writable: the outcome is in SO_ERROR.
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(Socket, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
  if (err != 0) {
    errno = err;
    return false;
  }
  return true;
}

int CreateSocket(const char* IP, int Family, int SocketType, int Protocol, uint16_t Port, int TimeoutSeconds,
                 int& ErrorCode, const char* LocalIP) {
  // Other families return before ErrorCode is written, so the caller's value stays as it was.
  if (Family != AF_INET) return -1;
  int s = ::socket(Family, SocketType | SOCK_CLOEXEC, Protocol);
  if (s < 0) {
    ErrorCode = errno;
    return -1;
  }
  // Non-blocking mode is set exactly when a time-out is given, which is the mode ConnectTimeout
  // requires; the socket stays non-blocking after the connect.
  if (!SetNonBlocking(s, TimeoutSeconds != 0) || !SetDontLinger(s, false) || !SetLinger(s, 0, false) ||
      !EnableKeepAlive(s)) {
    ErrorCode = errno;
    ::close(s);
    return -1;
  }
  if (SocketType == SOCK_DGRAM) SetBroadcast(s, false);
  if (LocalIP != nullptr && LocalIP[0] != '\0') {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // The port is still chosen by the connect, for the whole address pair,
    // as without the bind: a port taken at bind time would block a listener
    // that wants it.
    int one = 1;
    setsockopt(s, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    const bool parsed = inet_pton(AF_INET, LocalIP, &local.sin_addr) == 1;
    if (!parsed || ::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      // inet_pton signals a malformed address by returning 0 without setting errno, so EINVAL is
      // supplied here.
      ErrorCode = parsed ? errno : EINVAL;
      ::close(s);
      return -1;
    }
  }
  // Without a peer address the caller gets the configured, possibly bound, but unconnected socket.
  if (IP == nullptr) return s;
  if (!ConnectTimeout(s, IP, Port, TimeoutSeconds)) {
    ErrorCode = errno;
    ::close(s);
    return -1;
  }
  return s;
}
