// seat_load: the seat (its runtime and main window, offscreen, in this process) against a fake
// station on loopback that sends what a broken or hostile station could send.
//
//   lists    every list holds --rows rows (100,000): from the connect until the whole song
//            library stands in its grid and one second after, the longest time the event loop
//            was blocked (gaps of a 1 ms timer), the time to show and to fill, the peak and final
//            resident memory; then each panel is painted and the pointer moved over the song
//            grid, with the slowest of those.
//   menu     --services call problems (5,000) arrive with small other lists: the time to open
//            the call-problem menu (popup until it is painted) and the items it shows.
//   popups   small lists, then a burst of --answers (2,000) answers to requests: the longest
//            stall until the burst is handled, the pop-ups open at the end, the peak memory.
//
//   seat_load [--scenario lists|menu|popups|all] [--rows N] [--services N] [--answers N]
// Each scenario runs in a process of its own (all: this program runs itself once per scenario),
// so the peak memory is that scenario's. Output: one line of figures per scenario. A stall is
// given on the wall clock and as the user-interface thread's own processor time within it: on
// a machine busy with other work the first also holds time the thread waited for a processor.

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <fmt/format.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/seat/seat_under_test.h"
#include "tests/seat/fake_station.h"

namespace {

struct TOptions {
  std::string Scenario = "all";
  int Rows = 100000;
  int Services = -1;  // lists: --rows; menu: 5,000
  int Answers = 2000;
};

// kB of a line of /proc/self/status ("VmHWM:", "VmRSS:").
long StatusKb(const char* Key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(Key, 0) == 0) return std::strtol(line.c_str() + std::strlen(Key), nullptr, 10);
  return -1;
}

// The longest gap between two turns of the event loop, from a 1 ms timer:
// on the wall clock, and as the user-interface thread's own processor time
// within one gap (on a loaded machine the wall clock also counts the time the
// system gave the thread no processor).
class TStallMeter {
 public:
  TStallMeter() {
    Timer_.setTimerType(Qt::PreciseTimer);
    Timer_.setInterval(1);
    QObject::connect(&Timer_, &QTimer::timeout, [this] {
      const qint64 now = Clock_.nsecsElapsed();
      const qint64 cpu = ThreadCpuNs();
      Max_ = std::max(Max_, now - Last_);
      MaxCpu_ = std::max(MaxCpu_, cpu - LastCpu_);
      Last_ = now;
      LastCpu_ = cpu;
    });
  }
  void Start() {
    Clock_.start();
    Last_ = 0;
    LastCpu_ = ThreadCpuNs();
    Max_ = MaxCpu_ = 0;
    Timer_.start();
  }
  double MaxMs() const { return static_cast<double>(Max_) / 1e6; }
  double MaxCpuMs() const { return static_cast<double>(MaxCpu_) / 1e6; }

 private:
  static qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64{t.tv_sec} * 1000000000 + t.tv_nsec;
  }
  QTimer Timer_;
  QElapsedTimer Clock_;
  qint64 Last_ = 0, LastCpu_ = 0;
  qint64 Max_ = 0, MaxCpu_ = 0;
};

