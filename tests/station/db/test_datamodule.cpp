// The list payloads seats receive at login, byte for byte, the module's lock
// around failing statements, and the read and write every user goes through.

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/station/db/db_fixture.h"
#include "protocol/ini_text.h"
#include "station/db/chinese_collation.h"
#include "station/db/data_module.h"
#include "station/db/database_work.h"

namespace {

using cv::test::TDbFixture;

class DataModuleTest : public TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    ASSERT_TRUE(Dm.Open(DbPath().string()));
  }
  // True when another thread can take the module's lock right now.
  bool LockIsFree() {
    return std::async(std::launch::async, [this] {
             if (!Dm.try_lock()) return false;
             Dm.unlock();
             return true;
           }).get();
  }
  TBaseDataModule Dm;
};

const std::string kEmptyList = "\r\n[[Inf]]\r\niNum=0\r\n";

TEST_F(DataModuleTest, NoticesAreTheTenNewestNewestFirst) {
  for (int i = 1; i <= 12; ++i) Exec("insert into T6(F1) values('notice " + std::to_string(i) + "')");
  std::string text;
  Dm.GetNoticesText(text);
  std::string expected = "\r\n[[Inf]]\r\niNum=10\r\n\r\n[Notices]\r\n";
  for (int i = 0; i < 10; ++i) expected += std::to_string(i) + "=notice " + std::to_string(12 - i) + "\r\n";
  EXPECT_EQ(text, expected);  // one field: no quotes around the blank
}

TEST_F(DataModuleTest, NoticesAfterDeletingTheNewestStillCountFromTheHighestId) {
  Exec("insert into T6(F1) values('a'); insert into T6(F1) values('b'); delete from T6 where F1='b';"
       "insert into T6(F1) values('c')");
  std::string text;
  Dm.GetNoticesText(text);
  EXPECT_EQ(text, "\r\n[[Inf]]\r\niNum=2\r\n\r\n[Notices]\r\n0=c\r\n1=a\r\n");
}

TEST_F(DataModuleTest, GoodsLeaveOutOffShelfAndQuoteNames) {
  Exec("insert into T3 values('6901', 'Cola, large', '瓶', '3.5', '饮料类', '', 0);"
       "insert into T3 values('', '红 牛', '罐', '6', '饮料类', '买一送一', 0);"
       "insert into T3 values('', 'Gone', '包', '10', '香烟类', '', 1);"
       "insert into T3 values('', '方便面', '碗', '4', '副食类', '', 0);");
  std::string text;
  Dm.GetGoodsText(text);
  // Ordered by category, then name, in the Chinese order (Chinese first).
  EXPECT_EQ(text,
            "\r\n[[Inf]]\r\niNum=3\r\n\r\n[Goods]\r\n"
            "0=,方便面,碗,4,副食类,\r\n"
            "1=,\"红 牛\",罐,6,饮料类,买一送一\r\n"
            "2=6901,\"Cola, large\",瓶,3.5,饮料类,\r\n");
}

TEST_F(DataModuleTest, EmptyTablesGiveNoSection) {
  std::string text = "stale";
  Dm.GetGoodsText(text);
  EXPECT_EQ(text, kEmptyList);
  Dm.GetNoticesText(text);
  EXPECT_EQ(text, kEmptyList);
  Dm.GetMusicsText(text);
  EXPECT_EQ(text, kEmptyList);
  Dm.GetServicesText(text);
  EXPECT_EQ(text, kEmptyList);
  Exec("delete from T12");
  Dm.GetCltOptsText(text);
  EXPECT_EQ(text, kEmptyList);
}

TEST_F(DataModuleTest, MusicsOrderedByCategoryThenName) {
  Exec("insert into T4 values('b song', 'pop', '/music/pop/b song.mp3');"
       "insert into T4 values('a', 'pop', '/music/pop/a.mp3');"
       "insert into T4 values('z', 'classic', '/music/classic/z.mp3');");
  std::string text;
  Dm.GetMusicsText(text);
  EXPECT_EQ(text,
            "\r\n[[Inf]]\r\niNum=3\r\n\r\n[Musics]\r\n"
            "0=z,classic,/music/classic/z.mp3\r\n"
            "1=a,pop,/music/pop/a.mp3\r\n"
            "2=\"b song\",pop,\"/music/pop/b song.mp3\"\r\n");
}

