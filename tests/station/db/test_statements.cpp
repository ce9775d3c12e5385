// Every statement the station runs, in its SQLite form, against a database
// made from the schema: proves the schema has every field the statements use
// and that the statements mean what the windows expect. The cases run in
// order and build on each other's rows.

#include <variant>
#include <vector>

#include "tests/station/db/db_fixture.h"
#include "station/db/data_module.h"

namespace {

using cv::TSqlValue;

// One statement with its parameters and expected outcome. kCases runs as one ordered sequence, so
// a case's count and first row depend on rows earlier cases inserted, updated or deleted. For
// example, the pending-call select finds 2 calls, and finds 1 after the T5 update marks the
// 09:30:15 call done.
struct TCase {
  // Only the first character decides the kind of case: 'S' or 's' runs Open, and anything else
  // runs ExecSQL.
  const char* Sql;
  std::vector<TSqlValue> Params;
  int Expected;          // records of a select, rows changed otherwise
  // Left null by its empty initializer, First asks for the count check alone. A given First is
  // also skipped when the result has no rows.
  const char* First{};   // when given: the first row's fields joined with '|'
};

// Binds text: T("2") binds the text '2', not the number 2.
TSqlValue T(const char* s) { return std::string(s); }
// Binds an int64_t. The settings cases bind I(0) into T12.F2, and the later select of ids 11 and
// 36 reads it back as "0".
TSqlValue I(int64_t n) { return n; }

// Windows pass their parameters as text; the service passes the call type as
// an integer and the settings window its flags and ids as integers.
const std::vector<TCase> kCases = {
    // Purchases and service calls from seats, in their transaction.
    {"Insert into T1(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     {T("6901"), T("Cola"), T("瓶"), T("3.5"), T("2"), T("7"), T("饮料类"), T("A018"), T(""),
      T("2008-05-01 09:30:15:042"), T("")}, 1},
    {"Insert into T1(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     {T(""), T("方便面"), T("碗"), T("4"), T("1"), T("4"), T("副食类"), T("A019"), T("买一送一"),
      T("2008-05-01 09:31:00:000"), T("应付4 实付5 找零1")}, 1},
    {"Insert into T5(F1, F2, F3, F4) values(?, ?, ?, ?)",
     {T("2008-05-01 09:30:15:042"), T("A018"), I(1), T("没声音")}, 1},
    {"Insert into T5(F1, F2, F3, F4) values(?, ?, ?, ?)",
     {T("2008-05-02 10:00:00:000"), T("A019"), I(2), T("死机")}, 1},

    // Main window: lists at start, paying a line, handling a call.
    {"Select F2, substr(F1, -12, 5), F3, F4, '已处理', F0, F1 from T5 where F5=0", {}, 2,
     "A018|09:30|1|没声音|已处理|1|2008-05-01 09:30:15:042"},
    {"Select F8, F2, F5, F6, substr(F10, -12, 5), F11, '已付款', '撤消', F0, F1, F3, F4, F7, F9, F10 from T1", {}, 2,
     "A018|Cola|2|7|09:30||已付款|撤消|1|6901|瓶|3.5|饮料类||2008-05-01 09:30:15:042"},
    {"Insert into T2(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     {T("6901"), T("Cola"), T("瓶"), T("3.5"), T("2"), T("7"), T("饮料类"), T("A018"), T(""),
      T("2008-05-01 09:30:15:042"), T("2008-05-01 09:40:00:000"), T("")}, 1},
    {"Insert into T2(F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     {T(""), T("方便面"), T("碗"), T("4"), T("1"), T("4.5"), T("副食类"), T("A019"), T("买一送一"),
      T("2008-05-01 09:31:00:000"), T("2008-05-03 11:00:00:000"), T("应付4 实付5 找零1")}, 1},
    {"Delete from T1 where F2=? and F10=? and F8=?", {T("Cola"), T("2008-05-01 09:30:15:042"), T("A018")}, 1},
    {"Update T5 set F5=1, F6=? where F1=? and F2=?",
     {T("2008-05-01 09:35:00:000"), T("2008-05-01 09:30:15:042"), T("A018")}, 1},
    {"Select F2, substr(F1, -12, 5), F3, F4, '已处理', F0, F1 from T5 where F5=0", {}, 1},

    // Instant announcements.
    {"Insert into T9(F1, F2) values(?, ?)", {T("开门"), T("\\其它播音\\开门.wav")}, 1},
    {"Insert into T9(F1, F2) values(?, ?)", {T("sub\\关门"), T("\\其它播音\\sub\\关门.wav")}, 1},
    {"Select '点击广播', F1, F2 from T9 order by F0", {}, 2, "点击广播|开门|\\其它播音\\开门.wav"},
    {"Delete from T9 where F1=?", {T("开门")}, 1},

    // Song library editor.
    {"Insert into T4(F1, F2, F3) values(?, ?, ?)", {T("b song"), T("pop"), T("/music/pop/b song.mp3")}, 1},
    {"Insert into T4(F1, F2, F3) values(?, ?, ?)", {T("a"), T("pop"), T("/music/pop/a.mp3")}, 1},
    {"Select F3 from T4 where F3=?", {T("/music/pop/a.mp3")}, 1},
    {"Select F1, F2, F3, '删除' from T4 order by F2, F1", {}, 2, "a|pop|/music/pop/a.mp3|删除"},
    {"Delete from T4 where F3=?", {T("/music/pop/a.mp3")}, 1},

    // Timed announcements and the schedule loader.
    {"Insert into T8(F1, F2, F3) values(?, ?, ?)", {T("08:30"), T("开门"), T("\\定时播音\\开门.mp3")}, 1},
    {"Insert into T8(F1, F2, F3) values(?, ?, ?)", {T("07:00"), T("早安"), T("\\定时播音\\早安.wav")}, 1},
    {"Select F1, F2, F3, F4 from T8", {}, 2, "08:30|开门|\\定时播音\\开门.mp3|0"},
    {"Select F1, F2, '播放', '删除', F3 from T8 order by F1", {}, 2, "07:00|早安|播放|删除|\\定时播音\\早安.wav"},
    {"Delete from T8 where F1=?", {T("08:30")}, 1},

    // Settings window and the station's loader.
    {"Select F0, F2 from T12 where F1=0", {}, 41},
    {"Update T12 set F2=? where F0=?", {T("\\其它播音\\sub\\a.wav"), I(1)}, 1},
    {"Update T12 set F2=? where F0=?", {I(0), I(11)}, 1},
    {"Update T12 set F2=? where F0=35", {T("3")}, 1},
    {"Update T12 set F2=? where F0=36", {I(1)}, 1},
    {"Update T12 set F2=? where F0=37", {I(1)}, 1},
    {"Update T12 set F2=? where F0=38", {I(0)}, 1},
    {"Update T12 set F2=? where F0=39", {T("")}, 1},
    {"Update T12 set F2=? where F0=40", {I(0)}, 1},
    {"Update T12 set F2=? where F0=41", {T("15")}, 1},
    {"Select F0, F2 from T12 where F1=0 order by F0", {}, 41, "1|\\其它播音\\sub\\a.wav"},
    {"Select F2 from T12 where F0 in (11, 36) order by F0", {}, 2, "0"},  // integers stored as text

    // Lucky draw.
    {"Insert into T14(F1, F2, F3, F4, F5) values(?, ?, ?, ?, ?)",
     {T("一等奖"), T("A018"), T("在线机器"), T("MP3"), T("2008-05-01 20:00:00:000")}, 1},
    {"Insert into T14(F1, F2, F3, F4, F5) values(?, ?, ?, ?, ?)",
     {T("二等奖"), T("123456"), T("会员卡号"), T("T恤"), T("2008-05-02 20:00:00:000")}, 1},
    {"Insert into T14(F1, F2, F3, F4, F5) values(?, ?, ?, ?, ?)",
     {T("二等奖"), T("123456"), T("会员卡号"), T("T恤"), T("2008-05-03 20:00:00:000")}, 1},

    // Goods catalogue editor. Names compare without letter case.
    {"Insert into T3(F1, F2, F3, F4, F5, F6, F7) values(?, ?, ?, ?, ?, ?, 0)",
     {T("6901"), T("Cola"), T("瓶"), T("3.5"), T("饮料类"), T("")}, 1},
    {"Insert into T3(F1, F2, F3, F4, F5, F6, F7) values(?, ?, ?, ?, ?, ?, 0)",
     {T(""), T("方便面"), T("碗"), T("4"), T("副食类"), T("买一送一")}, 1},
    {"Insert into T3(F1, F2, F3, F4, F5, F6, F7) values(?, ?, ?, ?, ?, ?, 0)",
     {T(""), T("矿泉水"), T("瓶"), T("1.5"), T("饮料类"), T("")}, 1},
    {"Select F1 from T3 where F1=?", {T("6901")}, 1},
    {"Select F2 from T3 where F2=?", {T("COLA")}, 1},
    {"Select F1 from T3 where F1=? and F2<>?", {T("6901"), T("Cola")}, 0},
    {"Select F2 from T3 where F2=? and F2<>?", {T("方便面"), T("Cola")}, 1},
    {"Update T3 set F1=?, F2=?, F3=?, F4=?, F5=?, F6=? where F2=?",
     {T("6902"), T("Cola"), T("罐"), T("3"), T("饮料类"), T(""), T("Cola")}, 1},
    {"Update T3 Set F7=1 where F2=?", {T("矿泉水")}, 1},
    {"Select F1, F2, F3, F4, F5, F6, F7 from T3 where F5='饮料类' and F7=False order by F5, F2", {}, 1,
     "6902|Cola|罐|3|饮料类||0"},
    {"Select F1, F2, F3, F4, F5, F6, F7 from T3 where F7=False order by F5, F2", {}, 2},
    {"Select F1, F2, F3, F4, F5, F6, F7 from T3 order by F5, F2", {}, 3, "|方便面|碗|4|副食类|买一送一|0"},
    {"Select F1, F2, F3, F4, F5, F6 from T3 where F7=0 order by F5, F2", {}, 2},
    {"Update T3 Set F7=0 where F2=?", {T("矿泉水")}, 1},
    {"Delete from T3 where F2=?", {T("方便面")}, 1},

    // Notice and call-problem editors.
    {"Insert into T6(F1) values(?)", {T("欢迎光临")}, 1},
    {"Insert into T6(F1) values(?)", {T("今晚通宵八折")}, 1},
    {"Select F0, F1 from T6 order by F0 desc limit 10", {}, 2, "2|今晚通宵八折"},
    {"Delete from T6 where F0=?", {T("1")}, 1},
    {"Insert into T7(F1, F2) values(?, ?)", {I(0), T("上不了网")}, 1},
    {"Insert into T7(F1, F2) values(?, ?)", {I(2), T("死机")}, 1},
    {"Select F1, F2, F0 from T7 order by F0 limit 10", {}, 2, "0|上不了网|1"},
    {"Delete from T7 where F0=?", {T("2")}, 1},

    // Consumables catalogue and taking.
    {"Insert into T10(F1, F2, F3, F4, F5) values(?, ?, ?, ?, ?)", {T(""), T("纸巾"), T("包"), T("10"), T("7")}, 1},
    {"Insert into T10(F1, F2, F3, F4, F5) values(?, ?, ?, ?, ?)", {T("123"), T("Mop"), T("把"), T("2"), T("30")}, 1},
    {"Select F1, F2, F3, F5, F4 from T10 order by F2", {}, 2, "123|Mop|把|30|2"},
    {"Select F1 from T10 where F1=?", {T("123")}, 1},
    {"Select F2 from T10 where F2=?", {T("mop")}, 1},
    {"Select F1 from T10 where F1=? and F2<>?", {T("123"), T("Mop")}, 0},
    {"Select F2 from T10 where F2=? and F2<>?", {T("纸巾"), T("Mop")}, 1},
    {"Update T10 set F1=?, F2=?, F3=?, F4=?, F5=? where F2=?",
     {T("124"), T("Mop"), T("把"), T("3"), T("30"), T("Mop")}, 1},
    {"Select F1, F2, F3, F4, F5 from T10 order by F2", {}, 2, "124|Mop|把|3|30"},
    {"Insert into T11(F1, F2, F3, F4, F5, F6, F7, F9, F10) values(?, ?, ?, ?, ?, ?, ?, ?, ?)",
     {T(""), T("纸巾"), T("包"), I(3), T("2008-05-01"), T("张三"), T("2008-05-01 12:00:00:000"), I(10), I(7)}, 1},
    {"Insert into T11(F1, F2, F3, F4, F5, F6, F7, F9, F10) values(?, ?, ?, ?, ?, ?, ?, ?, ?)",
     {T(""), T("纸巾"), T("包"), I(2), T("2008-05-02"), T(""), T("2008-05-02 12:00:00:000"), I(10), I(7)}, 1},
    {"Insert into T11(F1, F2, F3, F4, F5, F6, F7, F9, F10) values(?, ?, ?, ?, ?, ?, ?, ?, ?)",
     {T("124"), T("Mop"), T("把"), I(1), T("2008-05-02"), T(""), T("2008-05-02 12:00:00:000"), I(3), I(30)}, 1},
    {"Delete from T10 where F2=?", {T("纸巾")}, 1},

    // Meter readings.
    {"Insert into T13(F1, F2, F3, F5) values(?, ?, ?, 1)", {T("2008-05-01"), T("1200"), T("2008-05-01 22:00:00:000")}, 1},
    {"Insert into T13(F1, F2, F3, F5) values(?, ?, ?, 1)", {T("2008-05-02"), T("1210"), T("2008-05-02 22:00:00:000")}, 1},
    {"Insert into T13(F1, F2, F3, F5) values(?, ?, ?, 0)", {T("2008-05-01"), T("00531"), T("2008-05-01 22:00:00:000")}, 1},
    {"Select F1, F2 from T13 where F5=1 and F1>=? and F1<=? order by F1 limit 7", {T("2008-04-26"), T("2008-05-02")}, 2,
     "2008-05-01|1200"},
    {"Select F1, F2 from T13 where F5=0 and F1>=? and F1<=? order by F1 limit 7", {T("2008-04-26"), T("2008-05-02")}, 1,
     "2008-05-01|00531"},

    // Reports over periods: sales, rankings, calls, meters, consumables, draws.
    {"Select F11, F8, F2, F3, F4, F5, F6, F12 from T2 where F11 >= ? and F11 < ? order by F11",
     {T("2008-05-01"), T("2008-05-08")}, 2, "2008-05-01 09:40:00:000|A018|Cola|瓶|3.5|2|7|"},
    {"Select F11, F8, F2, F3, F4, F5, F6, F12 from T2 where F11 >= ? and F11 < ? order by F11",
     {T("2008-05-02"), T("2008-05-03")}, 0},
    {"Select F2, F3, F4, sum(F5) as A, sum(F6) as B from T2 where F11 >= ? and F11 < ? group by F2, F3, F4",
     {T("2008-05-01"), T("2008-05-08")}, 2, "Cola|瓶|3.5|2|7"},
    {"Select F9, sum(F6) as A from T2 where F11 >= ? and F11 < ? group by F9 order by sum(F6)",
     {T("2008-05-01"), T("2008-05-08")}, 2, "买一送一|4.5"},
    {"Select F7, sum(F6) as A from T2 where F11 >= ? and F11 < ? group by F7 order by sum(F6)",
     {T("2008-05-01"), T("2008-05-08")}, 2, "副食类|4.5"},
    {"Select F4, count(F4) as A from T5 where F1 >= ? and F1 < ? group by F4 order by count(F4)",
     {T("2008-05-01"), T("2008-05-08")}, 2},
    {"Select F3, count(F3) as A from T5 where F1 >= ? and F1 < ? group by F3 order by count(F3)",
     {T("2008-05-02"), T("2008-05-08")}, 1, "2|1"},
    {"Select F1, F2 from T13 where F1 >= ? and F1 < ? and F5=0 order by F1", {T("2008-05-01"), T("2008-05-08")}, 1},
    {"Select F1, F2 from T13 where F1 >= ? and F1 < ? and F5=1 order by F1", {T("2008-05-01"), T("2008-05-08")}, 2,
     "2008-05-01|1200"},
    {"Select F2, F3, F10, F9, sum(F4) from T11 where F5 >= ? and F5 < ? and F10<=7 group by F2, F3, F10, F9 order by F2",
     {T("2008-05-01"), T("2008-05-08")}, 1, "纸巾|包|7|10|5"},
    {"Select F2, F3, F10, F9, sum(F4) from T11 where F5 >= ? and F5 < ? and F10<=30 group by F2, F3, F10, F9 order by F2",
     {T("2008-05-01"), T("2008-05-08")}, 2, "Mop|把|30|3|1"},
    {"Select substr(F5, 1, 10), F1, F3, F2, F4, F5 from T14 where F5 >= ? and F5 < ? order by substr(F5, 1, 10), F1, F2",
     {T("2008-05-01"), T("2008-05-08")}, 3, "2008-05-01|一等奖|在线机器|A018|MP3|2008-05-01 20:00:00:000"},
    {"select F4, count(*) from T14 where F5 >= ? and F5 < ? group by F4 order by count(*) desc",
     {T("2008-05-01"), T("2008-05-08")}, 2, "T恤|2"},
    {"Select F2, Count(*) from T14 where F5 >= ? and F5 < ? and F3='会员卡号' group by F2 order by count(*) desc",
     {T("2008-05-01"), T("2008-05-08")}, 1, "123456|2"},

    // The seats' lists at start.
    {"Select F1 from T6 order by F0 desc limit 10", {}, 1},
    {"Select F1, F2, F3 from T4 order by F2, F1", {}, 1},
    {"Select F1, F2, F3, F4, F5, F6 from T3 where F7=0 order by F5, F2", {}, 2},
    {"Select F1, F2, F0 from T7 order by F0 limit 10", {}, 1},
    {"Select F2 from T12 where F1=0 order by F0", {}, 41},
};

