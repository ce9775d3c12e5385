// The database layer's one read and one write: rows copied out as text, and every error passed on
// with the engine's own message after the transaction is rolled back, the query reset and the
// lock let go.

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "station/db/database_work.h"
#include "tests/station/db/db_fixture.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class DatabaseWorkTest : public cv::test::TDbFixture {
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
  Rows T6() { return cv::test::QueryRows(DbPath(), "SELECT F1 FROM T6 ORDER BY F0"); }
  static void AddNotice(cv::TSqlQuery& Q, const std::string& Text) {
    ResetQuery(Q);
    Q.SetSQL("Insert into T6(F1) values(?)");
    Q.AddParam(Text);
    Q.ExecSQL();
  }
  TBaseDataModule Dm;
};

TEST_F(DatabaseWorkTest, ReadRecordsCopiesEveryFieldAsText) {
  Exec("INSERT INTO T13(F1, F2, F3, F5) VALUES ('2026-12-14', '1530', '2026-12-14 20:00:00:000', 1);");
  EXPECT_EQ(cv::ReadRecords(Dm, "Select F1, F2, F4, F5 from T13 where F5=?", {"1"}),
            Rows({{"2026-12-14", "1530", "", "1"}}));
  EXPECT_TRUE(cv::ReadRecords(Dm, "Select F1 from T13 where F5=?", {"0"}).empty());
  EXPECT_FALSE(Dm.Query.Active()) << "the shared query keeps no rows once they are copied out";
}

// A write is all or nothing, and its error is the engine's own, passed to the caller.
TEST_F(DatabaseWorkTest, AFailedWriteStoresNothingAndPassesTheEnginesErrorOn) {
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
  EXPECT_TRUE(T6().empty()) << "the row before the refused one is gone too";
  EXPECT_TRUE(LockIsFree());
  EXPECT_FALSE(Dm.Connection.InTransaction());
  EXPECT_TRUE(Dm.Query.SQL().empty()) << "the query is reset for its next user";

  cv::RunTransaction(Dm, [](cv::TSqlQuery& q) { AddNotice(q, "第二条"); });
  EXPECT_EQ(T6(), Rows({{"第二条"}}));
}

// An error of the caller's own work (not the database's) ends the write the same way.
TEST_F(DatabaseWorkTest, AnErrorOfTheWorkItselfRollsBackAndPassesOn) {
  EXPECT_THROW(cv::RunTransaction(Dm,
                                  [](cv::TSqlQuery& q) {
                                    AddNotice(q, "写了一半");
                                    throw std::runtime_error("行数据不完整");
                                  }),
               std::runtime_error);
  EXPECT_TRUE(T6().empty());
  EXPECT_TRUE(LockIsFree());
  EXPECT_FALSE(Dm.Connection.InTransaction());
}

TEST_F(DatabaseWorkTest, AFailedReadPassesOnWithTheLockFreeAndTheQueryReset) {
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
