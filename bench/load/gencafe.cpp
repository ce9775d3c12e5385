// gencafe: fills a program folder's database with a believable café so that
// load runs and reports work on realistic volumes. The same seed and sizes
// give the same database, byte for byte in content.
//
//   gencafe --home DIR [--seed N] [--songs 5000] [--goods 300] [--notices 10]
//           [--problems 10] [--sales 500000] [--calls 20000] [--days 365]
//           [--end yyyy-mm-dd] [--seats 200] [--winners 0]
//
// By default the days are a year: a year of sales, service calls, daily meter
// readings and consumables taken, what the report windows read. --winners N
// adds N lucky-draw wins over the same days, a few per draw evening.
//
// DIR/cvDB.db is taken as it is when it exists (a fresh copy of the delivered
// database is made there otherwise). The tables the generator fills (songs,
// goods, notices, call problems, sales, service calls, meter readings,
// consumables and their takings, and the draws' winners when --winners is
// given) are emptied first; open purchases, settings and announcements are left
// alone, and so are the winners without --winners.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

struct TOptions {
  fs::path Home;
  uint64_t Seed = 20261214;
  int Songs = 5000, Goods = 300, Notices = 10, Problems = 10, Sales = 500000, Calls = 20000, Days = 365;
  int Winners = 0;
  int Seats = 200;
  std::string End = "2026-12-13";
};

// Only the raw engine output is used (no std distributions), so a seed gives
// the same café on every standard library.
class TRandom {
 public:
  explicit TRandom(uint64_t Seed) : Engine(Seed) {}
  // Uniform in [0, n).
  uint64_t Below(uint64_t n) { return n == 0 ? 0 : Engine() % n; }
  int Range(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint64_t>(hi - lo + 1))); }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[Below(v.size())]; }
  // Skewed towards the front: popular goods and songs sell more.
  size_t Skewed(size_t n) {
    const uint64_t a = Below(n), b = Below(n);
    return a < b ? a : b;
  }

 private:
  std::mt19937_64 Engine;
};

class TDb {
 public:
  explicit TDb(const fs::path& File) {
    if (sqlite3_open_v2(File.c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + File.string() + ": " + sqlite3_errmsg(Db));
    Exec("PRAGMA synchronous=OFF");
    Exec("PRAGMA journal_mode=MEMORY");
  }
  ~TDb() { sqlite3_close(Db); }
  TDb(const TDb&) = delete;
  TDb& operator=(const TDb&) = delete;

  void Exec(const std::string& Sql) {
    char* err = nullptr;
    if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string m = err != nullptr ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(Sql + ": " + m);
    }
  }

  // A prepared insert; every value is bound as text or integer.
  class TInsert {
   public:
    TInsert(sqlite3* Db, const std::string& Sql) : Db(Db) {
      if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &St, nullptr) != SQLITE_OK)
        throw std::runtime_error(Sql + ": " + sqlite3_errmsg(Db));
    }
    ~TInsert() { sqlite3_finalize(St); }
    TInsert& Text(int i, const std::string& v) {
      sqlite3_bind_text(St, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      return *this;
    }
    TInsert& Int(int i, int64_t v) {
      sqlite3_bind_int64(St, i, v);
      return *this;
    }
    TInsert& Real(int i, double v) {
      sqlite3_bind_double(St, i, v);
      return *this;
    }
    void Run() {
      if (sqlite3_step(St) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Db));
      sqlite3_reset(St);
      sqlite3_clear_bindings(St);
    }

   private:
    sqlite3* Db;
    sqlite3_stmt* St = nullptr;
  };
  TInsert Insert(const std::string& Sql) { return TInsert(Db, Sql); }

  sqlite3* Db = nullptr;
};

// Common characters for names; the wire carries them as two bytes each.
const std::vector<std::string> kSyllables = {
    "爱", "夜", "风", "雨", "心", "梦", "海", "天", "月", "光", "花", "雪", "城", "路", "星", "情",
    "你", "我", "他", "的", "一", "生", "走", "远", "方", "年", "少", "时", "春", "秋", "歌", "唱",
    "回", "忆", "故", "乡", "蓝", "红", "白", "黑", "青", "春", "离", "别", "相", "逢", "等", "待"};
const std::vector<std::string> kSongCategories = {"流行", "摇滚", "民谣", "经典老歌", "粤语", "英文", "轻音乐", "网络歌曲"};
const std::vector<std::string> kSingers = {"张", "王", "李", "刘", "陈", "杨", "周", "吴", "林", "许"};