// Only the fresh database and Exec from TDbFixture are needed; each test opens its own module.
class StatementTest : public cv::test::TDbFixture {};

// All cases run inside this one test in list order, because they build on each other's rows.
TEST_F(StatementTest, EveryStatementRunsOnTheSchema) {
  // One module and one connection serve every case, so each case sees the rows the previous ones
  // left.
  TBaseDataModule dm;
  ASSERT_TRUE(dm.Open(DbPath().string()));
  // The report bounds compare text. '2008-05-03 11:00:00:000' is not below '2008-05-03', so the
  // sales report for 05-02 to 05-03 finds 0 rows. The weekly one from 05-01 to 05-08 finds both
  // paid lines.
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Sql);
    // The lock is taken around the shared query, as the station's users do. It is released at the
    // end of each iteration, including by continue.
    std::lock_guard<TBaseDataModule> guard(dm);
    ResetQuery(dm.Query);
    dm.Query.SetSQL(c.Sql);
    // SetParam at index ParamCount() appends, so the first value in Params binds to the first ?.
    for (const TSqlValue& p : c.Params) dm.Query.SetParam(dm.Query.ParamCount(), p);
    const bool select = (c.Sql[0] == 'S' || c.Sql[0] == 's');
    if (!select) {
      int changed = -1;
      // ASSERT stops the whole test at the first failing statement, since later cases rely on its
      // rows. SCOPED_TRACE names the statement in the failure.
      ASSERT_NO_THROW(changed = dm.Query.ExecSQL());
      // For writes, Expected counts changed rows. For example, the T6 delete binds T("1") and
      // still removes the row whose id is the integer 1.
      EXPECT_EQ(changed, c.Expected);
      continue;
    }
    // Grouped reports are checked through their first row. In the promotion report, Cola's line
    // sums to 7 and the 买一送一 line to 4.5. The ascending sum order therefore gives "买一送一|4.5"
    // first.
    ASSERT_NO_THROW(dm.Query.Open());
    // RecordCount is the full result size. For example, consumables taken with F10<=7 give one
    // group, 纸巾 with 3 + 2 = 5; widening the limit to 30 adds Mop, which sorts first as
    // "Mop|把|30|3|1".
    EXPECT_EQ(dm.Query.RecordCount(), c.Expected);
    // With no rows the query is at Eof, so there is no first row to compare.
    if (c.First && !dm.Query.Eof()) {
      std::string row;
      // Fields are joined with '|' and no trailing bar, so an empty field shows as two bars side
      // by side. substr(F1, -12, 5) on '2008-05-01 09:30:15:042' takes the last 12 characters,
      // '09:30:15:042', and keeps five: '09:30'.
      for (int f = 0; f < dm.Query.FieldCount(); ++f) row += (f ? "|" : "") + dm.Query.AsString(f);
      EXPECT_EQ(row, c.First);
    }
  }
}

