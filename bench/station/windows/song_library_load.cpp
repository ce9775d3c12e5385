// song_library_load: the song library editor adding a large folder tree of songs, and showing
// the library it makes, beside what the database engine's own shell takes for the same rows.
//
//   add      a tree of --folders folders of --files small files each (Chinese names) is added
//            to T4 as the "目录添加" button does: the folder scan (CollectFiles), then every song
//            in one transaction on the station's connection (synchronous=FULL). Beside it, in
//            the same run and alternating with it, the reference: `find DIR -type f` lists the
//            same tree and the sqlite3 shell inserts the same rows in one transaction
//            (BEGIN; INSERT ...; COMMIT;, its default synchronous=FULL) into a fresh database.
//            Reported: both times and their ratio (the goal is within 2x of the reference).
//   window   the song library window opened on the database holding that library: made (the
//            list read in the Chinese order), shown and painted once; and the same tree added
//            through the window on an empty library (scan, transaction, grid).
//
//   song_library_load [--scenario add,window] [--folders 200] [--files 100] [--repeat 5] [--home DIR]
// --home is where the tree and the databases are made (default: the system's temporary folder);
// its disk decides the cost of the commit. Output: a table of figures, the median and the best.

#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/lock_guard.h"
#include "protocol/string_list.h"
#include "station/db/data_module.h"
#include "station/db/database_work.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/settings/song_folder_scan.h"
#include "station/windows/settings/song_library_editor.h"
#include "station/windows/settings/song_library_rows.h"
#include "tests/station/db/db_fixture.h"

namespace fs = std::filesystem;

namespace {

struct TOptions {
  std::vector<std::string> Scenarios = {"add", "window"};
  int Folders = 200;
  int Files = 100;
  int Repeat = 5;
  std::string Home;
};

using TClock = std::chrono::steady_clock;
double Ms(TClock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}
double Best(const std::vector<double>& V) { return V.empty() ? 0 : *std::min_element(V.begin(), V.end()); }
void Report(const char* Figure, const std::vector<double>& V) {
  std::printf("%-52s %10.1f %10.1f\n", Figure, Median(V), Best(V));
}

// A folder of its own, removed with everything in it.
class TWorkDir {
 public:
  explicit TWorkDir(const std::string& Home) {
    std::string tmpl = ((Home.empty() ? fs::temp_directory_path() : fs::path(Home)) / "cvsongs-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed in " + tmpl);
    Path_ = tmpl;
  }
  ~TWorkDir() {
    std::error_code ec;
    fs::remove_all(Path_, ec);
  }
  const fs::path& Path() const { return Path_; }

 private:
  fs::path Path_;
};

// Folders "歌手NNN", each with Files small files "歌手NNN - 第NNN首歌.mp3".
void MakeTree(const fs::path& Root, int Folders, int Files) {
  for (int f = 0; f < Folders; ++f) {
    const fs::path folder = Root / fmt::format("歌手{:03}", f);
    fs::create_directories(folder);
    for (int s = 0; s < Files; ++s)
      std::ofstream(folder / fmt::format("歌手{:03} - 第{:03}首歌.mp3", f, s), std::ios::binary) << "ID3\x03";
  }
}

std::string Quoted(const std::string& Text) {
  std::string q = "'";
  for (char c : Text) q += c == '\'' ? std::string("''") : std::string(1, c);
  return q + "'";
}

// The reference: find lists the tree, the sqlite3 shell inserts the rows in one transaction.
// Returns the number of rows the shell was given.
size_t ShellAdd(const fs::path& Tree, const fs::path& Db) {
  std::string listing;
  {
    FILE* find = popen(fmt::format("find {} -type f", Quoted(Tree.string())).c_str(), "r");
    if (find == nullptr) throw std::runtime_error("cannot run find");
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, find)) > 0) listing.append(buf, n);
    if (pclose(find) != 0) throw std::runtime_error("find failed");
  }
  std::string sql = "BEGIN;\n";
  size_t rows = 0;
  for (size_t p = 0; p < listing.size();) {
    const size_t e = listing.find('\n', p);
    const cv::TSongFile s = cv::SongFileOf(std::string_view(listing).substr(p, e - p));
    sql += "INSERT INTO T4(F1, F2, F3) VALUES(" + Quoted(s.Name) + ", " + Quoted(s.Category) + ", " + Quoted(s.FileName) + ");\n";
    ++rows;
    p = e == std::string::npos ? listing.size() : e + 1;
  }
  sql += "COMMIT;\n";
  FILE* shell = popen(fmt::format("sqlite3 -bail {}", Quoted(Db.string())).c_str(), "w");
  if (shell == nullptr) throw std::runtime_error("cannot run sqlite3");
  std::fwrite(sql.data(), 1, sql.size(), shell);
  if (pclose(shell) != 0) throw std::runtime_error("the sqlite3 shell failed");
  return rows;
}

size_t CountSongs(const fs::path& Db) {
  TBaseDataModule m;
  if (!m.Open(Db.string())) throw std::runtime_error("cannot open " + Db.string());
  cv::TLockGuard lock(m);
  ResetQuery(m.Query);
  m.Query.SetSQL("Select count(*) from T4");
  m.Query.Open();
  return size_t(m.Query.AsInteger(0));
}