TEST_F(DataModuleTest, MusicsSortChineseByPinyinThenLatinWithoutCaseFirst) {
  // Inserted in code point order (张 U+5F20 < 波 U+6CE2 < 阿 U+963F), which is
  // not the order a Chinese reader looks for.
  for (const char* name : {"B", "abc", "张", "波", "阿"}) {
    Exec(std::string("insert into T4 values('") + name + "', '流行', '/m/" + name + ".mp3')");
  }
  std::string text;
  Dm.GetMusicsText(text);
  EXPECT_EQ(text,
            "\r\n[[Inf]]\r\niNum=5\r\n\r\n[Musics]\r\n"
            "0=阿,流行,/m/阿.mp3\r\n"
            "1=波,流行,/m/波.mp3\r\n"
            "2=张,流行,/m/张.mp3\r\n"
            "3=abc,流行,/m/abc.mp3\r\n"
            "4=B,流行,/m/B.mp3\r\n");
}

TEST(ChineseOrder, CollatorOrderWithTiesBrokenByBytes) {
  EXPECT_LT(cv::CompareChinese("阿", "波"), 0);
  EXPECT_LT(cv::CompareChinese("波", "张"), 0);
  EXPECT_LT(cv::CompareChinese("a", "B"), 0);
  EXPECT_LT(cv::CompareChinese("张", "abc"), 0);  // the Chinese collator puts Chinese first
  EXPECT_EQ(cv::CompareChinese("张三", "张三"), 0);
  // e + combining acute and the precomposed é are equal to the collator; the
  // bytes decide, the same way every time.
  EXPECT_LT(cv::CompareChinese("e\xCC\x81", "\xC3\xA9"), 0);
  EXPECT_GT(cv::CompareChinese("\xC3\xA9", "e\xCC\x81"), 0);
}