// The schema's keys back up the editors' own duplicate checks.
TEST_F(StatementTest, CatalogueKeysAreUnique) {
  // Two goods may both have an empty barcode.
  Exec("insert into T3(F1, F2) values('', 'Cola'); insert into T3(F1, F2) values('', 'Tea')");  // empty barcodes
  // Goods names are unique without letter case, so 'cola' collides with 'Cola'.
  EXPECT_THROW(Exec("insert into T3(F1, F2) values('', 'cola')"), std::runtime_error);
  Exec("update T3 set F1='6901' where F2='Cola'");
  // A non-empty barcode may belong to only one product, so giving Tea Cola's '6901' fails.
  EXPECT_THROW(Exec("update T3 set F1='6901' where F2='Tea'"), std::runtime_error);
  Exec("insert into T4(F3) values('/m/a.mp3')");
  Exec("insert into T4(F3) values('/m/A.mp3')");  // file names differ by case on this platform
  // Song paths compare with letter case, so only the exact same path is refused.
  EXPECT_THROW(Exec("insert into T4(F3) values('/m/a.mp3')"), std::runtime_error);
  Exec("insert into T10(F1, F2) values('', 'Mop')");
  // Consumable names follow the goods rule: 'MOP' collides with 'Mop'.
  EXPECT_THROW(Exec("insert into T10(F1, F2) values('', 'MOP')"), std::runtime_error);
}

}  // namespace
