// sound_outage: the station program (CVStation, its window offscreen) against a sound output that
// does not work, measured from outside, as a café meets it:
//   - the sound server: "silent" accepts the connection and never answers (each try of the output
//     waits up to half a minute for it), "refused" is not there at all (each try fails at once);
//     the station reaches it through the pulse sink named as its audio sink (--output named), or
//     through the system's default output with the sound server's address set (--output default);
//   - a seat requests a song, which waits for the output; once the first try has begun, the seat
//     requests a second song and heartbeats every 50 ms: the time until the song list it
//     receives names the second song;
//   - the station's resident memory while the songs wait, sampled every --sample seconds for
//     --minutes minutes from the end of the first minute: its growth from first to last sample;
//   - SIGTERM: the time until the program has ended, and its exit status.
//
//   sound_outage --station build/bin/CVStation [--server silent|refused] [--output named|default]
//                [--minutes 10] [--sample 30] [--home DIR]
// The program folder is made fresh under --home (default: the system's temporary folder) from
// station/db/schema.sql, with two short songs in the library; the station's own output goes to
// station.out there. Every wait is bounded; the tool ends by itself (status 1 when a step failed).

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/commands.h"
#include "tests/station/audio/audio_test_util.h"
#include "tests/station/audio/silent_sound_server.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

struct TOptions {
  std::string Station;
  std::string Server = "silent";
  std::string Output = "named";
  double Minutes = 10;
  int SampleS = 30;
  std::string Home;
};

double MsSince(TClock::time_point From) { return std::chrono::duration<double, std::milli>(TClock::now() - From).count(); }

// Waits until Done() or Ms; returns Done().
bool WaitFor(const std::function<bool()>& Done, int Ms, int StepMs = 10) {
  const auto from = TClock::now();
  while (!Done()) {
    if (MsSince(from) > Ms) return false;
    usleep(StepMs * 1000);
  }
  return true;
}