TEST_F(DataModuleTest, ServicesAreTheFirstTenWithoutTheirId) {
  for (int i = 1; i <= 11; ++i) {
    Exec("insert into T7(F1, F2) values(" + std::to_string(i % 3) + ", 'p" + std::to_string(i) + "')");
  }
  std::string text;
  Dm.GetServicesText(text);
  std::string expected = "\r\n[[Inf]]\r\niNum=10\r\n\r\n[Services]\r\n";
  for (int i = 1; i <= 10; ++i) {
    expected += std::to_string(i - 1) + "=" + std::to_string(i % 3) + ",p" + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(text, expected);
}

TEST_F(DataModuleTest, CltOptsCarryEverySettingInIdOrder) {
  std::string text;
  Dm.GetCltOptsText(text);
  TIniFile32 ini;
  ini.SetText(text);
  EXPECT_EQ(ini.ReadInteger("[Inf]", "iNum", -1), 41);
  EXPECT_EQ(ini.ReadString("CltOpts", "0", ""), "\\其它播音\\请网管到.wav");
  EXPECT_EQ(ini.ReadString("CltOpts", "10", ""), "1");   // hour 0 open
  EXPECT_EQ(ini.ReadString("CltOpts", "34", ""), "2");   // songs waiting per seat
  EXPECT_EQ(ini.ReadString("CltOpts", "38", ""), "30");  // call interval
  EXPECT_EQ(ini.ReadString("CltOpts", "40", ""), "15");  // song repeat minutes

  // A missing id shifts every later value up by one row.
  Exec("update T12 set F2='id21' where F0=21; delete from T12 where F0=20");
  Dm.GetCltOptsText(text);
  ini.SetText(text);
  EXPECT_EQ(ini.ReadInteger("[Inf]", "iNum", -1), 40);
  EXPECT_EQ(ini.ReadString("CltOpts", "19", ""), "id21");
}

TEST_F(DataModuleTest, ABuilderErrorPassesOnWithTheLockFree) {
  Exec("drop table T6");
  std::string text = "stale";
  EXPECT_THROW(Dm.GetNoticesText(text), cv::EDatabaseError);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(LockIsFree());
}

TEST_F(DataModuleTest, TheLockIsFreeAfterAFailingStatement) {
  auto failing = [this] {
    std::lock_guard<TBaseDataModule> guard(Dm);
    ResetQuery(Dm.Query);
    Dm.Query.SetSQL("Insert into T3(F1, F2) values(?, ?)");
    Dm.Query.AddParam("");
    Dm.Query.AddNullParam();  // F2 may not be NULL
    Dm.Query.ExecSQL();
  };
  EXPECT_THROW(failing(), cv::EDatabaseError);
  EXPECT_TRUE(LockIsFree());
  // And the one query still works for the next user.
  std::lock_guard<TBaseDataModule> guard(Dm);
  ResetQuery(Dm.Query);
  Dm.Query.SetSQL("select count(*) from T12");
  Dm.Query.Open();
  EXPECT_EQ(Dm.Query.AsString(0), "41");
}

TEST_F(DataModuleTest, ResetQueryDropsTextParametersAndRows) {
  Dm.Query.SetSQL("select ?");
  Dm.Query.AddParam(1);
  Dm.Query.Open();
  ResetQuery(Dm.Query);
  EXPECT_EQ(Dm.Query.SQL(), "");
  EXPECT_EQ(Dm.Query.ParamCount(), 0u);
  EXPECT_FALSE(Dm.Query.Active());
  EXPECT_EQ(Dm.Query.RecordCount(), 0);
}

// ---- the one read and the one write (database_work.h): rows copied out as text, and every
// error passed on with the engine's own message after the transaction is rolled back, the query
// reset and the lock let go.

using Rows = std::vector<std::vector<std::string>>;

Rows T6(const std::filesystem::path& Db) { return cv::test::QueryRows(Db, "SELECT F1 FROM T6 ORDER BY F0"); }

void AddNotice(cv::TSqlQuery& Q, const std::string& Text) {
  ResetQuery(Q);
  Q.SetSQL("Insert into T6(F1) values(?)");
  Q.AddParam(Text);
  Q.ExecSQL();
}

TEST_F(DataModuleTest, ReadRecordsCopiesEveryFieldAsText) {
  Exec("INSERT INTO T13(F1, F2, F3, F5) VALUES ('2026-12-14', '1530', '2026-12-14 20:00:00:000', 1);");
  EXPECT_EQ(cv::ReadRecords(Dm, "Select F1, F2, F4, F5 from T13 where F5=?", {"1"}),
            Rows({{"2026-12-14", "1530", "", "1"}}));
  EXPECT_TRUE(cv::ReadRecords(Dm, "Select F1 from T13 where F5=?", {"0"}).empty());
  EXPECT_FALSE(Dm.Query.Active()) << "the shared query keeps no rows once they are copied out";
}

// A write is all or nothing, and its error is the engine's own, passed to the caller.
TEST_F(DataModuleTest, AFailedWriteStoresNothingAndPassesTheEnginesErrorOn) {
  Exec("CREATE TRIGGER full BEFORE INSERT ON T6 WHEN NEW.F1 = '坏' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
  try {
    cv::RunTransaction(Dm, [](cv::TSqlQuery& q) {
      AddNotice(q, "第一条");
      AddNotice(q, "坏");
    });
    ADD_FAILURE() << "the refused write reports no error";
  } catch (const cv::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "database or disk is full");
  }
  EXPECT_TRUE(T6(DbPath()).empty()) << "the row before the refused one is gone too";
  EXPECT_TRUE(LockIsFree());
  EXPECT_FALSE(Dm.Connection.InTransaction());
  EXPECT_TRUE(Dm.Query.SQL().empty()) << "the query is reset for its next user";

  cv::RunTransaction(Dm, [](cv::TSqlQuery& q) { AddNotice(q, "第二条"); });
  EXPECT_EQ(T6(DbPath()), Rows({{"第二条"}}));
}

// An error of the caller's own work (not the database's) ends the write the same way.
TEST_F(DataModuleTest, AnErrorOfTheWorkItselfRollsBackAndPassesOn) {
  EXPECT_THROW(cv::RunTransaction(Dm,
                                  [](cv::TSqlQuery& q) {
                                    AddNotice(q, "写了一半");
                                    throw std::runtime_error("行数据不完整");
                                  }),
               std::runtime_error);
  EXPECT_TRUE(T6(DbPath()).empty());
  EXPECT_TRUE(LockIsFree());
  EXPECT_FALSE(Dm.Connection.InTransaction());
}

TEST_F(DataModuleTest, AFailedReadPassesOnWithTheLockFreeAndTheQueryReset) {
  Exec("DROP TABLE T6;");
  try {
    cv::ReadRecords(Dm, "Select F1 from T6");
    ADD_FAILURE() << "the read reports no error";
  } catch (const cv::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "no such table: T6");
  }
  EXPECT_TRUE(LockIsFree());
  EXPECT_TRUE(Dm.Query.SQL().empty());
  EXPECT_EQ(cv::ReadRecords(Dm, "Select count(*) from T3"), Rows({{"0"}})) << "the next read works";
}

}  // namespace
