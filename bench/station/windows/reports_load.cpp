// reports_load: the eight report windows on a year of a café (offscreen): each window opened,
// then each of its tabs picked with the mouse, under each of its options; one benchmark case per
// window, option and tab, timed from the click to the filled grid or chart (the refresh: the
// query under the data module's lock and the fill). Before the cases it prints the query plan
// of every statement the windows ran, to show each reads its period through its date index;
// after them it leaves a picture of each window on the year in build/screens/.
//
//   reports_load [--home DIR] [--keep] [Google Benchmark flags]
//
// Without --home the year is made by gencafe (beside this program) in a temporary folder:
// 500,000 sales, 20,000 service calls, daily meter readings, consumables taken and 3,000 lucky-
// draw wins over the 365 days to 2026-12-13; the windows open on that day at 21:00 (a Sunday,
// so "本周" is a whole week and "上月" all of November). --keep keeps the folder.

#include <sqlite3.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QRadioButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message_box.h"
#include "controls/page_strips.h"
#include "station/db/data_module.h"
#include "station/windows/reports/consumables_report.h"
#include "station/windows/reports/lucky_draw_detail_report.h"
#include "station/windows/reports/lucky_draw_report.h"
#include "station/windows/reports/meter_report.h"
#include "station/windows/reports/sales_detail_report.h"
#include "station/windows/reports/sales_distribution_report.h"
#include "station/windows/reports/sales_ranking_report.h"
#include "station/windows/reports/service_call_report.h"

namespace fs = std::filesystem;

namespace {

using TMake = std::function<std::unique_ptr<TReportFrame>(TBaseDataModule&, cv::IClock&)>;

struct TReportKind {
  const char* Name;    // of the window class
  const char* Screen;  // picture name
  TMake Make;
};

template <class TWindow>
TMake Maker() {
  return [](TBaseDataModule& M, cv::IClock& C) { return std::make_unique<TWindow>(nullptr, M, C); };
}

const std::vector<TReportKind>& Kinds() {
  static const std::vector<TReportKind> kinds = {
      {"TfrmStatSale", "report_sales_detail_year", Maker<TfrmStatSale>()},
      {"TfrmSaleOrder", "report_sales_ranking_year", Maker<TfrmSaleOrder>()},
      {"TfrmuSaleDistribute", "report_sales_distribution_year", Maker<TfrmuSaleDistribute>()},
      {"TfrmStatService", "report_service_calls_year", Maker<TfrmStatService>()},
      {"TfrmStatWater", "report_meters_year", Maker<TfrmStatWater>()},
      {"TfrmStatCollar", "report_consumables_year", Maker<TfrmStatCollar>()},
      {"TfrmDetailLuckDraw", "report_lucky_draw_detail_year", Maker<TfrmDetailLuckDraw>()},
      {"TfrmStatLuckDraw", "report_lucky_draw_counts_year", Maker<TfrmStatLuckDraw>()},
  };
  return kinds;
}

struct TWorld {
  fs::path Home;
  bool Made = false, Keep = false;
  std::unique_ptr<TBaseDataModule> Module;
  cv::TFakeClock Clock{1000000, {2026, 12, 13, 21, 0, 0, 0, 0}};
  std::vector<std::string> Errors;  // message boxes: a refresh that failed
  std::set<std::string> Statements;
};
TWorld* World = nullptr;

// Picks a caption of the strip as the mouse does: onto it, press, release.
void ClickTab(TXWSkinTab* Tabs, int Index) {
  const TXWSkinPageItem& item = Tabs->Item(Index);
  const QPointF at(item.Left + item.Width / 2.0, Tabs->height() / 2.0);
  for (QEvent::Type t : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, at, Tabs->mapToGlobal(at), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Tabs, &e);
  }
}

// One case: window Kind under option Option (-1: none), its tab Tab picked again and again,
// each time after another tab, so every pick runs the refresh.
void RefreshCase(benchmark::State& State, const TReportKind& Kind, int Option, int Tab) {
  std::unique_ptr<TReportFrame> w = Kind.Make(*World->Module, World->Clock);
  w->show();
  if (Option == 1) w->RadioButton1->setChecked(true);
  const int other = Tab == 0 ? 1 : 0;
  double longest = 0;
  size_t rows = 0;
  const size_t errors = World->Errors.size();
  for (auto _ : State) {
    ClickTab(w->XWSkinTab1, other);
    const auto start = std::chrono::steady_clock::now();
    ClickTab(w->XWSkinTab1, Tab);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    State.SetIterationTime(s);
    longest = std::max(longest, s * 1000);
  }
  if (auto* grid = w->findChild<TListGrid*>(QStringLiteral("GrdGood"))) rows = size_t(grid->DataRowCount());
  if (auto* pie = dynamic_cast<TPieReportFrame*>(w.get())) rows = pie->Slices().size();
  if (auto* meter = dynamic_cast<TfrmStatWater*>(w.get())) rows = size_t(meter->FSeries->count());
  State.counters["max_ms"] = longest;
  State.counters["rows"] = double(rows);
  if (World->Errors.size() != errors) State.SkipWithError(World->Errors.back().c_str());
}

