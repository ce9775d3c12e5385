#include "base/system_services.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#ifndef CV_PROGRAM_VERSION
#define CV_PROGRAM_VERSION "0.0.0.0"
#endif

namespace fs = std::filesystem;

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

// Full path of Program: as given when it names a path, else looked up in PATH.
std::string ResolveProgram(const std::string& Program) {
  if (Program.find('/') != std::string::npos) {
    return ::access(Program.c_str(), X_OK) == 0 ? Program : std::string();
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + Program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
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

std::string GetFileVersionStr(const std::string& FileName, bool WithBuild) {
  if (FileName.empty()) return {};
  std::error_code ec;
  if (!fs::exists(FileName, ec) || ec) return {};
  // Only our own program carries a version: the one it was built with.
  if (!fs::equivalent(FileName, "/proc/self/exe", ec) || ec) return {};
  return cv::FormatVersionText(cv::ProgramVersion(), WithBuild);
}

void OpenURL(const std::string& URL) {
  try {
    cv::OpenURLWith("xdg-open", URL);
  } catch (...) {
  }
}

namespace cv {

std::string ProgramVersion() { return FormatVersionText(CV_PROGRAM_VERSION, true); }

std::string FormatVersionText(const std::string& Dotted, bool WithBuild) {
  unsigned long parts[4] = {0, 0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 4 && start <= Dotted.size(); ++i) {
    std::size_t end = Dotted.find('.', start);
    if (end == std::string::npos) end = Dotted.size();
    std::from_chars(Dotted.data() + start, Dotted.data() + end, parts[i]);
    start = end + 1;
  }
  std::string text = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
  if (WithBuild) text += "." + std::to_string(parts[3]);
  return text;
}

bool IsOpenableURL(const std::string& URL) {
  auto startsWithNoCase = [&](std::string_view prefix) {
    if (URL.size() <= prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = URL[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  if (!startsWithNoCase("http://") && !startsWithNoCase("https://")) return false;
  for (unsigned char c : URL) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool OpenURLWith(const std::string& Program, const std::string& URL) {
  if (!IsOpenableURL(URL)) return false;
  const std::string path = ResolveProgram(Program);
  if (path.empty()) return false;
  // Everything the children need is prepared before fork: after it only
  // async-signal-safe calls are made.
  std::vector<char> prog(path.begin(), path.end());
  prog.push_back('\0');
  std::vector<char> arg(URL.begin(), URL.end());
  arg.push_back('\0');
  char* argv[] = {prog.data(), arg.data(), nullptr};

  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The grandchild is adopted by init, so nobody has to wait for the browser.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      const int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
      }
      ::execv(argv[0], argv);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace cv