struct TGood {
  std::string Barcode, Name, Unit, Price, Category, Promotion;
  int64_t PriceCents = 0;
};

struct TGoodsKind {
  const char* Category;
  std::vector<std::string> Stems;
  const char* Unit;
  int MinCents, MaxCents;
};

const std::vector<TGoodsKind> kGoodsKinds = {
    {"饮料", {"可乐", "雪碧", "红茶", "绿茶", "矿泉水", "橙汁", "咖啡", "奶茶", "功能饮料", "苏打水"}, "瓶", 200, 800},
    {"零食", {"薯片", "饼干", "瓜子", "花生", "牛肉干", "巧克力", "辣条", "鱼豆腐", "果冻", "面包"}, "包", 150, 1500},
    {"方便面", {"红烧牛肉面", "老坛酸菜面", "海鲜面", "香辣面", "排骨面", "拌面"}, "碗", 350, 800},
    {"香烟", {"软装", "硬装", "细支", "中支"}, "包", 1000, 5000},
    {"套餐", {"鸡腿饭", "盖浇饭", "炒饭", "炒面", "饺子", "汉堡套餐"}, "份", 1200, 3500}};

std::string Money(int64_t Cents) {
  // Prices as an operator types them: no trailing zeros.
  if (Cents % 100 == 0) return fmt::format("{}", Cents / 100);
  if (Cents % 10 == 0) return fmt::format("{}.{}", Cents / 100, (Cents % 100) / 10);
  return fmt::format("{}.{:02}", Cents / 100, Cents % 100);
}

std::string Word(TRandom& R, int Lo, int Hi) {
  std::string s;
  const int n = R.Range(Lo, Hi);
  for (int i = 0; i < n; ++i) s += R.Pick(kSyllables);
  return s;
}

sys_days ParseDate(const std::string& Text) {
  int y = 0;
  unsigned m = 0, d = 0;
  if (std::sscanf(Text.c_str(), "%d-%u-%u", &y, &m, &d) != 3) throw std::runtime_error("bad date " + Text);
  const year_month_day ymd{year{y}, month{m}, day{d}};
  if (!ymd.ok()) throw std::runtime_error("bad date " + Text);
  return sys_days{ymd};
}

std::string DateText(sys_days Day) {
  const year_month_day ymd{Day};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                     static_cast<unsigned>(ymd.day()));
}

// "yyyy-mm-dd hh:mm:ss:zzz" at Ms milliseconds into Day.
std::string TimeText(sys_days Day, int64_t Ms) {
  return fmt::format("{} {:02}:{:02}:{:02}:{:03}", DateText(Day), Ms / 3600000, Ms / 60000 % 60, Ms / 1000 % 60,
                     Ms % 1000);
}

std::string SeatName(int i) { return fmt::format("A{:03}", i); }

void FillSongs(TDb& Db, TRandom& R, int Count) {
  auto ins = Db.Insert("INSERT INTO T4(F1, F2, F3) VALUES(?, ?, ?)");
  for (int i = 0; i < Count; ++i) {
    const std::string& cat = R.Pick(kSongCategories);
    // A few names carry a blank or a comma: they travel quoted in comma texts.
    std::string name = Word(R, 2, 6);
    const int shape = static_cast<int>(R.Below(20));
    if (shape == 0) name += " (Live)";
    if (shape == 1) name += "," + Word(R, 2, 3);
    const std::string singer = R.Pick(kSingers) + Word(R, 1, 2);
    const std::string path = fmt::format("/home/cafe/歌曲/{}/{} - {} {:05}.mp3", cat, singer, name, i);
    ins.Text(1, name).Text(2, cat).Text(3, path).Run();
  }
}

std::vector<TGood> FillGoods(TDb& Db, TRandom& R, int Count) {
  std::vector<TGood> goods;
  auto ins = Db.Insert("INSERT INTO T3(F1, F2, F3, F4, F5, F6, F7) VALUES(?, ?, ?, ?, ?, ?, ?)");
  for (int i = 0; i < Count; ++i) {
    const TGoodsKind& kind = kGoodsKinds[R.Below(kGoodsKinds.size())];
    TGood g;
    // Numbered names keep the catalogue's unique key; a tenth has no barcode.
    g.Name = fmt::format("{}{}{}", R.Pick(kSingers) == "李" ? "特价" : "", R.Pick(kind.Stems), i + 1);
    g.Barcode = R.Below(10) == 0 ? "" : fmt::format("69{:011}", 1000000 + static_cast<int64_t>(i) * 7919);
    g.Unit = kind.Unit;
    g.PriceCents = R.Range(kind.MinCents / 50, kind.MaxCents / 50) * 50;
    g.Price = Money(g.PriceCents);
    g.Category = kind.Category;
    g.Promotion = R.Below(15) == 0 ? "买二送一" : "";
    const int offShelf = R.Below(25) == 0 ? 1 : 0;
    ins.Text(1, g.Barcode).Text(2, g.Name).Text(3, g.Unit).Text(4, g.Price).Text(5, g.Category).Text(6, g.Promotion)
        .Int(7, offShelf).Run();
    goods.push_back(std::move(g));
  }
  return goods;
}