void OpenCase(benchmark::State& State, const TReportKind& Kind) {
  for (auto _ : State) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TReportFrame> w = Kind.Make(*World->Module, World->Clock);
    State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void RegisterCases() {
  for (const TReportKind& k : Kinds()) {
    // A window made once to learn its tabs and options.
    std::unique_ptr<TReportFrame> probe = k.Make(*World->Module, World->Clock);
    benchmark::RegisterBenchmark(fmt::format("{}/open", k.Name).c_str(),
                                 [&k](benchmark::State& S) { OpenCase(S, k); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    const std::vector<int> options = probe->RadioButton1 ? std::vector<int>{2, 1} : std::vector<int>{-1};
    for (int option : options) {
      for (int tab = 0; tab < probe->XWSkinTab1->ItemCount(); ++tab) {
        std::string name = fmt::format("{}/{}", k.Name, probe->XWSkinTab1->GetTabCaption(tab).toStdString());
        if (option > 0)
          name += "/" + (option == 2 ? probe->RadioButton2 : probe->RadioButton1)->text().toStdString();
        benchmark::RegisterBenchmark(name.c_str(), [&k, option, tab](benchmark::State& S) { RefreshCase(S, k, option, tab); })
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
      }
    }
  }
}

// Every statement the windows ran, with the query plan the engine chose for it.
void PrintPlans() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((World->Home / "cvDB.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
  std::printf("Query plans of the report statements (bounds as parameters):\n");
  for (const std::string& sql : World->Statements) {
    std::printf("\n  %s\n", sql.c_str());
    sqlite3_stmt* st = nullptr;
    // The station's collation is not on this connection; the plan does not depend on it.
    std::string plain = sql;
    for (size_t p; (p = plain.find(" COLLATE PINYIN")) != std::string::npos;) plain.erase(p, 15);
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + plain).c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::printf("    (%s)\n", sqlite3_errmsg(db));
      continue;
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) sqlite3_bind_text(st, i, "2026-11-01", -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
      std::printf("    %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
  }
  std::printf("\n");
  sqlite3_close(db);
}

int TraceStatement(unsigned, void*, void* Stmt, void*) {
  if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(Stmt)))
    if (std::string_view(sql).find("FROM T") != std::string_view::npos) World->Statements.insert(sql);
  return 0;
}

bool MakeYear(const fs::path& Home, const char* Self) {
  const fs::path gencafe = fs::path(Self).parent_path() / "gencafe";
  const std::string home = Home.string();
  std::vector<const char*> argv = {gencafe.c_str(), "--home", home.c_str(), "--winners", "3000", nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, gencafe.c_str(), nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0) {
    std::fprintf(stderr, "reports_load: cannot run %s\n", gencafe.c_str());
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SaveScreens() {
  QDir().mkpath(QStringLiteral(CV_BINARY_DIR "/screens"));
  for (const TReportKind& k : Kinds()) {
    std::unique_ptr<TReportFrame> w = k.Make(*World->Module, World->Clock);
    w->show();
    // The fullest period: last month where the window has it, else last week.
    const int tabs = w->XWSkinTab1->ItemCount();
    ClickTab(w->XWSkinTab1, tabs == 4 && std::string(k.Name) != "TfrmStatSale" ? 3 : tabs - 1);
    QCoreApplication::processEvents();
    w->grab().save(QStringLiteral(CV_BINARY_DIR "/screens/%1.png").arg(QLatin1String(k.Screen)), "PNG");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TWorld world;
  World = &world;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--home" && i + 1 < argc) world.Home = argv[++i];
    else if (a == "--keep") world.Keep = true;
    else rest.push_back(argv[i]);
  }
  int restc = int(rest.size());
  QApplication app(restc, rest.data());
  benchmark::Initialize(&restc, rest.data());

  if (world.Home.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "cvreports-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    world.Home = tmpl;
    world.Made = true;
    if (!MakeYear(world.Home, argv[0])) return 1;
  }
  world.Module = std::make_unique<TBaseDataModule>();
  if (!world.Module->Open((world.Home / "cvDB.db").string())) {
    std::fprintf(stderr, "reports_load: cannot open %s\n", (world.Home / "cvDB.db").c_str());
    return 1;
  }
  sqlite3_trace_v2(world.Module->Connection.Handle(), SQLITE_TRACE_STMT, TraceStatement, nullptr);
  cv::SetMessageBoxBackEnd([&](const std::string& Text, const std::string&, uint32_t) {
    world.Errors.push_back(Text);
    std::fprintf(stderr, "reports_load: %s\n", Text.c_str());
    return 1;
  });

  RegisterCases();
  benchmark::RunSpecifiedBenchmarks();
  PrintPlans();
  SaveScreens();
  benchmark::Shutdown();

  cv::SetMessageBoxBackEnd({});
  world.Module.reset();
  if (world.Made && !world.Keep) fs::remove_all(world.Home);
  else std::printf("reports_load: the year stays in %s\n", world.Home.c_str());
  return world.Errors.empty() ? 0 : 1;
}
