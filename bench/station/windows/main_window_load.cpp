// main_window_load: the station's main window under a café's rush, on the real station service
// in this process (offscreen), with the seats of the load harness over loopback.
//
//   storm    every seat sends a purchase of --lines goods lines, a song request and a service
//            call, all seats spread evenly over --spread-ms (the service takes the first 59
//            songs and answers the rest with its refusal, as a seat would refuse them);
//            reported: when the last request was sent (its arrival at the station over loopback)
//            and answered, when every row stood in the window's lists (from the first send and
//            after the last request), the longest time the window's event loop was blocked (gaps
//            of a 1 ms timer), with the slowest and the total handling of the request message.
//   direct   the same requests as storm, handed to the window as the service's data thread
//            hands them (request texts and their posted message) at the storm's pace, without
//            the service: what the window alone costs.
//   startup  a database holding --startup-lines open purchase lines: the time to create the
//            window (listening, toolbar, loading T1, T5, T9) and to paint it once.
//
//   main_window_load [--scenario storm,direct,startup] [--seats 1000] [--lines 9] [--spread-ms 1000]
//                    [--startup-lines 10000] [--repeat 3] [--home DIR]
// --home is the folder the program folders are made in (default: the system's temporary
// folder); its disk decides how fast the service can store purchases (one synced commit each).
// Each run uses a fresh program folder and a fresh station. Output: a table of figures, the
// median and the best of the runs.

#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/load/seatload_seats.h"
#include "desktop/window_message_sink.h"
#include "protocol/commands.h"
#include "protocol/ini_text.h"
#include "station/db/station_settings.h"
#include "station/service/request_limits.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/main/main_station_window.h"
#include "tests/station/db/db_fixture.h"

namespace fs = std::filesystem;

