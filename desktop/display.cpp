#include "desktop/display.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

#include "base/log.h"
#include "desktop/x_setup.h"

namespace cv {
namespace {

using TClock = std::chrono::steady_clock;

const char* Env(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The value of argument Name ("-platform xcb"), also written with two dashes.
const char* Argument(int argc, char** argv, const char* Name) {
  for (int i = 1; i + 1 < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;
    if (std::strcmp(a, Name) == 0) return argv[i + 1];
  }
  return nullptr;
}

int MsLeft(TClock::time_point End) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(End - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}


// One try to reach a socket: the connected descriptor, or -1 with the error and why.
struct TTry {
  int Fd = -1;
  int Error = 0;
  std::string Why;
};

// Waits for Events on Fd until End; false with the error on a time-out.
bool WaitFor(int Fd, short Events, TClock::time_point End, int& Error) {
  for (;;) {
    pollfd p{Fd, Events, 0};
    const int n = ::poll(&p, 1, MsLeft(End));
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    Error = n == 0 ? ETIMEDOUT : errno;
    return false;
  }
}

TTry Failed(int Fd, int Error, const std::string& What) {
  if (Fd >= 0) ::close(Fd);
  return TTry{-1, Error, What + std::strerror(Error)};
}

// A socket of Family connected to Address within End.
TTry Connect(int Family, const sockaddr* Address, socklen_t Len, TClock::time_point End) {
  const int fd = ::socket(Family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failed(-1, errno, "socket: ");
  if (::connect(fd, Address, Len) == 0) return TTry{fd, 0, std::string()};
  if (errno != EINPROGRESS) return Failed(fd, errno, "");
  int error = 0;
  if (!WaitFor(fd, POLLOUT, End, error)) return Failed(fd, error, "");
  socklen_t len = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
  return error == 0 ? TTry{fd, 0, std::string()} : Failed(fd, error, "");
}

// Path in the file system, or with a leading NUL in the abstract namespace.
TTry ConnectUnix(const std::string& Path, bool Abstract, TClock::time_point End) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const size_t offset = Abstract ? 1 : 0;
  if (Path.size() + offset >= sizeof a.sun_path) return TTry{-1, ENAMETOOLONG, Path + ": path too long"};
  std::memcpy(a.sun_path + offset, Path.data(), Path.size());
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + Path.size() + (Abstract ? 0 : 1));
  TTry t = Connect(AF_UNIX, reinterpret_cast<const sockaddr*>(&a), len, End);
  t.Why = (Abstract ? "@" : "") + Path + ": " + t.Why;
  return t;
}

TTry ConnectTcp(std::string Host, int Port, TClock::time_point End) {
  if (Host.size() > 2 && Host.front() == '[' && Host.back() == ']') Host = Host.substr(1, Host.size() - 2);
  if (Host.empty()) Host = "localhost";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(Port);
  if (const int rc = ::getaddrinfo(Host.c_str(), service.c_str(), &hints, &found); rc != 0)
    return TTry{-1, EHOSTUNREACH, Host + ": " + ::gai_strerror(rc)};
  TTry t;
  for (addrinfo* a = found; a != nullptr && t.Fd < 0; a = a->ai_next) t = Connect(a->ai_family, a->ai_addr, a->ai_addrlen, End);
  ::freeaddrinfo(found);
  t.Why = Host + ":" + service + ": " + t.Why;
  return t;
}

// Where an X display's server listens, as the X client library reads DISPLAY.
struct TXAddress {
  std::string Protocol;  // "" when not given
  std::string Host;      // "" or "unix": this machine's socket; a full path: that socket
  int Display = 0;
};

// The number after the colon, with an optional ".screen".
bool DisplayNumber(const std::string& Text, int& Display) {
  char* end = nullptr;
  errno = 0;
  const unsigned long n = std::strtoul(Text.c_str(), &end, 10);
  if (end == Text.c_str() || errno != 0 || n > 65535 - 6000) return false;
  if (*end == '.') {
    const char* screen = end + 1;
    std::strtoul(screen, &end, 10);
    if (end == screen) return false;
  }
  if (*end != '\0') return false;
  Display = static_cast<int>(n);
  return true;
}

std::optional<TXAddress> ParseDisplay(const std::string& Name) {
  TXAddress a;
  if (!Name.empty() && Name[0] == '/') {
    // A socket's own path, perhaps followed by ".screen".
    a.Protocol = "unix";
    a.Host = Name;
    struct stat st {};
    const size_t dot = Name.rfind('.');
    if (::stat(Name.c_str(), &st) != 0 && dot != std::string::npos && dot + 1 < Name.size() && Name[dot + 1] >= '1' &&
        Name[dot + 1] <= '9')
      a.Host = Name.substr(0, dot);
    return a;
  }
  std::string rest = Name;
  if (const size_t slash = rest.rfind('/'); slash != std::string::npos) {
    a.Protocol = rest.substr(0, slash);
    rest = rest.substr(slash + 1);
  }
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || !DisplayNumber(rest.substr(colon + 1), a.Display)) return std::nullopt;
  a.Host = rest.substr(0, colon);
  return a;
}

// The server of A, tried as the X client library tries it: TCP for a host; else this machine's
// socket, in the abstract namespace first, then the file, then TCP on this machine.
TTry ConnectDisplay(const TXAddress& A, TClock::time_point End) {
  constexpr int kTcpBase = 6000;
  if (!A.Host.empty() && A.Host[0] == '/') return ConnectUnix(A.Host, false, End);
  if (A.Protocol != "unix" && !A.Host.empty() && A.Host != "unix") return ConnectTcp(A.Host, kTcpBase + A.Display, End);
  const std::string file = "/tmp/.X11-unix/X" + std::to_string(A.Display);
  const TTry abstract = ConnectUnix(file, true, End);
  if (abstract.Fd >= 0 || (abstract.Error != ENOENT && abstract.Error != ECONNREFUSED)) return abstract;
  TTry t = ConnectUnix(file, false, End);
  if (t.Fd >= 0) return t;
  t.Why = abstract.Why + "; " + t.Why;
  if (!A.Protocol.empty() || !A.Host.empty()) return t;
  TTry tcp = ConnectTcp("", kTcpBase + A.Display, End);
  if (tcp.Fd < 0) tcp.Why = t.Why + "; " + tcp.Why;
  return tcp;
}

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

// ---------------------------------------------------------------- authorisation
//
// A server that wants a cookie refuses a client that sends none, and the toolkit would then
// abort. So the check sends what the X client library sends: the entry of the authority file
// (XAUTHORITY, else ~/.Xauthority) that the library picks for this server; the server then
// answers the check as it will answer the toolkit.

// An authority file holds a few entries; only its start is read.
constexpr size_t kAuthorityFileBytes = 1 << 20;

struct TAuthorisation : TXAuthorisation {
  std::string File;  // the authority file; empty when none is named
};

// The server's address as the library looks it up in the authority file: this machine (a local
// socket, 127.0.0.1, ::1) by its host name, any other host by its address.
bool AuthorityAddress(int Fd, unsigned& Family, std::string& Address) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (::getpeername(Fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
  Family = kXFamilyLocal;
  if (peer.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
    const char* bytes = reinterpret_cast<const char*>(a.s6_addr);
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      if (std::memcmp(bytes + 12, "\x7f\0\0\x01", 4) != 0) {
        Family = kXFamilyInternet;
        Address.assign(bytes + 12, 4);
      }
    } else if (!IN6_IS_ADDR_LOOPBACK(&a)) {
      Family = kXFamilyInternet6;
      Address.assign(bytes, 16);
    }
  } else if (peer.ss_family == AF_INET) {
    const in_addr& a = reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr;
    if (a.s_addr != htonl(INADDR_LOOPBACK)) {
      Family = kXFamilyInternet;
      Address.assign(reinterpret_cast<const char*>(&a.s_addr), 4);
    }
  } else if (peer.ss_family != AF_UNIX) {
    return false;
  }
  if (Family == kXFamilyLocal) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) return false;
    Address = host;
  }
  return true;
}

