// The built cvstationd on a fresh program folder: --init makes the folder, a
// raw-socket seat logs in and requests a song, SIGTERM stops it cleanly.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/station/db/db_fixture.h"
#include "tests/station/service/seat_socket.h"
#include "protocol/commands.h"

namespace svctest {
namespace {

namespace fs = std::filesystem;

// One run of the program with its standard output read through a pipe.
class TStationProcess {
 public:
  // Port 0: no --port (the program folder's StnCfg.txt decides).
  TStationProcess(const fs::path& Home, int Port, bool Init) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string exe = std::string(CV_PROGRAM_DIR) + "/cvstationd";
    const std::string home = Home.string(), port = std::to_string(Port);
    std::vector<const char*> args = {exe.c_str(), "--home", home.c_str()};
    if (Port != 0) args.insert(args.end(), {"--port", port.c_str()});
    if (Init) args.push_back("--init");
    args.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).substr(0, 14) != "CV_AUDIO_SINK=") envText.push_back(*e);
    envText.push_back("CV_AUDIO_SINK=fakesink");
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    Pid = fork();
    if (Pid == 0) {
      dup2(fds[1], 1);
      execve(exe.c_str(), const_cast<char* const*>(args.data()), env.data());
      _exit(127);
    }
    close(fds[1]);
    Out = fds[0];
  }
  ~TStationProcess() {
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

TEST(Cvstationd, ServesARawSocketSeatOnAFreshProgramFolder) {
  cv::test::TTempProgramDir tmp;
  const fs::path home = tmp.Path() / "x";
  int port = nettest::FreePort();
  {
    TStationProcess station(home, port, true);
    ASSERT_GT(station.Pid, 0);
    ASSERT_TRUE(station.WaitForOutput("listening on port " + std::to_string(port))) << station.Output;
    EXPECT_TRUE(fs::exists(home / "cvDB.db"));
    EXPECT_TRUE(fs::is_directory(home / "其它播音"));
    EXPECT_TRUE(fs::is_directory(home / "定时播音"));

    TSeatSocket seat(port);
    ASSERT_TRUE(seat.Ok());
    ASSERT_TRUE(seat.Send(cmdLogin, "\r\n[[Inf]]\r\nsCom=A018\r\n"));
    auto answer = seat.Receive(10000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Command(), cmdLogin);
    EXPECT_EQ(answer->Text, "\r\n[[Inf]]\r\nsCom=A018\r\nsIP=127.0.0.1\r\nAdUrl=\r\n");
    const uint16_t lists[6] = {cmdNotices, cmdMusics, cmdGoods, cmdServices, cmdCltOpts, cmdSongs};
    for (uint16_t code : lists) {
      auto m = seat.Receive(10000);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->Command(), code);
    }
    EXPECT_EQ(station.Terminate(), 0) << station.Output;
    EXPECT_NE(station.Output.find("cvstationd: stopped"), std::string::npos) << station.Output;
  }

  // The folder now exists: a second start without --init uses it and listens
  // on the port of its StnCfg.txt, and a song request reaches the queue
  // through the printed request text.
  cv::test::ExecSql(home / "cvDB.db", "INSERT INTO T4(F1, F2, F3) VALUES('Yesterday', 'Oldies', '/m/y.mp3')");
  port = nettest::FreePort();
  std::ofstream(home / "StnCfg.txt") << port << "\r\n";
  TStationProcess station(home, 0, false);
  ASSERT_TRUE(station.WaitForOutput("listening on port " + std::to_string(port))) << station.Output;
  TSeatSocket seat(port);
  ASSERT_TRUE(seat.Send(cmdLogin, "\r\n[[Inf]]\r\nsCom=B7\r\n"));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(seat.Receive(10000));
  ASSERT_TRUE(seat.Send(cmdRequestSong, "\r\n[[Inf]]\r\nsCom=B7\r\nsName=Yesterday\r\nsFile=/m/y.mp3\r\nsType=Oldies\r\n"));
  auto answer = seat.Receive(10000);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Command(), cmdRequestSong);
  EXPECT_TRUE(station.WaitForOutput("Cmd=10203")) << station.Output;
  EXPECT_NE(station.Output.find("request:\n\r\n[[Inf]]\r\nsCom=B7\r\nsName=Yesterday"), std::string::npos);
  // The drained song is in the queue: the next heartbeat lists it.
  auto broadcast = seat.Receive(10000);  // the list sent right after the request
  ASSERT_TRUE(broadcast);
  // (The song joins the queue right after its text is printed.)
  std::string text;
  for (int i = 0; i < 100 && text.find("iNum=1") == std::string::npos; ++i) {
    ASSERT_TRUE(seat.Send(cmdHeartbeat, ""));
    auto songs = seat.Receive(10000);
    ASSERT_TRUE(songs);
    EXPECT_EQ(songs->Command(), cmdSongs);
    text = songs->Text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(text, "\r\n[[Inf]]\r\niNum=1\r\n\r\n[Songs]\r\n0=Yesterday,B7,Oldies\r\n");
  EXPECT_EQ(station.Terminate(), 0) << station.Output;
}

}  // namespace
}  // namespace svctest