void AddScenario(const TOptions& O) {
  TWorkDir work(O.Home);
  const fs::path tree = work.Path() / "歌曲";
  MakeTree(tree, O.Folders, O.Files);
  const size_t want = size_t(O.Folders) * size_t(O.Files);
  std::vector<double> ours, scan, store, shell, ratio;
  for (int run = 0; run < O.Repeat; ++run) {
    const fs::path ourDb = work.Path() / fmt::format("ours{}.db", run);
    const fs::path shellDb = work.Path() / fmt::format("shell{}.db", run);
    cv::test::MakeDatabase(ourDb);
    cv::test::MakeDatabase(shellDb);

    TBaseDataModule db;
    if (!db.Open(ourDb.string())) throw std::runtime_error("cannot open " + ourDb.string());
    const auto t0 = TClock::now();
    std::vector<std::string> files;
    cv::CollectFiles(tree.string(), files);
    const auto t1 = TClock::now();
    std::vector<cv::TSongFile> added;
    cv::RunTransaction(db, [&](cv::TSqlQuery& q) { added = cv::InsertSongFiles(q, files); });
    const auto t2 = TClock::now();
    const size_t shellRows = ShellAdd(tree, shellDb);
    const auto t3 = TClock::now();

    if (added.size() != want || shellRows != want || CountSongs(ourDb) != want || CountSongs(shellDb) != want)
      throw std::runtime_error(fmt::format("rows: ours {}, shell {} of {}", added.size(), shellRows, want));
    scan.push_back(Ms(t1 - t0));
    store.push_back(Ms(t2 - t1));
    ours.push_back(Ms(t2 - t0));
    shell.push_back(Ms(t3 - t2));
    ratio.push_back(ours.back() / shell.back());
  }
  std::printf("-- add: %d folders x %d files = %zu songs, %d runs\n", O.Folders, O.Files, want, O.Repeat);
  Report("folder scan (ms)", scan);
  Report("songs stored in one transaction (ms)", store);
  Report("scan + store, the window's add (ms)", ours);
  Report("reference: find + sqlite3 shell, one transaction (ms)", shell);
  Report("ratio ours / reference (goal <= 2)", ratio);
}

void WindowScenario(const TOptions& O) {
  TWorkDir work(O.Home);
  const fs::path tree = work.Path() / "歌曲";
  MakeTree(tree, O.Folders, O.Files);
  const size_t want = size_t(O.Folders) * size_t(O.Files);
  std::vector<double> open, added;
  for (int run = 0; run < O.Repeat; ++run) {
    const fs::path path = work.Path() / fmt::format("window{}.db", run);
    cv::test::MakeDatabase(path);
    TBaseDataModule db;
    if (!db.Open(path.string())) throw std::runtime_error("cannot open " + path.string());
    cv::TSettingsWindowContext c;
    c.DataModule = &db;
    c.ProgramDir = work.Path().string();
    {
      TfrmSongMgr w(nullptr, c);
      w.show();
      QApplication::processEvents();
      QElapsedTimer t;
      t.start();
      std::vector<std::string> files;
      cv::CollectFiles(tree.string(), files);
      w.AddSongs(files);
      w.repaint();
      added.push_back(double(t.nsecsElapsed()) / 1e6);
      if (size_t(w.GrdSong->DataRowCount()) != want) throw std::runtime_error("the window did not add every song");
    }
    QElapsedTimer t;
    t.start();
    TfrmSongMgr w(nullptr, c);
    w.show();
    w.repaint();
    open.push_back(double(t.nsecsElapsed()) / 1e6);
    if (size_t(w.GrdSong->DataRowCount()) != want) throw std::runtime_error("the window does not show every song");
  }
  std::printf("-- window: %zu songs, %d runs\n", want, O.Repeat);
  Report("window made, shown and painted (ms, goal <= 500)", open);
  Report("tree added through the window, grid painted (ms)", added);
}

int Usage() {
  std::fprintf(stderr,
               "usage: song_library_load [--scenario add,window] [--folders N] [--files N] [--repeat N] [--home DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--scenario") {
      o.Scenarios = cv::SplitCommaText(next());
    } else if (a == "--folders") {
      o.Folders = std::atoi(next().c_str());
    } else if (a == "--files") {
      o.Files = std::atoi(next().c_str());
    } else if (a == "--repeat") {
      o.Repeat = std::max(1, std::atoi(next().c_str()));
    } else if (a == "--home") {
      o.Home = next();
    } else {
      return Usage();
    }
  }
  if (o.Folders < 1 || o.Files < 1) return Usage();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  std::printf("%-52s %10s %10s\n", "figure", "median", "best");
  try {
    for (const std::string& s : o.Scenarios) {
      if (s == "add")
        AddScenario(o);
      else if (s == "window")
        WindowScenario(o);
      else
        return Usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "song_library_load: %s\n", e.what());
    return 1;
  }
  return 0;
}
