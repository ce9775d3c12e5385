#pragma once
// The built cvstationd as a child process of a test: started on a program
// folder, its standard output read through a pipe, stopped with SIGTERM (or
// killed when the test ends). Used by the station's and the seat's
// end-to-end tests.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace svctest {

// How a child runs besides its arguments and environment.
struct TChildOptions {
  // Its standard error joins its standard output in the pipe.
  bool JoinStderr = false;
  // The user and group it runs as; -1: the test's own.
  int Uid = -1;
  int Gid = -1;
};

// One run of a program with its standard output read through a pipe; Env
// entries ("NAME=value") replace those of the test's environment.
class TChildProcess {
 public:
  TChildProcess(const std::string& Exe, const std::vector<std::string>& Args, const std::vector<std::string>& Env,
                const TChildOptions& Options = {}) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<const char*> args = {Exe.c_str()};
    for (const std::string& a : Args) args.push_back(a.c_str());
    args.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      const std::string_view entry(*e);
      bool replaced = false;
      for (const std::string& r : Env) {
        const std::string_view name = std::string_view(r).substr(0, r.find('=') + 1);
        replaced = replaced || entry.substr(0, name.size()) == name;
      }
      if (!replaced) envText.push_back(*e);
    }
    envText.insert(envText.end(), Env.begin(), Env.end());
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    Pid = fork();
    if (Pid == 0) {
      dup2(fds[1], 1);
      if (Options.JoinStderr) dup2(fds[1], 2);
      if (Options.Gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(Options.Gid)) != 0)) _exit(126);
      if (Options.Uid >= 0 && setuid(static_cast<uid_t>(Options.Uid)) != 0) _exit(126);
      execve(Exe.c_str(), const_cast<char* const*>(args.data()), env.data());
      _exit(127);
    }
    close(fds[1]);
    Out = fds[0];
  }
  ~TChildProcess() {
    if (Pid > 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
    if (Out >= 0) close(Out);
  }

  // Reads the output until it holds Text (or Ms pass, or it ends).
  bool WaitForOutput(const std::string& Text, int Ms = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (Output.find(Text) == std::string::npos) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      pollfd p{Out, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buf[4096];
      ssize_t n = read(Out, buf, sizeof buf);
      if (n <= 0) return false;
      Output.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // Sends SIGTERM; the exit status, or -1 when it does not end within Ms.
  int Terminate(int Ms = 30000) {
    kill(Pid, SIGTERM);
    return WaitExit(Ms);
  }

  // Waits for the program to end by itself; its exit status, or -1 when it
  // does not end within Ms.
  int WaitExit(int Ms = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(Pid, &status, WNOHANG) == Pid) {
        Pid = -1;
        WaitForOutput("\x01", 2000);  // collect the rest of the output
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  pid_t Pid = -1;
  int Out = -1;
  std::string Output;
};


// A user to whom a folder's permissions apply: the test's own, or nobody when the test runs as
// root (to whom they do not).
inline TChildOptions Unprivileged(TChildOptions Options = {}) {
  if (geteuid() == 0) Options.Uid = Options.Gid = 65534;
  return Options;
}

// While it lives, Home is a program folder that a program run Unprivileged cannot write, while
// it can write the database in it and its log folder: a database left writable in a read-only
// folder, where the database cannot make its journal.
class TReadOnlyProgramFolder {
 public:
  explicit TReadOnlyProgramFolder(std::filesystem::path Home) : Home_(std::move(Home)) {
    std::filesystem::create_directory(Home_ / "log");
    chmod((Home_ / "log").c_str(), 0777);
    chmod((Home_ / "cvDB.db").c_str(), 0666);
    chmod(Home_.parent_path().c_str(), 0755);
    chmod(Home_.c_str(), 0555);
  }
  ~TReadOnlyProgramFolder() { chmod(Home_.c_str(), 0755); }
  TReadOnlyProgramFolder(const TReadOnlyProgramFolder&) = delete;
  TReadOnlyProgramFolder& operator=(const TReadOnlyProgramFolder&) = delete;

 private:
  std::filesystem::path Home_;
};

// cvstationd of the build on Home; Port 0: no --port (the program folder's
// StnCfg.txt decides).
class TStationProcess : public TChildProcess {
 public:
  TStationProcess(const std::filesystem::path& Home, int Port, bool Init, const TChildOptions& Options = {})
      : TChildProcess(std::string(CV_PROGRAM_DIR) + "/cvstationd", StationArgs(Home, Port, Init),
                      {"CV_AUDIO_SINK=fakesink"}, Options) {}

 private:
  static std::vector<std::string> StationArgs(const std::filesystem::path& Home, int Port, bool Init) {
    std::vector<std::string> a = {"--home", Home.string()};
    if (Port != 0) a.insert(a.end(), {"--port", std::to_string(Port)});
    if (Init) a.push_back("--init");
    return a;
  }
};

}  // namespace svctest
