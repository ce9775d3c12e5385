// cvstationd: the station service without its window. It opens the program
// folder's database, starts the service exactly as the station program does,
// prints every request the window would be handed as one line (time, seat,
// what) and works them off as the window would (a song request joins the song
// queue). Its log goes to the program folder's log/ and, line by line, to
// stderr: what outside parties repeat (refusals, connects, closes) is counted
// there as in the log, while every accepted request has its printed line,
// however busy its seat. SIGINT or SIGTERM stops it cleanly.
//
//   cvstationd --home DIR [--port N] [--init] [--log-sends]
//
// --init first makes DIR from the delivered files beside this program (the
// database cvDB.db and the sound folders) wherever they are missing.
// --log-sends also logs every compressed send (bulky; off by default).

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef CV_HAVE_STNAUDIO
#include <QCoreApplication>
#include <QMetaObject>
#endif

#include <fmt/format.h>

#include "base/file_log.h"
#include "base/log.h"
#include "base/message_sink.h"
#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "protocol/records.h"
#include "protocol/string_list.h"
#include "protocol/text_numbers.h"
#include "station/service/seat_server.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabase = "cvDB.db";
constexpr const char* kSoundFolders[] = {"其它播音", "定时播音"};
constexpr uint16_t kDefaultPort = 7788;

void DrainRequests();

// Wakes the main thread for a posted request or a stop signal. With the sound
// output the main thread runs Qt's event loop (the players live there), and
// both arrive as queued calls; otherwise it waits on the condition.
class TWakeup final : public cv::IMessageSink {
 public:
  bool Post(uint32_t msg, intptr_t, intptr_t) override {
    if (msg != WM_REQUESTARRIVED) return true;
#ifdef CV_HAVE_STNAUDIO
    if (QCoreApplication::instance() != nullptr)
      return QMetaObject::invokeMethod(QCoreApplication::instance(), [] { DrainRequests(); }, Qt::QueuedConnection);
#endif
    std::lock_guard lk(Mutex);
    Requests = true;
    Cond.notify_one();
    return true;
  }
  void Stop() {
#ifdef CV_HAVE_STNAUDIO
    if (QCoreApplication::instance() != nullptr) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
      return;
    }
#endif
    std::lock_guard lk(Mutex);
    Stopping = true;
    Cond.notify_one();
  }

  // The loop without Qt: drain on every post until a stop.
  void Run() {
    for (;;) {
      std::unique_lock lk(Mutex);
      Cond.wait(lk, [&] { return Requests || Stopping; });
      const bool stop = Stopping;
      Requests = false;
      lk.unlock();
      DrainRequests();
      if (stop) return;
    }
  }

  std::mutex Mutex;
  std::condition_variable Cond;
  bool Requests = false;
  bool Stopping = false;
};

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : exe.parent_path();
}

