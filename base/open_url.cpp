/*
 * Opens a web address in a browser without a shell and without waiting for it. OpenURLWith first
 * checks the address (IsOpenableURL), then finds the program's full path (ResolveProgram), and
 * builds the argument strings before forking. It then forks twice: the middle child exits at once,
 * so the caller only reaps that short-lived process, and the grandchild detaches and runs the
 * program. OpenURL is OpenURLWith with xdg-open, and it drops the result and any exception.
 */
#include "base/open_url.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Full path of Program: as given when it names a path, else looked up in PATH.
std::string ResolveProgram(const std::string& Program) {
  // A name that contains '/' is taken as a path and only checked for execute permission; PATH is
  // not searched.
  if (Program.find('/') != std::string::npos) {
    return ::access(Program.c_str(), X_OK) == 0 ? Program : std::string();
  }
  const char* path = std::getenv("PATH");
  // When PATH is unset, this fixed list of directories is searched.
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The `<=` lets the entry after the last ':' be visited; an empty entry is skipped. For example,
  // "/usr/bin:" tries "/usr/bin", then finds "" and ends with start = size + 1.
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

void OpenURL(const std::string& URL) {
  try {
    cv::OpenURLWith("xdg-open", URL);
  } catch (...) {
  }
}

namespace cv {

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
    // Control bytes and DEL anywhere in the address refuse it. Bytes of 0x80 and above pass,
    // because c is unsigned.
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
  // execv takes non-const char*, so the strings are copied into writable, NUL-terminated buffers.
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
      // The browser's standard streams go to /dev/null so it never writes into this process's
      // terminal or pipes.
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
  // Retried on EINTR so a signal does not leave the middle child unreaped.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace cv