// What the library sends to the server on Fd, display Display.
TAuthorisation FindAuthorisation(int Fd, int Display) {
  TAuthorisation auth;
  if (const char* file = std::getenv("XAUTHORITY"))
    auth.File = file;
  else if (const char* home = std::getenv("HOME"))
    auth.File = std::string(home) + "/.Xauthority";
  unsigned family = 0;
  std::string address;
  if (auth.File.empty() || !AuthorityAddress(Fd, family, address)) return auth;
  std::ifstream in(auth.File, std::ios::binary);
  std::string bytes;
  char chunk[4096];
  while (in && bytes.size() < kAuthorityFileBytes) {
    in.read(chunk, sizeof chunk);
    bytes.append(chunk, static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  }
  static_cast<TXAuthorisation&>(auth) = PickXAuthorisation(bytes, family, address, Display);
  return auth;
}

// ---------------------------------------------------------------- the reply

// A reason the server gave, quoted, without its line break.
std::string Reason(std::string_view Text) {
  while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back()))) Text.remove_suffix(1);
  return Text.empty() ? "no reason given" : Quoted(EscapeForLog(Text, 200));
}

// Reads the whole reply to the set-up by End and says whether the server takes this program;
// Why says why not.
bool ReadSetupReply(int Fd, TClock::time_point End, int WaitMs, const TAuthorisation& Auth, std::string& Why) {
  std::string received;
  TXSetupReply reply = ReadXSetupReply(received);
  char buffer[4096];
  while (reply.State == TXSetupReply::Incomplete) {
    int error = 0;
    if (!WaitFor(Fd, POLLIN, End, error)) {
      if (error != ETIMEDOUT)
        Why = std::string("does not answer: poll: ") + std::strerror(error);
      else if (received.empty())
        Why = "does not answer: it took the connection but did not reply within " + std::to_string(WaitMs) + " ms";
      else
        Why = "does not answer: its reply stopped after " + std::to_string(received.size()) + " of " +
              std::to_string(reply.Length) + " bytes and was not finished within " + std::to_string(WaitMs) + " ms";
      return false;
    }
    const ssize_t n = ::recv(Fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0 && errno != ECONNRESET) {
      Why = std::string("does not answer: the connection failed: ") + std::strerror(errno);
      return false;
    }
    if (n <= 0) {
      Why = received.empty() ? std::string("does not answer: it closed the connection without a reply")
                             : "does not answer: it closed the connection after " + std::to_string(received.size()) +
                                   " of " + std::to_string(reply.Length) + " bytes of its reply";
      return false;
    }
    // The reply's length (at most 256 KiB) bounds what is kept.
    received.append(buffer, static_cast<size_t>(n));
    reply = ReadXSetupReply(received);
  }
  switch (reply.State) {
    case TXSetupReply::Accepted:
      return true;
    case TXSetupReply::AsksMore:
      Why = "asks for an authentication this program cannot give: " + Reason(reply.Text);
      return false;
    case TXSetupReply::Refused:
      // When the library would send a kind the check could not, the toolkit may yet be let in:
      // it will tell.
      if (Auth.NotSent) return true;
      Why = "refuses this program: " + Reason(reply.Text) +
            (Auth.File.empty()   ? " (no authority file: neither XAUTHORITY nor HOME is set)"
             : Auth.Name.empty() ? " (" + Auth.File + " holds no cookie for it)"
                                 : " (it refused the cookie of " + Auth.File + ")");
      return false;
    default:
      Why = "is not an X server: its reply begins " + Quoted(EscapeForLog(reply.Text, 40));
      return false;
  }
}