void FillNotices(TDb& Db, TRandom& R, int Count) {
  static const std::vector<std::string> kNotices = {
      "本店新到一批饮料，欢迎选购！", "周末通宵包夜优惠，详情请咨询前台。", "请爱护店内设备，损坏照价赔偿。",
      "禁止吸烟，谢谢合作。", "会员充值一百送二十。", "今晚八点举行游戏比赛，报名请到前台。",
      "新款套餐上市：鸡腿饭加可乐只要十五元。", "请保管好您的随身物品。", "店内提供免费热水。",
      "未成年人禁止进入。"};
  auto ins = Db.Insert("INSERT INTO T6(F1) VALUES(?)");
  for (int i = 0; i < Count; ++i) ins.Text(1, kNotices[(i + R.Below(3)) % kNotices.size()]).Run();
}

void FillProblems(TDb& Db, int Count) {
  static const char* kProblems[3][4] = {
      {"上不了网", "账号登录不了", "机器要续费", "要换机器"},
      {"要一杯热水", "要一份餐巾纸", "收拾桌面", "要点餐"},
      {"耳机没声音", "鼠标不好用", "键盘坏了", "显示器黑屏"}};
  auto ins = Db.Insert("INSERT INTO T7(F1, F2) VALUES(?, ?)");
  for (int i = 0; i < Count; ++i) ins.Int(1, i % 3).Text(2, kProblems[i % 3][(i / 3) % 4]).Run();
}

// Sales cluster in the afternoon and evening, a few in the small hours.
int64_t SaleMs(TRandom& R) {
  static const int kHourWeight[24] = {4, 3, 2, 1, 1, 1, 1, 1, 2, 3, 4, 5, 7, 7, 6, 6, 7, 8, 9, 10, 10, 9, 8, 6};
  int total = 0;
  for (int w : kHourWeight) total += w;
  int pick = static_cast<int>(R.Below(static_cast<uint64_t>(total)));
  int hour = 0;
  while (pick >= kHourWeight[hour]) pick -= kHourWeight[hour++];
  return hour * 3600000LL + static_cast<int64_t>(R.Below(3600000));
}