// Runs the event loop until Done() or Ms pass; whether Done() came true.
bool RunUntil(const std::function<bool()>& Done, int Ms) {
  QElapsedTimer t;
  t.start();
  while (!Done()) {
    if (t.elapsed() > Ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

int Lists(const TOptions& O) {
  seattest::TFakeStation station([&](seattest::TFakeStation& S) {
    for (const auto& [cmd, text] : seattest::AllLists(O.Rows, O.Services)) S.Send(cmd, text);
  });
  QElapsedTimer clock;
  clock.start();
  seatbench::TSeatUnderTest seat(station.Port());
  // From the connect on: the window's own creation is the program's start, not the lists'.
  TStallMeter stalls;
  stalls.Start();
  if (!RunUntil([&] { return seat.Window().isVisible(); }, 600000)) {
    std::puts("lists: the window never showed");
    return 1;
  }
  const double shown = static_cast<double>(clock.elapsed());
  // Until the song library stands whole in its grid, and a second more.
  RunUntil([&] { return seatbench::LibraryRows(seat.Window()) >= std::min(O.Rows, seatbench::MaxMusics); }, 600000);
  const double filled = static_cast<double>(clock.elapsed());
  RunUntil([] { return false; }, 1000);
  const double arrival = stalls.MaxMs(), arrivalCpu = stalls.MaxCpuMs();
  // Every panel painted, and the pointer over the song grid.
  stalls.Start();
  QElapsedTimer paint;
  paint.start();
  for (int tag : {1, 2, 0, 2}) {
    seat.Window().SpeedButton4Click(tag);
    seat.Window().grab();
  }
  seatbench::MovePointerOverSongs(seat.Window());
  const double panels = static_cast<double>(paint.elapsed());
  RunUntil([] { return false; }, 200);
  std::printf(
      "lists    rows %d (call problems %d): shown after %.0f ms, %d songs in the grid after %.0f ms, longest stall "
      "%.0f ms on arrival (%.0f ms of it the window's own work), %.0f ms for the panels (longest stall %.0f ms); "
      "memory peak %.0f MB, now %.0f MB\n",
      O.Rows, O.Services < 0 ? O.Rows : O.Services, shown, seatbench::LibraryRows(seat.Window()), filled, arrival,
      arrivalCpu, panels, stalls.MaxMs(), StatusKb("VmHWM:") / 1024.0, StatusKb("VmRSS:") / 1024.0);
  return 0;
}

int Menu(TOptions O) {
  if (O.Services < 0) O.Services = 5000;
  seattest::TFakeStation station([&](seattest::TFakeStation& S) {
    for (const auto& [cmd, text] : seattest::AllLists(10, O.Services)) S.Send(cmd, text);
  });
  seatbench::TSeatUnderTest seat(station.Port());
  if (!RunUntil([&] { return seat.Window().isVisible(); }, 600000)) {
    std::puts("menu: the window never showed");
    return 1;
  }
  QMenu* menu = seatbench::ServiceMenu(seat.Window());
  QElapsedTimer t;
  t.start();
  seat.Window().SpeedButton1Click();
  RunUntil([&] { return menu->isVisible(); }, 600000);
  menu->grab();
  const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  std::printf("menu     services %d: opened and painted in %.1f ms, %d items\n", O.Services, ms,
              static_cast<int>(menu->actions().size()));
  menu->close();
  return 0;
}

int Popups(const TOptions& O) {
  std::atomic<bool> burst{false};
  seattest::TFakeStation station([&](seattest::TFakeStation& S) {
    for (const auto& [cmd, text] : seattest::AllLists(10)) S.Send(cmd, text);
  });
  seatbench::TSeatUnderTest seat(station.Port());
  if (!RunUntil([&] { return seat.Window().isVisible(); }, 600000)) {
    std::puts("popups: the window never showed");
    return 1;
  }
  RunUntil([] { return false; }, 300);
  const long before = StatusKb("VmRSS:");
  TStallMeter stalls;
  stalls.Start();
  QElapsedTimer t;
  t.start();
  std::thread sender([&] {
    for (int i = 0; i < O.Answers; ++i)
      station.Answer(cmdCallService, "[[Inf]]\r\nsMsg=呼叫成功，服务人员马上就到！(" + std::to_string(i) + ")\r\n");
    burst = true;
  });
  // Handled when the sender is done and the seat has said nothing new for a second.
  size_t seen = 0;
  QElapsedTimer quiet;
  quiet.start();
  RunUntil(
      [&] {
        const size_t n = seatbench::PopupsShown();
        if (n != seen) {
          seen = n;
          quiet.restart();
        }
        return burst.load() && quiet.elapsed() > 1000;
      },
      600000);
  sender.join();
  std::printf(
      "popups   answers %d: longest stall %.0f ms (%.0f ms of it the window's own work), handled in %.0f ms, %d "
      "pop-ups open; memory peak %.0f MB (%.0f MB before the burst), now %.0f MB\n",
      O.Answers, stalls.MaxMs(), stalls.MaxCpuMs(), static_cast<double>(t.elapsed() - 1000), seatbench::PopupsOpen(),
      StatusKb("VmHWM:") / 1024.0, before / 1024.0, StatusKb("VmRSS:") / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--scenario")
      o.Scenario = argv[i + 1];
    else if (a == "--rows")
      o.Rows = std::atoi(argv[i + 1]);
    else if (a == "--services")
      o.Services = std::atoi(argv[i + 1]);
    else if (a == "--answers")
      o.Answers = std::atoi(argv[i + 1]);
  }
  if (o.Scenario == "all") {
    int rc = 0;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* s : {"lists", "menu", "popups"}) {
      const std::string cmd = fmt::format("'{}' --scenario {} --rows {} --services {} --answers {}", self, s,
                                          o.Rows, o.Services, o.Answers);
      std::fflush(stdout);
      rc |= std::system(cmd.c_str());
    }
    return rc == 0 ? 0 : 1;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  seatbench::TSeatEnvironment env;
  if (o.Scenario == "lists") return Lists(o);
  if (o.Scenario == "menu") return Menu(o);
  if (o.Scenario == "popups") return Popups(o);
  std::fprintf(stderr, "seat_load: no scenario %s\n", o.Scenario.c_str());
  return 2;
}