std::string WithoutDesktop(const std::string& Program) {
  return Program + " needs a desktop. To try it without one, run it under Xvfb (xvfb-run " + Program +
         " ...) or with QT_QPA_PLATFORM=offscreen (no window is shown then).";
}

}  // namespace

bool XDisplayAccepts(const std::string& Display, int WaitMs, std::string& Why, TDisplayConnection* Hold) {
  const std::optional<TXAddress> address = ParseDisplay(Display);
  if (!address) {
    Why = "is not a display name";
    return false;
  }
  const TClock::time_point end = TClock::now() + std::chrono::milliseconds(WaitMs);
  const TTry t = ConnectDisplay(*address, end);
  if (t.Fd < 0) {
    Why = "does not answer: " +
          (t.Error == ETIMEDOUT ? t.Why + " (no answer within " + std::to_string(WaitMs) + " ms)" : t.Why);
    return false;
  }
  TDisplayConnection connection;
  connection.Fd_ = t.Fd;
  const TAuthorisation auth = FindAuthorisation(t.Fd, address->Display);
  const std::string setup = XSetupRequest(auth);
  // A few dozen bytes: a fresh socket's buffer takes them whole.
  if (::send(t.Fd, setup.data(), setup.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(setup.size())) {
    Why = errno == EPIPE || errno == ECONNRESET
              ? std::string("does not answer: it closed the connection without a reply")
              : std::string("does not answer: the connection failed: ") + std::strerror(errno);
    return false;
  }
  if (!ReadSetupReply(t.Fd, end, WaitMs, auth, Why)) return false;
  if (Hold != nullptr) {
    Hold->Close();
    std::swap(Hold->Fd_, connection.Fd_);
  }
  return true;
}

void TDisplayConnection::Close() {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
}

std::string DisplayProblem(const std::string& Program, int argc, char** argv, int WaitMs, TDisplayConnection* Hold) {
  const char* platform = Argument(argc, argv, "-platform");
  if (platform == nullptr) platform = Env("QT_QPA_PLATFORM");
  // "xcb", or "xcb:option" or "xcb;wayland": Qt tries the first named plugin first.
  if (platform != nullptr && std::string_view(platform).substr(0, std::strcspn(platform, ":;")) != "xcb")
    return std::string();
  if (platform == nullptr && Env("WAYLAND_DISPLAY") != nullptr) return std::string();
  const char* fromArgument = Argument(argc, argv, "-display");
  const char* display = fromArgument != nullptr ? fromArgument : Env("DISPLAY");
  if (display == nullptr)
    return Program + ": no display (neither DISPLAY nor WAYLAND_DISPLAY is set); " + WithoutDesktop(Program);
  std::string why;
  if (XDisplayAccepts(display, WaitMs, why, Hold)) return std::string();
  return Program + ": the display " + Quoted(display) + " (" + (fromArgument != nullptr ? "-display" : "DISPLAY") +
         ") " + why + "; " + WithoutDesktop(Program);
}

}  // namespace cv