// Copies the delivered files into Home where they are missing.
bool InitHome(const fs::path& Home, std::string& Error) {
  const fs::path from = ProgramFolder();
  std::error_code ec;
  fs::create_directories(Home, ec);
  if (ec) {
    Error = "cannot create " + Home.string() + ": " + ec.message();
    return false;
  }
  if (!fs::exists(Home / kDatabase)) {
    fs::copy_file(from / kDatabase, Home / kDatabase, ec);
    if (ec) {
      Error = "cannot copy " + (from / kDatabase).string() + ": " + ec.message();
      return false;
    }
  }
  for (const char* folder : kSoundFolders) {
    if (fs::exists(Home / folder) || !fs::exists(from / folder)) continue;
    fs::copy(from / folder, Home / folder, fs::copy_options::recursive, ec);
    if (ec) {
      Error = "cannot copy " + (from / folder).string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

// The first line of StnCfg.txt, or 7788 when the file or the number is missing.
uint16_t ConfiguredPort(const fs::path& Home) {
  std::ifstream f(Home / "StnCfg.txt", std::ios::binary);
  std::string line;
  if (!f || !std::getline(f, line)) return kDefaultPort;
  int port = 0;
  if (!cv::TextToInt(cv::TrimText(line), port) || port < 1 || port > 65535) return kDefaultPort;
  return static_cast<uint16_t>(port);
}

// A seat's text in a printed line: one line, of bounded length.
std::string Shown(const std::string& Text) { return cv::EscapeForLog(Text, 80); }

// One request as one line: its time, the seat, what it asks for.
std::string RequestLine(const TIniFile32& Ini) {
  const int cmd = Ini.ReadInteger(cv::secInf, "Cmd", -1);
  std::string line = Shown(Ini.ReadString(cv::secInf, "dtNow", "")) + " " +
                     Shown(Ini.ReadString(cv::secInf, cv::keyCom, ""));
  switch (cmd) {
    case cmdBuyGoods: {
      line += " 购买";
      const int n = std::clamp(Ini.ReadInteger(cv::secInf, cv::keyNum, 0), 0, MAX_GOODS_LINES);
      for (int i = 0; i < n; ++i) {
        const cv::TGoodsLine g = cv::TGoodsLine::FromCommaText(Ini.ReadString(cv::secGoods, std::to_string(i), ""));
        line += fmt::format("{} {}×{}", i == 0 ? "" : "，", Shown(g.Name), Shown(g.Quantity));
      }
      line += fmt::format("，应付{} 实付{}", Shown(Ini.ReadString(cv::secInf, cv::keyCheckMny, "0")),
                          Shown(Ini.ReadString(cv::secInf, cv::keyCheckMnyReal, "0")));
      break;
    }
    case cmdRequestSong:
      line += fmt::format(" 点歌 {}（{}）", Shown(Ini.ReadString(cv::secInf, cv::keySongName, "")),
                          Shown(Ini.ReadString(cv::secInf, cv::keySongType, "")));
      break;
    case cmdCallService: {
      static const char* const kWho[] = {"网管", "服务员", "技术员"};
      const int type = Ini.ReadInteger(cv::secInf, cv::keyCallType, 0);
      line += fmt::format(" 呼叫{} {}", type >= 0 && type <= 2 ? kWho[type] : fmt::format("类型{}", type),
                          Shown(Ini.ReadString(cv::secInf, cv::keyMemo, "")));
      break;
    }
    default:
      line += fmt::format(" 命令{}", cmd);
      break;
  }
  return line;
}

// What the main window does with the request texts: take them all under the
// lock, then work them off; a song joins the song queue.
void DrainRequests() {
  std::vector<std::string> taken;
  {
    cv::TLockGuard lk(*RequestTexts);
    taken.swap(RequestTexts->Items);
  }
  for (const std::string& text : taken) {
    TIniFile32 ini;
    ini.SetText(text);
    // Only accepted requests arrive here, as fast as the seats' limits let them.
    std::cout << "request: " << RequestLine(ini) << std::endl;
    if (ini.ReadInteger(cv::secInf, "Cmd", -1) != cmdRequestSong) continue;
    auto song = std::make_unique<TMusic>();
    song->Name = ini.ReadString(cv::secInf, cv::keySongName, "");
    song->Category = ini.ReadString(cv::secInf, cv::keySongType, "");
    song->Computer = ini.ReadString(cv::secInf, cv::keyCom, "");
    song->RequestTime = ini.ReadString(cv::secInf, "dtNow", "");
    cv::TLockGuard lk(*SongQueue);
    SongQueue->Add(std::move(song));
  }
}

int Usage() {
  std::cerr << "usage: cvstationd --home DIR [--port N] [--init] [--log-sends]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path home;
  int port = 0;
  bool init = false;
  cv::TFileLogOptions logOptions;
  logOptions.EchoToStderr = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--home" && i + 1 < argc) {
      home = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      if (!cv::TextToInt(argv[++i], port) || port < 1 || port > 65535) return Usage();
    } else if (a == "--init") {
      init = true;
    } else if (a == "--log-sends") {
      logOptions.CompressedSends = true;
    } else {
      return Usage();
    }
  }
  if (home.empty()) return Usage();

  // Signals are taken by one thread with sigwait; every other thread
  // (created after this) inherits the blocked mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

#ifdef CV_HAVE_STNAUDIO
  QCoreApplication app(argc, argv);
#endif
  std::string error;
  if (init && !InitHome(home, error)) {
    std::cerr << "cvstationd: " << error << "\n";
    return 1;
  }
  if (port == 0) port = ConfiguredPort(home);
  // Stays until the service has stopped, so its last lines reach the files.
  const std::unique_ptr<cv::TProgramLog> log = cv::InstallProgramLog(home.string(), logOptions);

  CreateDataModule();
  std::string cause;
  if (!OpenStationDatabase((home / kDatabase).string(), cause)) {
    std::cerr << "cvstationd: " << kDatabaseBrokenText << " (" << (home / kDatabase).string() << "): " << cause
              << "\n";
    StopStationServer();
    return 1;
  }
  // One write: the log's own copy of the line goes to this terminal from its writer thread.
  if (const std::string problem = CheckProgramFolder(home.string()); !problem.empty())
    std::cerr << "cvstationd: " + problem + "\n";
  TWakeup wakeup;
  try {
    TStationStartOptions options;
    options.ProgramDir = home.string();
    StartStationServer(options);
  } catch (const std::exception& e) {
    WriteLog(std::string("工作站服务未能启动：") + cv::EscapeForLog(e.what()), cv::logRequests);
    std::cerr << "cvstationd: the station service did not start: " << e.what() << "\n";
    StopStationServer();
    return 1;
  }
  if (!StnServer->Start(&wakeup, 1, static_cast<uint16_t>(port))) {
    std::cerr << "cvstationd: cannot listen on port " << port << "\n";
    StopStationServer();
    return 1;
  }
  std::cout << "cvstationd: listening on port " << port << ", program folder " << home.string() << std::endl;

  std::thread signalThread([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    wakeup.Stop();
  });

#ifdef CV_HAVE_STNAUDIO
  QCoreApplication::exec();
  DrainRequests();
#else
  wakeup.Run();
#endif
  StopStationServer();
  // The signal thread ended with the signal that stopped us.
  signalThread.join();
  std::cout << "cvstationd: stopped" << std::endl;
  return 0;
}