namespace {

struct TOptions {
  std::vector<std::string> Scenarios = {"storm", "direct", "startup"};
  int Seats = 1000;
  int Lines = 9;
  int SpreadMs = 1000;
  int StartupLines = 10000;
  int Repeat = 3;
  std::string Home;
};

double Ms(std::chrono::steady_clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// Voice prompts are not what is measured.
class TNoVoice final : public cv::IAnnouncementSink {
 public:
  void AddAnnouncement(TAudioChain) override {}
};

// The window, with the time each request message takes.
class TTimedWindow : public TfrmMainStation {
 public:
  using TfrmMainStation::TfrmMainStation;
  double LongestMessageMs = 0, MessagesMs = 0;
  int Messages = 0;

 protected:
  bool event(QEvent* E) override {
    if (E->type() != static_cast<QEvent::Type>(2024)) return TfrmMainStation::event(E);
    const auto t0 = std::chrono::steady_clock::now();
    const bool r = TfrmMainStation::event(E);
    const double ms = Ms(std::chrono::steady_clock::now() - t0);
    LongestMessageMs = std::max(LongestMessageMs, ms);
    MessagesMs += ms;
    ++Messages;
    return r;
  }
};

// A program folder with the delivered database, the song the seats request, and StnCfg.txt.
fs::path MakeFolder(const TOptions& O, const std::string& Name, uint16_t Port) {
  const fs::path base = O.Home.empty() ? fs::temp_directory_path() : fs::path(O.Home);
  const fs::path dir = base / fmt::format("cv-mainwin-{}-{}", Name, getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  cv::test::MakeDatabase(dir / "cvDB.db");
  cv::test::ExecSql(dir / "cvDB.db", "INSERT INTO T4(F1, F2, F3) VALUES('稻香', '流行', 'D:\\歌曲\\流行\\稻香.mp3');"
                                     "INSERT INTO T7(F1, F2) VALUES(0, '上不了网'), (1, '要一杯热水'), (2, '耳机没声音');");
  std::ofstream(dir / "StnCfg.txt") << Port << "\r\n";
  return dir;
}

void StartService(const fs::path& Dir, cv::IAnnouncementSink* Voice) {
  CreateDataModule();
  if (!StnDataModule->Open((Dir / "cvDB.db").string())) throw std::runtime_error("database does not open");
  TStationStartOptions o;
  o.ProgramDir = Dir.string();
  o.CreateAudio = false;
  o.Announcer = Voice;
  StartStationServer(o);
}

struct TStormRun {
  double LastSentMs = 0;      // from the first send: the last request left its seat
  double LastArrivalMs = 0;   // from the first send: the station answered the last request
  double RowsShownMs = 0;     // from the first send
  double AfterLastMs = 0;     // rows shown - last request sent
  double LongestStallMs = 0;
  double LongestMessageMs = 0;
  double MessagesMs = 0;
  int Messages = 0;
  bool Complete = false;
};

// Runs the window's event loop with a 1 ms ticker until every row stands in the lists and
// Done() holds (or the limit passes): the longest gap between two ticks is the longest the loop
// was blocked.
void WatchRows(TTimedWindow& Window, const TOptions& O, int Songs, std::chrono::steady_clock::time_point Start,
               const std::function<bool()>& Done, TStormRun& Run) {
  auto last = std::chrono::steady_clock::now();
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const auto now = std::chrono::steady_clock::now();
    Run.LongestStallMs = std::max(Run.LongestStallMs, Ms(now - last));
    last = now;
    if (!Run.Complete && Window.GrdAskGood->DataRowCount() == O.Seats * O.Lines &&
        Window.GrdSong->DataRowCount() == Songs && Window.GrdAskService->DataRowCount() == O.Seats) {
      Window.repaint();
      Run.Complete = true;
      Run.RowsShownMs = Ms(std::chrono::steady_clock::now() - Start);
    }
  });
  ticker.start(1);
  QElapsedTimer wait;
  wait.start();
  while (!(Run.Complete && Done()) && wait.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  Run.LongestMessageMs = Window.LongestMessageMs;
  Run.MessagesMs = Window.MessagesMs;
  Run.Messages = Window.Messages;
}

TStormRun RunStorm(const TOptions& O) {
  TStormRun run;
  const uint16_t port = cvload::FreePort();
  const fs::path dir = MakeFolder(O, "storm", port);
  TNoVoice voice;
  StartService(dir, &voice);
  auto window = std::make_unique<TTimedWindow>(TMainStationContext::FromStation(dir.string()));
  window->show();
  QApplication::processEvents();
  if (!window->Listening()) throw std::runtime_error("the window does not listen");

  cvload::TSeatFarm farm("127.0.0.1", port, O.Seats, "A");
  farm.SetInflate(false);
  farm.SetTimeHeartbeats(false);
  if (farm.ConnectAll() != O.Seats) throw std::runtime_error("seats did not connect");
  for (int i = 0; i < O.Seats; ++i) farm.SendLogin(farm.Seat(i));
  // Logins are answered on the service's thread; the window's loop runs meanwhile.
  QElapsedTimer wait;
  wait.start();
  while (farm.LoggedIn() < O.Seats && wait.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 5);
  if (farm.LoggedIn() < O.Seats) throw std::runtime_error("seats did not log in");

  auto answered = [&] {
    uint64_t n = 0;
    for (int i = 0; i < O.Seats; ++i) {
      cvload::TSeat& s = farm.Seat(i);
      std::lock_guard lk(s.Lock);
      n += s.Answers[cvload::kBuy] + s.Answers[cvload::kSong] + s.Answers[cvload::kCall];
    }
    return n;
  };
  const uint64_t answersBefore = answered();
  const auto start = std::chrono::steady_clock::now();
  std::atomic<int64_t> lastArrivalUs{0}, lastSentUs{0};
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    for (int i = 0; i < O.Seats; ++i) {
      const auto due = start + std::chrono::microseconds(int64_t(O.SpreadMs) * 1000 * i / std::max(1, O.Seats));
      std::this_thread::sleep_until(due);
      cvload::TSeat& s = farm.Seat(i);
      farm.SendBuy(s, uint64_t(i), O.Lines);
      farm.SendSong(s, "稻香", "D:\\歌曲\\流行\\稻香.mp3", "流行");
      farm.SendCall(s, i % 3);
    }
    lastSentUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  });
  std::thread watcher([&] {
    while (!stop.load()) {
      if (answered() - answersBefore >= uint64_t(3 * O.Seats)) {
        lastArrivalUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  // The 1 ms ticker: the longest gap between two ticks is the longest the loop was blocked.
  // The service takes songs while fewer than MAX_WAITING_SONGS wait; every
  // request is answered, a refused song too.
  WatchRows(*window, O, std::min(O.Seats, MAX_WAITING_SONGS), start, [&] { return lastArrivalUs.load() != 0; }, run);
  stop = true;
  sender.join();
  watcher.join();
  run.LastArrivalMs = double(lastArrivalUs.load()) / 1000;
  run.LastSentMs = double(lastSentUs.load()) / 1000;
  run.AfterLastMs = run.RowsShownMs - run.LastSentMs;

  farm.CloseAll();
  StopStationServer();
  window.reset();
  fs::remove_all(dir);
  return run;
}

// The request texts of one seat's purchase, song and call as the service queues them.
std::vector<std::string> SeatTexts(int Seat, int Lines, const std::string& Now) {
  const std::string name = fmt::format("A{:04}", Seat + 1);
  TIniFile32 buy;
  buy.WriteString(cv::secInf, cv::keyCom, name);
  buy.WriteInteger(cv::secInf, cv::keyNum, Lines);
  buy.WriteString(cv::secInf, cv::keyCheckMny, std::to_string(5 * Lines));
  buy.WriteString(cv::secInf, cv::keyCheckMnyReal, "50");
  for (int i = 0; i < Lines; ++i)
    buy.WriteString(cv::secGoods, std::to_string(i), fmt::format(",T{}-{},瓶,5,1,5,饮料,", Seat, i));
  buy.WriteInteger(cv::secInf, "Cmd", cmdBuyGoods);
  buy.WriteString(cv::secInf, "dtNow", Now);
  const std::string song = "\r\n[[Inf]]\r\nsCom=" + name + "\r\nsName=稻香\r\nsFile=D:\\歌曲\\流行\\稻香.mp3\r\nsType=流行\r\nCmd=10203\r\ndtNow=" + Now + "\r\n";
  const std::string call = "\r\n[[Inf]]\r\nsCom=" + name + "\r\niType=1\r\nsMemo=耳机没声音\r\nCmd=10204\r\ndtNow=" + Now + "\r\n";
  return {buy.GetText(), song, call};
}

TStormRun RunDirect(const TOptions& O) {
  TStormRun run;
  const fs::path dir = MakeFolder(O, "direct", cvload::FreePort());
  TNoVoice voice;
  StartService(dir, &voice);
  auto window = std::make_unique<TTimedWindow>(TMainStationContext::FromStation(dir.string()));
  window->show();
  QApplication::processEvents();
  std::vector<std::vector<std::string>> texts;
  for (int i = 0; i < O.Seats; ++i) texts.push_back(SeatTexts(i, O.Lines, "2026-12-14 14:30:00:000"));
  cv::TWindowMessageSink sink(window.get());

  const auto start = std::chrono::steady_clock::now();
  std::atomic<int64_t> lastSentUs{0};
  std::thread sender([&] {
    for (int i = 0; i < O.Seats; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(int64_t(O.SpreadMs) * 1000 * i / std::max(1, O.Seats)));
      for (const std::string& t : texts[size_t(i)]) {
        {
          std::lock_guard lock(*RequestTexts);
          RequestTexts->Add(t);
        }
        sink.Post(2024, 0, 0);
      }
    }
    lastSentUs = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  });
  WatchRows(*window, O, O.Seats, start, [&] { return lastSentUs.load() != 0; }, run);
  sender.join();
  run.LastSentMs = run.LastArrivalMs = double(lastSentUs.load()) / 1000;
  run.AfterLastMs = run.RowsShownMs - run.LastSentMs;
  StopStationServer();
  window.reset();
  fs::remove_all(dir);
  return run;
}

struct TStartupRun {
  double CreateMs = 0, PaintMs = 0;
  int Rows = 0;
};

TStartupRun RunStartup(const TOptions& O) {
  TStartupRun run;
  const fs::path dir = MakeFolder(O, "startup", cvload::FreePort());
  std::string sql = "BEGIN;";
  for (int i = 0; i < O.StartupLines; ++i)
    sql += fmt::format(
        "INSERT INTO T1(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11) VALUES('69{:05}', '康师傅红烧牛肉面{}', '桶', '4.5', 2, 9, "
        "'快餐类', 'A{:04}', '', '2026-12-14 14:{:02}:{:02}:{:03}', '应付9 实付10 找零1');",
        i, i % 50, i % 1000, (i / 60) % 60, i % 60, i % 1000);
  sql += "COMMIT;";
  cv::test::ExecSql(dir / "cvDB.db", sql);
  TNoVoice voice;
  StartService(dir, &voice);
  const auto t0 = std::chrono::steady_clock::now();
  auto window = std::make_unique<TfrmMainStation>(TMainStationContext::FromStation(dir.string()));
  const auto t1 = std::chrono::steady_clock::now();
  window->show();
  window->repaint();
  const auto t2 = std::chrono::steady_clock::now();
  run.CreateMs = Ms(t1 - t0);
  run.PaintMs = Ms(t2 - t1);
  run.Rows = window->GrdAskGood->DataRowCount();
  StopStationServer();
  window.reset();
  fs::remove_all(dir);
  return run;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}
double Best(const std::vector<double>& V) { return V.empty() ? 0 : *std::min_element(V.begin(), V.end()); }

void Row(const std::string& Name, const std::vector<double>& V, const char* Unit) {
  std::printf("%-44s %10.1f %10.1f  %s\n", Name.c_str(), Median(V), Best(V), Unit);
}

int Usage() {
  std::fprintf(stderr,
               "usage: main_window_load [--scenario storm,startup] [--seats N] [--lines N] [--spread-ms N]\n"
               "                        [--startup-lines N] [--repeat N] [--home DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--scenario") {
      o.Scenarios.clear();
      std::string list = next();
      for (size_t p = 0; p <= list.size();) {
        const size_t c = std::min(list.find(',', p), list.size());
        o.Scenarios.push_back(list.substr(p, c - p));
        p = c + 1;
      }
    } else if (a == "--seats") {
      o.Seats = std::atoi(next().c_str());
    } else if (a == "--lines") {
      o.Lines = std::atoi(next().c_str());
    } else if (a == "--spread-ms") {
      o.SpreadMs = std::atoi(next().c_str());
    } else if (a == "--startup-lines") {
      o.StartupLines = std::atoi(next().c_str());
    } else if (a == "--repeat") {
      o.Repeat = std::max(1, std::atoi(next().c_str()));
    } else if (a == "--home") {
      o.Home = next();
    } else {
      return Usage();
    }
  }
  if (o.Seats < 1 || o.Seats > 1000 || o.Lines < 1 || o.Lines > 9) {
    std::fprintf(stderr, "main_window_load: 1 to 1000 seats (the station's limit), 1 to 9 lines\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  std::printf("%-44s %10s %10s\n", "figure", "median", "best");
  try {
    for (const std::string& s : o.Scenarios) {
      if (s == "storm" || s == "direct") {
        std::vector<double> sent, arrival, shown, after, lag, stall, message, messages;
        bool complete = true;
        for (int r = 0; r < o.Repeat; ++r) {
          const TStormRun run = s == "storm" ? RunStorm(o) : RunDirect(o);
          complete = complete && run.Complete;
          sent.push_back(run.LastSentMs);
          arrival.push_back(run.LastArrivalMs);
          shown.push_back(run.RowsShownMs);
          after.push_back(run.AfterLastMs);
          lag.push_back(run.RowsShownMs - run.LastArrivalMs);
          stall.push_back(run.LongestStallMs);
          message.push_back(run.LongestMessageMs);
          messages.push_back(run.MessagesMs);
        }
        const std::string head = fmt::format("{} {} seats x ({} lines, song, call){}:", s, o.Seats, o.Lines,
                                             s == "direct" ? ", texts handed straight to the window" : " over loopback");
        std::printf("%s%s\n", head.c_str(), complete ? "" : "  NOT ALL ROWS SHOWN");
        Row("  last request sent (from the first send)", sent, "ms");
        if (s == "storm") Row("  last request answered (from the first send)", arrival, "ms");
        Row("  every row shown (from the first send)", shown, "ms");
        Row("  every row shown after the last request", after, "ms");
        if (s == "storm") Row("  every row shown after the last answer", lag, "ms");
        Row("  longest event-loop stall", stall, "ms");
        Row("  slowest request message", message, "ms");
        Row("  all request messages together", messages, "ms");
      } else if (s == "startup") {
        std::vector<double> create, paint;
        int rows = 0;
        for (int r = 0; r < o.Repeat; ++r) {
          const TStartupRun run = RunStartup(o);
          create.push_back(run.CreateMs);
          paint.push_back(run.PaintMs);
          rows = run.Rows;
        }
        std::printf("startup with %d open purchase lines (%d shown):\n", o.StartupLines, rows);
        Row("  window created (listen, toolbar, lists)", create, "ms");
        Row("  first paint", paint, "ms");
      } else {
        return Usage();
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "main_window_load: %s\n", e.what());
    StopStationServer();
    return 1;
  }
  return 0;
}