void FillSales(TDb& Db, TRandom& R, const std::vector<TGood>& Goods, const TOptions& O, sys_days First) {
  if (Goods.empty() || O.Sales <= 0) return;
  auto ins = Db.Insert(
      "INSERT INTO T2(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Rows are written day by day in time order, as a café pays them.
  for (int day = 0; day < O.Days; ++day) {
    const sys_days d = First + days{day};
    const int rows = static_cast<int>(static_cast<int64_t>(O.Sales) * (day + 1) / O.Days -
                                      static_cast<int64_t>(O.Sales) * day / O.Days);
    std::vector<int64_t> times(rows);
    for (auto& t : times) t = SaleMs(R);
    std::sort(times.begin(), times.end());
    for (int64_t t : times) {
      const TGood& g = Goods[R.Skewed(Goods.size())];
      const int qty = R.Below(6) == 0 ? R.Range(2, 4) : 1;
      const int64_t paidLater = t + R.Range(60, 1800) * 1000LL;
      const std::string memo = R.Below(8) == 0 ? fmt::format("应付{} 实付{} 找零{}", Money(g.PriceCents * qty),
                                                             Money(10000), Money(10000 - g.PriceCents * qty))
                                               : "";
      ins.Text(1, g.Barcode).Text(2, g.Name).Text(3, g.Unit).Text(4, g.Price).Int(5, qty)
          .Real(6, static_cast<double>(g.PriceCents * qty) / 100.0).Text(7, g.Category)
          .Text(8, SeatName(R.Range(1, O.Seats))).Text(9, g.Promotion).Text(10, TimeText(d, t))
          .Text(11, TimeText(d, std::min<int64_t>(paidLater, 86399999))).Text(12, memo).Run();
    }
  }
}

void FillCalls(TDb& Db, TRandom& R, int Count, int Seats, int Days, sys_days First) {
  auto ins = Db.Insert("INSERT INTO T5(F1, F2, F3, F4, F5, F6) VALUES(?, ?, ?, ?, ?, ?)");
  static const std::vector<std::string> kMemos = {"", "要一杯热水", "耳机没声音", "上不了网", "要点餐"};
  std::vector<std::pair<int, int64_t>> when(Count);
  for (auto& w : when) w = {static_cast<int>(R.Below(static_cast<uint64_t>(Days))), SaleMs(R)};
  std::sort(when.begin(), when.end());
  for (const auto& [day, t] : when) {
    const sys_days d = First + days{day};
    ins.Text(1, TimeText(d, t)).Text(2, SeatName(R.Range(1, Seats))).Int(3, R.Range(0, 2)).Text(4, R.Pick(kMemos))
        .Int(5, 1).Text(6, TimeText(d, std::min<int64_t>(t + R.Range(30, 600) * 1000LL, 86399999))).Run();
  }
}

void FillMeters(TDb& Db, TRandom& R, int Days, sys_days First) {
  auto ins = Db.Insert("INSERT INTO T13(F1, F2, F3, F4, F5) VALUES(?, ?, ?, NULL, ?)");
  int64_t water = 10000 + static_cast<int64_t>(R.Below(5000)), power = 200000 + static_cast<int64_t>(R.Below(50000));
  for (int day = 0; day < Days; ++day) {
    const sys_days d = First + days{day};
    water += R.Range(3, 12);
    power += R.Range(300, 900);
    const std::string entered = TimeText(d, 9 * 3600000LL + static_cast<int64_t>(R.Below(3600000)));
    ins.Text(1, DateText(d)).Text(2, std::to_string(water)).Text(3, entered).Int(4, 1).Run();
    ins.Text(1, DateText(d)).Text(2, std::to_string(power)).Text(3, entered).Int(4, 0).Run();
  }
}

// A catalogue of consumables planned per day, week or month (the intervals the
// catalogue editor offers), and their takings: each item about once an
// interval, now and then a day early or late, in about the planned quantity,
// so some periods go over the plan.
void FillConsumables(TDb& Db, TRandom& R, int Days, sys_days First) {
  struct TItem {
    const char *Name, *Unit;
    int Interval;
  };
  static const std::vector<TItem> kItems = {
      {"餐巾纸", "包", 1},   {"一次性杯子", "条", 1}, {"垃圾袋", "卷", 1},  {"洗手液", "瓶", 7},
      {"抹布", "块", 7},     {"拖把", "把", 30},      {"耳机", "副", 7},    {"鼠标", "个", 30},
      {"键盘", "个", 30},    {"鼠标垫", "张", 30},    {"消毒液", "瓶", 7},  {"卫生纸", "卷", 1}};
  auto cat = Db.Insert("INSERT INTO T10(F1, F2, F3, F4, F5) VALUES(?, ?, ?, ?, ?)");
  auto take = Db.Insert("INSERT INTO T11(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10) VALUES(?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)");
  int i = 0;
  for (const TItem& item : kItems) {
    const std::string barcode = fmt::format("70{:011}", 500000 + i++);
    const int planned = item.Interval == 1 ? R.Range(2, 10) : item.Interval == 7 ? R.Range(2, 6) : R.Range(1, 4);
    cat.Text(1, barcode).Text(2, item.Name).Text(3, item.Unit).Int(4, planned).Int(5, item.Interval).Run();
    for (int day = static_cast<int>(R.Below(static_cast<uint64_t>(item.Interval))); day < Days;
         day += std::max(1, item.Interval + R.Range(-1, 1))) {
      const sys_days d = First + days{day};
      take.Text(1, barcode).Text(2, item.Name).Text(3, item.Unit).Int(4, std::max(1, planned + R.Range(-1, 1)))
          .Text(5, DateText(d)).Text(6, "员工" + std::to_string(R.Range(1, 5)))
          .Text(7, TimeText(d, 10 * 3600000LL + static_cast<int64_t>(R.Below(3600000)))).Int(8, planned)
          .Int(9, item.Interval).Run();
    }
  }
}

// Lucky draws on some evenings, each a handful of wins: among member cards or
// among the seats online, an award and its prize each.
void FillWinners(TDb& Db, TRandom& R, int Count, int Seats, int Days, sys_days First) {
  static const std::vector<std::pair<const char*, std::vector<std::string>>> kAwards = {
      {"特等奖", {"液晶显示器", "游戏手柄"}},
      {"一等奖", {"机械键盘", "游戏鼠标", "上网时长10小时"}},
      {"二等奖", {"耳机", "鼠标垫", "上网时长5小时"}},
      {"三等奖", {"可乐一瓶", "泡面一桶", "上网时长1小时"}}};
  auto ins = Db.Insert("INSERT INTO T14(F1, F2, F3, F4, F5) VALUES(?, ?, ?, ?, ?)");
  for (int done = 0; done < Count;) {
    const sys_days d = First + days{static_cast<int>(R.Below(static_cast<uint64_t>(Days)))};
    const bool members = R.Below(2) == 0;
    int64_t ms = (19 + static_cast<int64_t>(R.Below(4))) * 3600000LL;
    for (int k = std::min(Count - done, R.Range(3, 6)); k > 0; --k, ++done) {
      // The lesser awards are drawn most often.
      const auto& [award, prizes] = kAwards[kAwards.size() - 1 - R.Skewed(kAwards.size())];
      const std::string winner =
          members ? fmt::format("8800{:04}", R.Range(1, 400)) : SeatName(R.Range(1, Seats));
      ins.Text(1, award).Text(2, winner).Text(3, members ? "会员卡号" : "在线机器").Text(4, R.Pick(prizes))
          .Text(5, TimeText(d, ms)).Run();
      ms += R.Range(30, 300) * 1000LL;
    }
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: gencafe --home DIR [--seed N] [--songs N] [--goods N] [--notices N] [--problems N]\n"
               "               [--sales N] [--calls N] [--days N] [--end yyyy-mm-dd] [--seats N]\n"
               "               [--winners N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (i + 1 >= argc) return Usage();
      const std::string v = argv[++i];
      auto num = [&](int& out) { out = std::stoi(v); if (out < 0) throw std::invalid_argument(a); };
      if (a == "--home") o.Home = v;
      else if (a == "--seed") o.Seed = std::stoull(v);
      else if (a == "--songs") num(o.Songs);
      else if (a == "--goods") num(o.Goods);
      else if (a == "--notices") num(o.Notices);
      else if (a == "--problems") num(o.Problems);
      else if (a == "--sales") num(o.Sales);
      else if (a == "--calls") num(o.Calls);
      else if (a == "--days") num(o.Days);
      else if (a == "--seats") num(o.Seats);
      else if (a == "--winners") num(o.Winners);
      else if (a == "--end") o.End = v;
      else return Usage();
    }
  } catch (const std::exception&) {
    return Usage();
  }
  if (o.Home.empty() || o.Days < 1 || o.Seats < 1) return Usage();

  try {
    const sys_days first = ParseDate(o.End) - days{o.Days - 1};
    const fs::path file = o.Home / "cvDB.db";
    fs::create_directories(o.Home);
    if (!fs::exists(file)) fs::copy_file(fs::path(CV_PROGRAM_DIR) / "cvDB.db", file);
    TDb db(file);
    TRandom r(o.Seed);
    db.Exec("BEGIN");
    for (const char* t : {"T2", "T3", "T4", "T5", "T6", "T7", "T10", "T11", "T13"}) db.Exec(fmt::format("DELETE FROM {}", t));
    if (o.Winners > 0) db.Exec("DELETE FROM T14");
    db.Exec("DELETE FROM sqlite_sequence WHERE name IN ('T5', 'T6', 'T7')");
    FillSongs(db, r, o.Songs);
    const std::vector<TGood> goods = FillGoods(db, r, o.Goods);
    FillNotices(db, r, o.Notices);
    FillProblems(db, o.Problems);
    FillSales(db, r, goods, o, first);
    FillCalls(db, r, o.Calls, o.Seats, o.Days, first);
    FillMeters(db, r, o.Days, first);
    FillConsumables(db, r, o.Days, first);
    if (o.Winners > 0) FillWinners(db, r, o.Winners, o.Seats, o.Days, first);
    db.Exec("COMMIT");
    std::printf("gencafe: %s: %d songs, %d goods, %d notices, %d call problems, %d sales over %d days to %s, "
                "%d service calls, %d winners (seed %llu)\n",
                file.c_str(), o.Songs, o.Goods, o.Notices, o.Problems, o.Sales, o.Days, o.End.c_str(), o.Calls,
                o.Winners, static_cast<unsigned long long>(o.Seed));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gencafe: %s\n", e.what());
    return 1;
  }
  return 0;
}