long RssKb(pid_t Pid) {
  std::ifstream f("/proc/" + std::to_string(Pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

pid_t Spawn(const TOptions& O, const fs::path& Home, const std::string& Server) {
  const std::string out = (Home / "station.out").string();
  std::vector<std::string> args{O.Station, "--home", Home.string()};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A session of its own (the program keeps one copy per session), so that runs can go side by side.
  const fs::path session = Home / "session";
  fs::create_directories(session);
  fs::permissions(session, fs::perms::owner_all);
  // The child's environment is made here: after fork only async-signal-safe calls are made, since
  // another thread (the silent server's) may have held the allocator's lock at the fork.
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + session.string()};
  if (O.Output == "named")
    env.push_back("CV_AUDIO_SINK=pulsesink server=" + Server);
  else
    env.push_back("PULSE_SERVER=" + Server);
  // The rest is inherited, but for what is set here and a sink the caller's environment names.
  std::vector<std::string> replaced{"QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "CV_AUDIO_SINK="};
  if (O.Output != "named") replaced.push_back("PULSE_SERVER=");
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (std::none_of(replaced.begin(), replaced.end(), [&](const std::string& r) { return entry.starts_with(r); }))
      env.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    dup2(fd, 1);
    dup2(fd, 2);
  }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// The song list in a message, if it is one that names Song.
bool NamesSong(const svctest::TMessage& M, const std::string& Song) {
  return M.Command() == cmdSongs && M.Text.find(Song) != std::string::npos;
}

int Run(const TOptions& O) {
  cv::test::TTempProgramDir dirs;
  const fs::path home = O.Home.empty() ? dirs.Path() : fs::path(O.Home) / fmt::format("sound-outage-{}", getpid());
  fs::create_directories(home / "歌曲");
  cv::test::MakeDatabase(home / "cvDB.db");
  for (const char* song : {"first", "second"}) {
    const fs::path file = home / "歌曲" / (std::string(song) + ".wav");
    cv::test::WriteWav(file, 3000);
    cv::test::ExecSql(home / "cvDB.db",
                      fmt::format("INSERT INTO T4(F1, F2, F3) VALUES('{}', '歌曲', '{}');", song, file.string()));
  }
  const int port = nettest::FreePort();
  std::ofstream(home / "StnCfg.txt") << port << "\r\n";

  std::unique_ptr<cv::test::TSilentSoundServer> server;
  std::string address = "unix:" + (home / "no-sound-server").string();
  if (O.Server == "silent") {
    server = std::make_unique<cv::test::TSilentSoundServer>();
    address = server->Address();
  }
  fmt::print("station {}, sound server {} at {} through the {} output, program folder {}\n", O.Station, O.Server,
             address, O.Output, home.string());

  const pid_t pid = Spawn(O, home, address);
  auto fail = [&](const std::string& Why) {
    fmt::print("FAILED: {}\n", Why);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 1;
  };
  std::unique_ptr<svctest::TSeatSocket> seat;
  if (!WaitFor(
          [&] {
            seat = std::make_unique<svctest::TSeatSocket>(port);
            return seat->Ok();
          },
          60000, 100))
    return fail("the station never listened");
  if (!seat->Send(cmdLogin, "\r\n[[Inf]]\r\nsCom=A018\r\n")) return fail("login not sent");
  for (int i = 0; i < 7; ++i)
    if (!seat->Receive()) return fail("the login's lists did not come");
  auto request = [&](const std::string& Song) {
    return seat->Send(cmdRequestSong, "\r\n[[Inf]]\r\nsCom=A018\r\nsName=" + Song + "\r\nsFile=" +
                                          (home / "歌曲" / (Song + ".wav")).string() + "\r\nsType=流行\r\n");
  };
  if (!request("first")) return fail("request not sent");
  // The first try of the output has begun: it is held by the silent server, or has failed.
  const auto requested = TClock::now();
  if (server != nullptr && !WaitFor([&] { return server->Accepted() > 0; }, 60000))
    return fail("the station never tried the sound server");
  if (server == nullptr) usleep(3000000);  // a refused try fails at once; a few of them have gone by
  fmt::print("first song requested; its first try of the output began within {:.0f} ms\n", MsSince(requested));

  const auto second = TClock::now();
  if (!request("second")) return fail("request not sent");
  bool seen = false;
  auto lastBeat = TClock::now() - std::chrono::seconds(1);
  while (!seen && MsSince(second) < 120000) {
    if (MsSince(lastBeat) >= 50) {
      seat->Send(cmdHeartbeat, "");
      lastBeat = TClock::now();
    }
    while (auto m = seat->Receive(10)) seen = seen || NamesSong(*m, "second");
  }
  if (!seen) return fail("the seat's song list never named the second song within 120 s");
  const double secondMs = MsSince(second);
  fmt::print("second song in the song list the seat receives: {:.0f} ms after its request (goal: 2000)\n", secondMs);

  // Memory while the songs wait; the seat's heartbeat keeps its connection.
  std::vector<std::pair<double, long>> samples;
  const auto outage = TClock::now();
  auto keepSeat = [&](double Ms) {
    const auto from = TClock::now();
    auto beat = from - std::chrono::hours(1);
    while (MsSince(from) < Ms) {
      if (MsSince(beat) >= 10000) {
        seat->Send(cmdHeartbeat, "");
        beat = TClock::now();
      }
      seat->Receive(100);
    }
  };
  keepSeat(60000);
  const double endMs = 60000 + O.Minutes * 60000;
  while (true) {
    samples.emplace_back(MsSince(outage) / 1000, RssKb(pid));
    fmt::print("  {:6.0f} s  resident {:8.1f} MB\n", samples.back().first, samples.back().second / 1024.0);
    std::fflush(stdout);
    if (MsSince(outage) >= endMs) break;
    keepSeat(std::min<double>(O.SampleS * 1000.0, endMs - MsSince(outage)));
  }
  const double growthMb = (samples.back().second - samples.front().second) / 1024.0;
  fmt::print("resident memory over {:.1f} minutes of outage: {:.1f} MB -> {:.1f} MB, growth {:+.2f} MB (goal: < 2)\n",
             (samples.back().first - samples.front().first) / 60, samples.front().second / 1024.0,
             samples.back().second / 1024.0, growthMb);
  if (server != nullptr) fmt::print("tries of the output that reached the silent server: {}\n", server->Accepted());

  const auto term = TClock::now();
  kill(pid, SIGTERM);
  int status = 0;
  bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120000);
  if (!ended) return fail("SIGTERM: the station did not end within 120 s");
  fmt::print("SIGTERM: the station ended after {:.0f} ms (goal: 5000), {}\n", MsSince(term),
             WIFEXITED(status) ? fmt::format("exit status {}", WEXITSTATUS(status))
                               : fmt::format("killed by signal {}", WTERMSIG(status)));
  fmt::print("JSON {{\"server\": \"{}\", \"output\": \"{}\", \"second_song_ms\": {:.0f}, \"rss_growth_mb\": {:.2f}, "
             "\"minutes\": {:.1f}, \"sigterm_ms\": {:.0f}}}\n",
             O.Server, O.Output, secondMs, growthMb, O.Minutes, MsSince(term));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--station") o.Station = value();
    else if (a == "--server") o.Server = value();
    else if (a == "--output") o.Output = value();
    else if (a == "--minutes") o.Minutes = std::atof(value().c_str());
    else if (a == "--sample") o.SampleS = std::atoi(value().c_str());
    else if (a == "--home") o.Home = value();
    else {
      std::fprintf(stderr,
                   "usage: sound_outage --station PATH/CVStation [--server silent|refused] "
                   "[--output named|default] [--minutes 10] [--sample 30] [--home DIR]\n");
      return a == "--help" ? 0 : 2;
    }
  }
  if (o.Station.empty() || (o.Server != "silent" && o.Server != "refused") ||
      (o.Output != "named" && o.Output != "default") || o.SampleS <= 0) {
    std::fprintf(stderr, "sound_outage: --station is needed; --server is silent or refused, --output named or default\n");
    return 2;
  }
  return Run(o);
}
