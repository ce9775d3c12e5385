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
// With --server handshake the sound server answers the client's sign-in and name and never opens
// the stream a song asks for: three songs are requested, and after --minutes the tool reports
// whether the song list still names all three and how many outage lines the station's log holds;
// then, when a `pulseaudio` program is installed, a real sound server with a null sink takes the
// socket's place and the tool reports the order in which the songs leave the list.
// With --flood N (prompt flood) one seat sends N purchases as fast as the station answers, once
// with the station's voice prompts off and once on: the station's resident memory growth from
// before the flood to --settle seconds after it, each way, and their difference; with --server
// working (the audio sink "fakesink sync=true", an output that works) also how long a song
// requested right after the flood waits until it has played and left the list.
// With --server badfile a file the output cannot take (40 channels, no usable positions) and a good
// song after it are requested, again each time both have left the list, for --minutes, on a real
// sound server's null sink (without pulseaudio: a stand-in sink that takes at most 32 channels):
// whether the good song plays, the log's lines, the GStreamer warnings, and whether the station is
// alive at the end (and if not, how it ended).
// With --server slow a real sound server behind a proxy answers each stream request after
// --delay seconds; with --server stall the proxy lets nothing more through once a stream has
// opened and sound has begun to flow. Three songs are requested: when each leaves the list, and
// the log's outage lines and lines of an output that did not move (slow: also how long
// gst-launch-1.0 takes for the same song through the proxy). Both need pulseaudio.
//
//   sound_outage --station build/bin/CVStation
//                [--server silent|refused|handshake|working|badfile|slow|stall]
//                [--output named|default] [--minutes 10] [--sample 30] [--home DIR]
//                [--flood N [--settle 30]] [--delay 4]
// The program folder is made fresh under --home (default: the system's temporary folder) from
// station/db/schema.sql, with two short songs in the library; the station's own output goes to
// station.out there. Every wait is bounded; the tool ends by itself (status 1 when a step failed).

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/commands.h"
#include "tests/station/audio/audio_test_util.h"
#include "tests/station/audio/silent_sound_server.h"
#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"
#include "bench/station/windows/sound_server_proxy.h"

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
  int Flood = 0;
  int SettleS = 30;
  double DelayS = 4;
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

