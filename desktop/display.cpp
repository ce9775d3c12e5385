#include "desktop/display.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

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

class TFd {
 public:
  explicit TFd(int Fd) : Fd_(Fd) {}
  ~TFd() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return Fd_; }

 private:
  int Fd_;
};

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

std::string WithoutDesktop(const std::string& Program) {
  return Program + " needs a desktop. To try it without one, run it under Xvfb (xvfb-run " + Program +
         " ...) or with QT_QPA_PLATFORM=offscreen (no window is shown then).";
}

}  // namespace

bool XDisplayAnswers(const std::string& Display, int WaitMs, std::string& Why) {
  const std::optional<TXAddress> address = ParseDisplay(Display);
  if (!address) {
    Why = "not a display name";
    return false;
  }
  const TClock::time_point end = TClock::now() + std::chrono::milliseconds(WaitMs);
  const TTry t = ConnectDisplay(*address, end);
  if (t.Fd < 0) {
    Why = t.Error == ETIMEDOUT ? t.Why + " (no answer within " + std::to_string(WaitMs) + " ms)" : t.Why;
    return false;
  }
  TFd fd(t.Fd);
  // The connection set-up without authorisation: least-significant byte first, protocol 11.0,
  // no names. Every server replies to it, if only to refuse this client.
  const std::string closed = "it closed the connection without a reply";
  const auto lost = [&](int Error) {
    Why = Error == EPIPE || Error == ECONNRESET ? closed : std::string("the connection failed: ") + std::strerror(Error);
    return false;
  };
  const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (::send(fd.Get(), setup, sizeof setup, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof setup)) return lost(errno);
  int error = 0;
  if (!WaitFor(fd.Get(), POLLIN, end, error)) {
    Why = error == ETIMEDOUT ? "it took the connection but did not reply within " + std::to_string(WaitMs) + " ms"
                             : std::string("poll: ") + std::strerror(error);
    return false;
  }
  unsigned char reply = 0;
  const ssize_t n = ::recv(fd.Get(), &reply, 1, 0);
  if (n == 1) return true;
  if (n < 0) return lost(errno);
  Why = closed;
  return false;
}

std::string DisplayProblem(const std::string& Program, int argc, char** argv, int WaitMs) {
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
  if (XDisplayAnswers(display, WaitMs, why)) return std::string();
  return Program + ": the display " + Quoted(display) + " (" + (fromArgument != nullptr ? "-display" : "DISPLAY") +
         ") does not answer: " + why + "; " + WithoutDesktop(Program);
}

}  // namespace cv
