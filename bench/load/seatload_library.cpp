#include "bench/load/seatload_library.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/message_sink.h"
#include "base/window_messages.h"
#include "bench/load/seatload_seats.h"
#include "protocol/gbk_codec.h"
#include "protocol/string_list.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_runtime.h"

namespace fs = std::filesystem;

namespace cvload {

namespace {

const char* const kCategories[] = {"华语流行", "粤语经典", "欧美金曲", "民谣", "摇滚", "影视金曲", "儿歌", "网络歌曲"};
const char* const kSingers[] = {"周杰", "王菲菲", "陈奕", "林俊", "张学", "李宗", "刘德", "邓丽"};

// Song I of the library: a name, its category, and a path long enough that
// the row (the comma text of the three) takes RowBytes bytes in the wire code
// page, padded in the album folder's name.
std::vector<std::string> SongRow(int I, int RowBytes) {
  const std::string category = kCategories[I % 8];
  const std::string name = fmt::format("{}的歌第{:06}首", kSingers[(I / 8) % 8], I);
  const auto row = [&](const std::string& Album) {
    return std::vector<std::string>{name, category,
                                    fmt::format("/home/cafe/歌曲库/{}/{}/{}.mp3", category, Album, name)};
  };
  std::string album = "专辑";
  const size_t plain = cv::GbkWidth(cv::JoinCommaText(row(album)));
  for (size_t w = plain; w + 2 <= static_cast<size_t>(RowBytes); w += 2) album += "精";
  if (cv::GbkWidth(cv::JoinCommaText(row(album))) < static_cast<size_t>(RowBytes)) album += "x";
  return row(album);
}

void Check(int Rc, sqlite3* Db, const char* What) {
  if (Rc != SQLITE_OK && Rc != SQLITE_DONE) throw std::runtime_error(fmt::format("{}: {}", What, sqlite3_errmsg(Db)));
}

// A fresh copy of the delivered database beside the station's program, with
// Songs songs in its library. Returns the list's size in the wire code page.
uint64_t MakeLibrary(const fs::path& Folder, const fs::path& Delivered, int Songs, int RowBytes) {
  fs::create_directories(Folder);
  fs::remove(Folder / "cvDB.db");
  fs::copy_file(Delivered, Folder / "cvDB.db");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((Folder / "cvDB.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + (Folder / "cvDB.db").string());
  }
  uint64_t wire = 0;
  sqlite3_stmt* st = nullptr;
  try {
    Check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN; DELETE FROM T4;", nullptr, nullptr, nullptr), db, "begin");
    Check(sqlite3_prepare_v2(db, "INSERT INTO T4(F1, F2, F3) VALUES(?, ?, ?)", -1, &st, nullptr), db, "prepare");
    for (int i = 0; i < Songs; ++i) {
      const std::vector<std::string> r = SongRow(i, RowBytes);
      // The row "i=..." and its line break.
      wire += std::to_string(i).size() + 1 + cv::GbkWidth(cv::JoinCommaText(r)) + 2;
      for (int f = 0; f < 3; ++f)
        sqlite3_bind_text(st, f + 1, r[f].data(), static_cast<int>(r[f].size()), SQLITE_TRANSIENT);
      Check(sqlite3_step(st), db, "insert");
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    st = nullptr;
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  } catch (...) {
    sqlite3_finalize(st);
    sqlite3_close(db);
    throw;
  }
  sqlite3_close(db);
  return wire;
}

// Records when the seat's first complete set of lists is announced.
class TListsSink final : public cv::IMessageSink {
 public:
  bool Post(uint32_t Msg, intptr_t W, intptr_t) override {
    if (Msg == WM_LISTARRIVED && W == lkAll) AllAt.store(NowUs());
    return true;
  }
  std::atomic<int64_t> AllAt{0};
};

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? -1 : V[V.size() / 2];
}

}  // namespace

int RunLibrary(const TLibraryOptions& O, const TRowOut& Row, const TNoteOut& Note) {
  const fs::path folder = fs::path(O.Home) / "library";
  Row("songs", O.Songs, "", 0);
  Row("row_bytes", O.RowBytes, "B", 0);
  uint64_t wire = 0;
  try {
    wire = MakeLibrary(folder, fs::path(O.Spawn).parent_path() / "cvDB.db", O.Songs, O.RowBytes);
  } catch (const std::exception& e) {
    Note("error", e.what());
    return 1;
  }
  Row("list_wire_mb", static_cast<double>(wire) / 1048576.0, "MiB", 3);
  std::fprintf(stderr, "seatload: library: %d songs written to %s, starting the station\n", O.Songs,
               folder.c_str());

  TStationProcess station(O.Spawn, folder.string(), FreePort());
  const int64_t s0 = NowUs();
  if (!station.Start(true, O.TimeoutSeconds * 1000)) {
    Row("listen_s", static_cast<double>(NowUs() - s0) / 1e6, "s", 3);
    Note("error", "the station did not listen within the time-out");
    return 1;
  }
  Row("listen_s", static_cast<double>(NowUs() - s0) / 1e6, "s", 3);
  // Its own work until then, beside the wall time the machine's load adds.
  if (const TProcStat p = ReadProcStat(station.Pid()); p.Ok) {
    Row("station_cpu_to_listen_s", p.CpuSeconds, "s", 3);
    Row("station_rss_after_start_mb", static_cast<double>(p.RssBytes) / 1048576.0, "MiB", 3);
  }

  int rc = 0;
  std::vector<double> logins;
  int held = -1;
  for (int r = 0; r < O.Repeat; ++r) {
    TListsSink sink;
    TSeatRuntime seat;
    seat.Create(fmt::format("L{:03}", r + 1), "127.0.0.1", station.Port());
    const int64_t t0 = NowUs();
    if (!seat.Connect(sink)) {
      Note("error", "the seat did not start");
      return 1;
    }
    const bool all = TSeatFarm::WaitFor([&] { return sink.AllAt.load() > 0; }, O.TimeoutSeconds * 1000);
    if (!all) {
      Note(fmt::format("login_{}", r + 1), fmt::format("no complete set of lists within {} s", O.TimeoutSeconds));
      rc = 1;
      break;
    }
    logins.push_back(static_cast<double>(sink.AllAt.load() - t0) / 1e6);
    Row(fmt::format("login_{}_lists_s", r + 1), logins.back(), "s", 3);
    cv::TLockGuard lk(seat.Musics());
    held = seat.Musics().Count();
  }
  if (!logins.empty()) {
    Row("login_lists_median_s", Median(logins), "s", 3);
    Row("login_lists_max_s", *std::max_element(logins.begin(), logins.end()), "s", 3);
  }
  Row("songs_held_by_seat", held, "", 0);
  if (const TProcStat p = ReadProcStat(station.Pid()); p.Ok)
    Row("station_rss_after_logins_mb", static_cast<double>(p.RssBytes) / 1048576.0, "MiB", 3);
  station.Stop(false, 15000);
  return rc;
}

}  // namespace cvload