// Sink: the audio sink to give the station in place of the one O.Server and O.Output choose.
pid_t Spawn(const TOptions& O, const fs::path& Home, const std::string& Server, const std::string& Sink = "") {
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
  if (!Sink.empty())
    env.push_back("CV_AUDIO_SINK=" + Sink);
  else if (O.Server == "working")
    env.push_back("CV_AUDIO_SINK=fakesink sync=true");
  else if (O.Output == "named")
    env.push_back("CV_AUDIO_SINK=pulsesink server=" + Server);
  else
    env.push_back("PULSE_SERVER=" + Server);
  // The rest is inherited, but for what is set here and a sink the caller's environment names.
  std::vector<std::string> replaced{"QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "CV_AUDIO_SINK="};
  if (O.Output != "named" && O.Server != "working" && Sink.empty()) replaced.push_back("PULSE_SERVER=");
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

// A fresh program folder under --home (or Dirs): the database, the songs Names (each Ms long) in
// the library, the sound folder of the station program's own folder, and a free port.
struct TCafe {
  fs::path Home;
  int Port = 0;
};

TCafe MakeCafe(const TOptions& O, cv::test::TTempProgramDir& Dirs, const std::string& Tag,
               const std::vector<std::string>& Names, int Ms) {
  TCafe c;
  c.Home = O.Home.empty() ? Dirs.Path() / Tag : fs::path(O.Home) / fmt::format("sound-outage-{}-{}", getpid(), Tag);
  fs::create_directories(c.Home / "歌曲");
  cv::test::MakeDatabase(c.Home / "cvDB.db");
  for (const std::string& song : Names) {
    const fs::path file = c.Home / "歌曲" / (song + ".wav");
    cv::test::WriteWav(file, Ms);
    cv::test::ExecSql(c.Home / "cvDB.db",
                      fmt::format("INSERT INTO T4(F1, F2, F3) VALUES('{}', '歌曲', '{}');", song, file.string()));
  }
  // The spoken prompts, as delivered beside the program.
  const fs::path sounds = fs::path(O.Station).parent_path() / "其它播音";
  std::error_code ec;
  fs::copy(sounds, c.Home / "其它播音", fs::copy_options::recursive, ec);
  c.Port = nettest::FreePort();
  std::ofstream(c.Home / "StnCfg.txt") << c.Port << "\r\n";
  return c;
}

// Lines of the station's request log (every day's file) that contain Fragment, in order.
std::vector<std::string> LogLines(const fs::path& Home, const std::string& Fragment) {
  std::vector<std::string> found;
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(Home / "log", ec))
    if (e.path().filename().string().rfind("requests-", 0) == 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::ifstream in(f);
    std::string line;
    while (std::getline(in, line))
      if (line.find(Fragment) != std::string::npos) found.push_back(line);
  }
  return found;
}

// The purchase lines the station stored (T1), -1 when the database cannot be read.
long StoredPurchases(const fs::path& Db) {
  sqlite3* db = nullptr;
  long n = -1;
  if (sqlite3_open_v2(Db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select count(*) from T1", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = static_cast<long>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return n;
}

// A seat logged in as Name on the station of Port, once it listens; nullptr when it never did.
std::unique_ptr<svctest::TSeatSocket> LogIn(int Port, const std::string& Name) {
  std::unique_ptr<svctest::TSeatSocket> seat;
  if (!WaitFor(
          [&] {
            seat = std::make_unique<svctest::TSeatSocket>(Port);
            return seat->Ok();
          },
          60000, 100))
    return nullptr;
  if (!seat->Send(cmdLogin, "\r\n[[Inf]]\r\nsCom=" + Name + "\r\n")) return nullptr;
  for (int i = 0; i < 7; ++i)
    if (!seat->Receive()) return nullptr;
  return seat;
}

bool RequestSong(svctest::TSeatSocket& Seat, const fs::path& Home, const std::string& Song) {
  return Seat.Send(cmdRequestSong, "\r\n[[Inf]]\r\nsCom=A018\r\nsName=" + Song + "\r\nsFile=" +
                                       (Home / "歌曲" / (Song + ".wav")).string() + "\r\nsType=流行\r\n");
}

// The song list the seat gets for a heartbeat, as the names it holds; nullopt when none came.
std::optional<std::vector<std::string>> SongList(svctest::TSeatSocket& Seat, const std::vector<std::string>& Names) {
  if (!Seat.Send(cmdHeartbeat, "")) return std::nullopt;
  for (int i = 0; i < 50; ++i) {
    auto m = Seat.Receive(2000);
    if (!m) return std::nullopt;
    if (m->Command() != cmdSongs) continue;
    // Rows in queue order: each row's first field is the song's name.
    std::vector<std::pair<size_t, std::string>> at;
    for (const std::string& n : Names) {
      const size_t p = m->Text.find("=" + n + ",");
      if (p != std::string::npos) at.emplace_back(p, n);
    }
    std::sort(at.begin(), at.end());
    std::vector<std::string> r;
    for (auto& [p, n] : at) r.push_back(n);
    return r;
  }
  return std::nullopt;
}

int Stop(pid_t Pid, const std::string& Why) {
  if (!Why.empty()) fmt::print("FAILED: {}\n", Why);
  kill(Pid, SIGTERM);
  if (!WaitFor([&] { return waitpid(Pid, nullptr, WNOHANG) == Pid; }, 30000)) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  return Why.empty() ? 0 : 1;
}

// A real sound server with a null sink listening at Socket (its folder must exist), its output to
// Log, when a `pulseaudio` program is installed; -1 when none is. Bounded: -1 too when its socket
// does not appear within 20 s.
pid_t StartPulse(const std::string& Socket, const fs::path& Log) {
  if (system("command -v pulseaudio > /dev/null 2>&1") != 0) return -1;
  const std::string unixModule = "--load=module-native-protocol-unix auth-anonymous=1 socket=" + Socket;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execlp("pulseaudio", "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit",
           unixModule.c_str(), "--load=module-null-sink", "--use-pid-file=no", "--system=no",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid > 0 && !WaitFor([&] { return fs::exists(Socket); }, 20000)) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

void StopPulse(pid_t Pid) {
  if (Pid <= 0) return;
  kill(Pid, SIGTERM);
  waitpid(Pid, nullptr, 0);
}

// A sound server that answers the handshake and opens no stream, for --minutes; then a real one.
int RunHandshake(const TOptions& O) {
  cv::test::TTempProgramDir dirs;
  const std::vector<std::string> names{"first", "second", "third"};
  const TCafe cafe = MakeCafe(O, dirs, "handshake", names, 2000);
  // One seat asks for the three songs: it may have three waiting.
  cv::test::ExecSql(cafe.Home / "cvDB.db", "UPDATE T12 SET F2='3' WHERE F0=35;");
  auto server = std::make_unique<cv::test::TSilentSoundServer>(cv::test::TSilentSoundServer::kHandshake);
  const std::string socket = server->Address().substr(5);  // without "unix:"
  fmt::print("station {}, a sound server that answers the handshake only at {}, program folder {}\n", O.Station,
             server->Address(), cafe.Home.string());
  const pid_t pid = Spawn(O, cafe.Home, server->Address());
  auto seat = LogIn(cafe.Port, "A018");
  if (!seat) return Stop(pid, "the station never listened or the login's lists did not come");
  for (const std::string& n : names)
    if (!RequestSong(*seat, cafe.Home, n)) return Stop(pid, "request not sent");
  const auto from = TClock::now();
  std::vector<std::pair<double, long>> samples;
  std::vector<std::string> listed;
  while (true) {
    if (auto l = SongList(*seat, names)) listed = *l;
    samples.emplace_back(MsSince(from) / 1000, RssKb(pid));
    fmt::print("  {:6.0f} s  resident {:8.1f} MB  songs listed: {}  streams asked for: {}\n", samples.back().first,
               samples.back().second / 1024.0, fmt::join(listed, " "), server->Unanswered());
    std::fflush(stdout);
    if (MsSince(from) >= O.Minutes * 60000) break;
    const double next = std::min<double>(O.SampleS * 1000.0, O.Minutes * 60000 - MsSince(from));
    const auto wait = TClock::now();
    while (MsSince(wait) < next) {
      seat->Send(cmdHeartbeat, "");
      while (seat->Receive(100)) {
      }
      usleep(5000000);
    }
  }
  const size_t outageLines = LogLines(cafe.Home, "声音输出不可用").size();
  const size_t droppedLines = LogLines(cafe.Home, "歌曲未能播放").size();
  fmt::print("after {:.1f} minutes: songs listed {} of 3 ({}), outage lines {}, lines of songs not played {}\n",
             O.Minutes, listed.size(), fmt::join(listed, " "), outageLines, droppedLines);

  // A working sound server in its place, when one is installed.
  std::string order = "not run: no pulseaudio program";
  pid_t pulse = -1;
  if (system("command -v pulseaudio > /dev/null 2>&1") == 0) {
    server->Close();
    server.reset();
    fs::create_directories(fs::path(socket).parent_path());  // the server's folder went with it
    pulse = StartPulse(socket, cafe.Home / "pulseaudio.out");
    std::vector<std::string> gone;
    const auto back = TClock::now();
    while (gone.size() < listed.size() && MsSince(back) < 300000) {
      auto l = SongList(*seat, names);
      if (l) {
        for (const std::string& n : listed)
          if (std::find(l->begin(), l->end(), n) == l->end() && std::find(gone.begin(), gone.end(), n) == gone.end())
            gone.push_back(n);
      }
      usleep(200000);
    }
    order = fmt::format("songs left the list in the order {} within {:.0f} s; lines of songs played: {}",
                        fmt::join(gone, " "), MsSince(back) / 1000, LogLines(cafe.Home, "歌曲已播放").size());
  }
  fmt::print("a working sound server: {}\n", order);
  StopPulse(pulse);
  fmt::print("JSON {{\"server\": \"handshake\", \"minutes\": {:.1f}, \"songs_listed\": {}, \"outage_lines\": {}, "
             "\"songs_not_played_lines\": {}}}\n",
             O.Minutes, listed.size(), outageLines, droppedLines);
  return Stop(pid, "");
}

// One seat's purchases, as fast as the station answers them, with the voice prompts on or off.
struct TFloodResult {
  double GrowthMb = 0;           // from before the flood
  double GrowthAfterWarmMb = 0;  // from after its first 100 purchases
  double SongWaitS = -1;  // until the song requested after the flood has played and left the list
  double FloodS = 0;
};

std::optional<TFloodResult> FloodOnce(const TOptions& O, bool Prompts) {
  cv::test::TTempProgramDir dirs;
  constexpr int kSongMs = 1000;
  const TCafe cafe = MakeCafe(O, dirs, Prompts ? "flood-on" : "flood-off", {"after"}, kSongMs);
  cv::test::ExecSql(cafe.Home / "cvDB.db", fmt::format("UPDATE T12 SET F2='{}' WHERE F0=36;", Prompts ? 1 : 0));
  std::unique_ptr<cv::test::TSilentSoundServer> server;
  std::string address = "unix:" + (cafe.Home / "no-sound-server").string();
  if (O.Server == "silent") {
    server = std::make_unique<cv::test::TSilentSoundServer>();
    address = server->Address();
  }
  const pid_t pid = Spawn(O, cafe.Home, address);
  auto seat = LogIn(cafe.Port, "A018");
  if (!seat) {
    Stop(pid, "the station never listened or the login's lists did not come");
    return std::nullopt;
  }
  usleep(5000000);  // the station settles after its start
  const long before = RssKb(pid);
  const std::string buy =
      "\r\n[[Inf]]\r\nsCom=A018\r\niNum=1\r\ncCheckMny=6\r\ncCheckMnyReal=0\r\n\r\n[Goods]\r\n0=6901,可乐,瓶,3,2,6,饮料,\r\n";
  int answered = 0;
  auto purchases = [&](int From, int To) {
    for (int i = From; i < To; ++i) {
      if (!seat->Send(cmdBuyGoods, buy)) break;
      while (answered < i + 1 - 64) answered += seat->Receive(30000) ? 1 : 0;  // at most 64 unanswered
      while (seat->Receive(0)) ++answered;
    }
    while (answered < To && seat->Receive(30000)) ++answered;
  };
  // The first purchases load what the sound output needs once (GStreamer's plugins, the sound
  // server's client, when the prompts are on): memory that a flood does not grow.
  const int warm = std::min(O.Flood, 100);
  const auto from = TClock::now();
  purchases(0, warm);
  usleep(5000000);
  const long warmed = RssKb(pid);
  purchases(warm, O.Flood);
  TFloodResult r;
  r.FloodS = MsSince(from) / 1000;
  fmt::print("  prompts {}: {} purchases answered in {:.1f} s; {} rows stored\n", Prompts ? "on" : "off", answered,
             r.FloodS, StoredPurchases(cafe.Home / "cvDB.db"));
  if (O.Server == "working") {
    const auto asked = TClock::now();
    if (!RequestSong(*seat, cafe.Home, "after")) {
      Stop(pid, "request not sent");
      return std::nullopt;
    }
    bool listed = false, gone = false;
    while (!gone && MsSince(asked) < 600000) {
      auto l = SongList(*seat, {"after"});
      if (l && !l->empty()) listed = true;
      gone = listed && l && l->empty();
      if (!gone) usleep(100000);
    }
    if (gone) r.SongWaitS = MsSince(asked) / 1000;
  }
  const auto settle = TClock::now();
  while (MsSince(settle) < O.SettleS * 1000.0) {
    seat->Send(cmdHeartbeat, "");
    while (seat->Receive(100)) {
    }
    usleep(1000000);
  }
  const long after = RssKb(pid);
  r.GrowthMb = (after - before) / 1024.0;
  r.GrowthAfterWarmMb = (after - warmed) / 1024.0;
  Stop(pid, "");
  return r;
}

int RunFlood(const TOptions& O) {
  fmt::print("station {}, one seat's {} purchases, sound output: {}\n", O.Station, O.Flood,
             O.Server == "working" ? "working (fakesink sync=true)" : O.Server);
  auto off = FloodOnce(O, false);
  auto on = FloodOnce(O, true);
  if (!off || !on) return 1;
  fmt::print("resident memory growth {} s after the flood: prompts off {:+.2f} MB, on {:+.2f} MB, on - off {:+.2f} MB "
             "(goal: <= 2)\n",
             O.SettleS, off->GrowthMb, on->GrowthMb, on->GrowthMb - off->GrowthMb);
  fmt::print("  the same from after the first 100 purchases: off {:+.2f} MB, on {:+.2f} MB, on - off {:+.2f} MB\n",
             off->GrowthAfterWarmMb, on->GrowthAfterWarmMb, on->GrowthAfterWarmMb - off->GrowthAfterWarmMb);
  if (O.Server == "working")
    fmt::print("a 1 s song requested after the flood had played and left the list after: prompts off {:.1f} s, on "
               "{:.1f} s (goal: starts within 30)\n",
               off->SongWaitS, on->SongWaitS);
  fmt::print("JSON {{\"flood\": {}, \"server\": \"{}\", \"growth_off_mb\": {:.2f}, \"growth_on_mb\": {:.2f}, "
             "\"warm_growth_off_mb\": {:.2f}, \"warm_growth_on_mb\": {:.2f}, \"song_wait_off_s\": {:.1f}, "
             "\"song_wait_on_s\": {:.1f}}}\n",
             O.Flood, O.Server, off->GrowthMb, on->GrowthMb, off->GrowthAfterWarmMb, on->GrowthAfterWarmMb,
             off->SongWaitS, on->SongWaitS);
  return 0;
}

// The GStreamer warnings and criticals in the station's own output.
size_t GStreamerWarnings(const fs::path& Home) {
  std::ifstream in(Home / "station.out");
  std::string line;
  size_t n = 0;
  while (std::getline(in, line)) n += line.find("WARNING") != std::string::npos || line.find("CRITICAL") != std::string::npos;
  return n;
}

// The station's state: "alive", or how it ended (once it has, it is reaped).
std::string StationState(pid_t Pid, bool& Alive) {
  int status = 0;
  if (!Alive || waitpid(Pid, &status, WNOHANG) != Pid) return Alive ? "alive" : "ended";
  Alive = false;
  return WIFSIGNALED(status) ? fmt::format("killed by signal {}", WTERMSIG(status))
                             : fmt::format("ended with status {}", WEXITSTATUS(status));
}

// The last line of the station's output that contains Fragment, empty when none does.
std::string LastOutputLine(const fs::path& Home, const std::string& Fragment) {
  std::ifstream in(Home / "station.out");
  std::string line, found;
  while (std::getline(in, line))
    if (line.find(Fragment) != std::string::npos) found = line;
  return found;
}

// The sound server for the modes that need a real one: a pulseaudio with a null sink in the
// program folder; -1 (and a line saying so) when none is installed.
pid_t CafePulse(const TCafe& Cafe, std::string& Socket) {
  fs::create_directories(Cafe.Home / "pulse");
  Socket = (Cafe.Home / "pulse" / "native").string();
  return StartPulse(Socket, Cafe.Home / "pulseaudio.out");
}

// A file the output cannot take (40 channels without positions), then a good song, requested
// again each time both have left the list, for --minutes, on a real sound server's null sink (or,
// without pulseaudio, a stand-in sink that takes at most 32 channels).
int RunBadFile(const TOptions& O) {
  cv::test::TTempProgramDir dirs;
  const TCafe cafe = MakeCafe(O, dirs, "badfile", {"good"}, 2000);
  const fs::path bad = cafe.Home / "歌曲" / "bad.wav";
  cv::test::WriteUnpositionedWav(bad, 2000, 40, 0xFFFFFFFF);
  cv::test::ExecSql(cafe.Home / "cvDB.db",
                    fmt::format("INSERT INTO T4(F1, F2, F3) VALUES('bad', '歌曲', '{}');", bad.string()));
  // The seat may ask for the same two songs again at once, while it waits for the last round's.
  cv::test::ExecSql(cafe.Home / "cvDB.db", "UPDATE T12 SET F2='4' WHERE F0=35; UPDATE T12 SET F2='0' WHERE F0=41;");
  std::string socket;
  const pid_t pulse = CafePulse(cafe, socket);
  const std::string sink = pulse > 0 ? "" : "capsfilter caps=audio/x-raw,channels=[1,32] ! fakesink sync=true";
  fmt::print("station {}, a 40-channel file then a good song, output: {}, program folder {}\n", O.Station,
             pulse > 0 ? "pulseaudio null sink at " + socket : "(no pulseaudio) " + sink, cafe.Home.string());
  const pid_t pid = Spawn(O, cafe.Home, "unix:" + socket, sink);
  bool alive = true;
  auto seat = LogIn(cafe.Port, "A018");
  if (!seat) {
    const int rc = Stop(pid, "the station never listened or the login's lists did not come");
    StopPulse(pulse);
    return rc;
  }
  const std::vector<std::string> names{"bad", "good"};
  const auto from = TClock::now();
  int rounds = 0, goodPlayed = 0;
  double firstGoodS = -1, longestRoundS = 0;
  std::string state = "alive";
  while (alive && MsSince(from) < O.Minutes * 60000) {
    const auto round = TClock::now();
    const size_t playedBefore = LogLines(cafe.Home, "歌曲已播放").size();
    if (!RequestSong(*seat, cafe.Home, "bad") || !RequestSong(*seat, cafe.Home, "good")) break;
    ++rounds;
    if (!WaitFor(
            [&] {
              auto l = SongList(*seat, names);
              return l && l->size() == names.size();
            },
            30000, 100)) {
      fmt::print("  round {:3}: the songs never came into the list together\n", rounds);
      break;
    }
    // Until both have left the list (bounded), the station is looked at every 200 ms; the good
    // song has played once the log says so.
    bool listed = true;
    double playedS = -1;
    while (alive && listed && MsSince(round) < 150000) {
      auto l = SongList(*seat, names);
      listed = !l || !l->empty();
      if (playedS < 0 && LogLines(cafe.Home, "歌曲已播放").size() > playedBefore) playedS = MsSince(round) / 1000;
      state = StationState(pid, alive);
      if (listed) usleep(200000);
    }
    const double roundS = MsSince(round) / 1000;
    longestRoundS = std::max(longestRoundS, roundS);
    const bool played = playedS >= 0 || LogLines(cafe.Home, "歌曲已播放").size() > playedBefore;
    goodPlayed += played ? 1 : 0;
    if (played && firstGoodS < 0) firstGoodS = playedS >= 0 ? playedS : roundS;
    fmt::print("  round {:3}: {} after {:.1f} s{}; station {}\n", rounds,
               listed ? "the songs are still listed" : played ? "both left the list, the good song played"
                                                              : "both left the list, the good song not played",
               roundS, playedS >= 0 ? fmt::format(" (its line after {:.1f} s)", playedS) : "", state);
    std::fflush(stdout);
    if (listed) {
      // Held: the rest of the minutes only watches whether the station lives.
      while (alive && MsSince(from) < O.Minutes * 60000) {
        seat->Send(cmdHeartbeat, "");
        while (seat->Receive(100)) {
        }
        state = StationState(pid, alive);
        usleep(1000000);
      }
      break;
    }
    usleep(2000000);
  }
  state = StationState(pid, alive);
  const std::vector<std::string> dropped = LogLines(cafe.Home, "歌曲未能播放");
  fmt::print("after {:.1f} minutes: station {}; rounds {}, good song played in {}; first good song after {:.1f} s, "
             "longest round {:.1f} s\n",
             MsSince(from) / 60000, state, rounds, goodPlayed, firstGoodS, longestRoundS);
  fmt::print("log: lines of songs not played {} (first: {}), outage lines {}; GStreamer warnings in the output {}\n",
             dropped.size(), dropped.empty() ? "none" : dropped.front(), LogLines(cafe.Home, "声音输出不可用").size(),
             GStreamerWarnings(cafe.Home));
  if (!alive) fmt::print("the station's last assertion: {}\n", LastOutputLine(cafe.Home, "Assertion"));
  fmt::print("JSON {{\"server\": \"badfile\", \"pulseaudio\": {}, \"minutes\": {:.1f}, \"alive\": {}, \"rounds\": {}, "
             "\"good_played\": {}, \"first_good_s\": {:.1f}, \"dropped_lines\": {}, \"outage_lines\": {}, "
             "\"gst_warnings\": {}}}\n",
             pulse > 0, MsSince(from) / 60000, alive, rounds, goodPlayed, firstGoodS, dropped.size(),
             LogLines(cafe.Home, "声音输出不可用").size(), GStreamerWarnings(cafe.Home));
  const int rc = alive ? Stop(pid, "") : 1;
  StopPulse(pulse);
  return rc;
}

// A sound server that answers each stream request after --delay seconds (slow), or stops
// answering once a stream has opened and sound has begun to flow (stall): a real pulseaudio
// behind a proxy that adds the fault.
int RunProxied(const TOptions& O) {
  const bool slow = O.Server == "slow";
  cv::test::TTempProgramDir dirs;
  const std::vector<std::string> names{"first", "second", "third"};
  const TCafe cafe = MakeCafe(O, dirs, O.Server, names, 2000);
  cv::test::ExecSql(cafe.Home / "cvDB.db", "UPDATE T12 SET F2='3' WHERE F0=35;");
  std::string socket;
  const pid_t pulse = CafePulse(cafe, socket);
  if (pulse < 0) {
    fmt::print("not run: --server {} needs a pulseaudio program\n", O.Server);
    return 0;
  }
  cv::bench::TSoundServerProxy proxy(socket,
                                     slow ? cv::bench::TSoundServerProxy::kSlowStreams
                                          : cv::bench::TSoundServerProxy::kStallAfterOpen,
                                     std::chrono::milliseconds(static_cast<int>(O.DelayS * 1000)));
  fmt::print("station {}, a sound server that {} (pulseaudio null sink behind a proxy at {}), program folder {}\n",
             O.Station, slow ? fmt::format("answers each stream request after {:.1f} s", O.DelayS)
                             : std::string("stops answering once a stream has opened"),
             proxy.Address(), cafe.Home.string());
  if (slow) {
    // The same song through GStreamer's own player and the same proxy.
    const auto t = TClock::now();
    const int rc = system(fmt::format("timeout 120 gst-launch-1.0 -q playbin uri=file://{} audio-sink='pulsesink "
                                      "server={}' > /dev/null 2>&1",
                                      (cafe.Home / "歌曲" / "first.wav").string(), proxy.Address())
                              .c_str());
    fmt::print("gst-launch-1.0 played the 2 s song through it in {:.1f} s (status {})\n", MsSince(t) / 1000, rc);
  }
  const pid_t pid = Spawn(O, cafe.Home, proxy.Address());
  auto fail = [&](const std::string& Why) {
    const int rc = Stop(pid, Why);
    StopPulse(pulse);
    return rc;
  };
  bool alive = true;
  auto seat = LogIn(cafe.Port, "A018");
  if (!seat) return fail("the station never listened or the login's lists did not come");
  const auto asked = TClock::now();
  for (const std::string& n : names)
    if (!RequestSong(*seat, cafe.Home, n)) return fail("request not sent");
  if (!WaitFor(
          [&] {
            auto l = SongList(*seat, names);
            return l && l->size() == names.size();
          },
          30000, 100))
    return fail("the songs never came into the list");
  std::vector<std::pair<std::string, double>> gone;
  std::vector<std::string> listed = names;
  double stallLineS = -1;
  const double limitMs = slow ? std::min(O.Minutes * 60000, 300000.0) : O.Minutes * 60000;
  while (alive && MsSince(asked) < limitMs && !(slow && gone.size() == names.size())) {
    if (auto l = SongList(*seat, names)) {
      for (const std::string& n : listed)
        if (std::find(l->begin(), l->end(), n) == l->end()) gone.emplace_back(n, MsSince(asked) / 1000);
      listed = *l;
    }
    if (stallLineS < 0 && !LogLines(cafe.Home, "没有进展").empty()) stallLineS = MsSince(asked) / 1000;
    StationState(pid, alive);
    usleep(500000);
  }
  std::string order;
  for (const auto& [n, at] : gone) order += fmt::format(" {} at {:.1f} s", n, at);
  fmt::print("after {:.1f} s: songs that left the list:{}; still listed: {}\n", MsSince(asked) / 1000,
             order.empty() ? " none" : order, fmt::join(listed, " "));
  fmt::print("log: songs played {}, not played {}, outage lines {}, lines of an output that did not move {} (first "
             "after {:.1f} s); stream requests answered {}{}\n",
             LogLines(cafe.Home, "歌曲已播放").size(), LogLines(cafe.Home, "歌曲未能播放").size(),
             LogLines(cafe.Home, "声音输出不可用").size(), LogLines(cafe.Home, "没有进展").size(), stallLineS,
             proxy.StreamsAnswered(), proxy.Stalled() ? ", the connection stalled" : "");
  fmt::print("JSON {{\"server\": \"{}\", \"seconds\": {:.1f}, \"songs_played\": {}, \"still_listed\": {}, "
             "\"outage_lines\": {}, \"no_progress_lines\": {}, \"first_no_progress_s\": {:.1f}}}\n",
             O.Server, MsSince(asked) / 1000, LogLines(cafe.Home, "歌曲已播放").size(), listed.size(),
             LogLines(cafe.Home, "声音输出不可用").size(), LogLines(cafe.Home, "没有进展").size(), stallLineS);
  const int rc = alive ? Stop(pid, "") : 1;
  proxy.Close();
  StopPulse(pulse);
  return rc;
}

int Run(const TOptions& O) {
  if (O.Flood > 0) return RunFlood(O);
  if (O.Server == "badfile") return RunBadFile(O);
  if (O.Server == "slow" || O.Server == "stall") return RunProxied(O);
  if (O.Server == "handshake") return RunHandshake(O);
  cv::test::TTempProgramDir dirs;
  const TCafe cafe = MakeCafe(O, dirs, "outage", {"first", "second"}, 3000);
  const fs::path home = cafe.Home;
  const int port = cafe.Port;

  std::unique_ptr<cv::test::TSilentSoundServer> server;
  std::string address = "unix:" + (home / "no-sound-server").string();
  if (O.Server == "silent") {
    server = std::make_unique<cv::test::TSilentSoundServer>();
    address = server->Address();
  }
  fmt::print("station {}, sound server {} at {} through the {} output, program folder {}\n", O.Station, O.Server,
             address, O.Output, home.string());

  const pid_t pid = Spawn(O, home, address);
  auto fail = [&](const std::string& Why) { return Stop(pid, Why); };
  auto seat = LogIn(port, "A018");
  if (!seat) return fail("the station never listened or the login's lists did not come");
  auto request = [&](const std::string& Song) { return RequestSong(*seat, home, Song); };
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
    else if (a == "--flood") o.Flood = std::atoi(value().c_str());
    else if (a == "--settle") o.SettleS = std::atoi(value().c_str());
    else if (a == "--delay") o.DelayS = std::atof(value().c_str());
    else {
      std::fprintf(stderr,
                   "usage: sound_outage --station PATH/CVStation [--server "
                   "silent|refused|handshake|working|badfile|slow|stall] [--output named|default] [--minutes 10] "
                   "[--sample 30] [--home DIR] [--flood N [--settle 30]] [--delay 4]\n");
      return a == "--help" ? 0 : 2;
    }
  }
  const bool server = o.Server == "silent" || o.Server == "refused" || o.Server == "handshake" || o.Server == "working" ||
                      o.Server == "badfile" || o.Server == "slow" || o.Server == "stall";
  if (o.Station.empty() || !server || (o.Server == "working" && o.Flood <= 0) ||
      (o.Output != "named" && o.Output != "default") || o.SampleS <= 0) {
    std::fprintf(stderr,
                 "sound_outage: --station is needed; --server is silent, refused, handshake, working (with --flood "
                 "only), badfile, slow or stall; --output named or default\n");
    return 2;
  }
  return Run(o);
}
