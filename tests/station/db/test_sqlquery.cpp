// The SQLite stand-in: opening, values as text, parameters, transactions and
// durability of a commit across a crash of the process.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/station/db/db_fixture.h"
#include "station/db/data_module.h"

namespace {

namespace fs = std::filesystem;
using cv::test::TDbFixture;

// Every test talks to the database through one TBaseDataModule and its shared Dm.Query, while the
// fixture's Exec seeds rows over a separate connection that is closed again.
class SqlQueryTest : public TDbFixture {
 protected:
  // The base SetUp must run first because it creates cvDB.db, and Open fails on a missing file, as
  // MissingFileFailsAndCreatesNothing shows.
  void SetUp() override {
    TDbFixture::SetUp();
    ASSERT_TRUE(Dm.Open(DbPath().string()));
  }
  // Runs Sql and returns the first field of the first row as text.
  std::string Scalar(const std::string& Sql) {
    // Resetting before SetSQL keeps text, parameters and rows left by an earlier statement out of
    // this one. AsString(0) then reads field 0 of the first row, so a statement that returns no
    // row throws instead of giving a value.
    ResetQuery(Dm.Query);
    Dm.Query.SetSQL(Sql);
    Dm.Query.Open();
    return Dm.Query.AsString(0);
  }
  TBaseDataModule Dm;
};

TEST(DataModuleOpen, MissingFileFailsAndCreatesNothing) {
  cv::test::TTempProgramDir dir;
  const fs::path path = dir.Path() / "cvDB.db";
  TBaseDataModule dm;
  // A failed Open must not create the file. Afterwards the folder is still empty, and the module
  // keeps no connection string and no DBPath.
  EXPECT_FALSE(dm.Open(path.string()));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  EXPECT_FALSE(dm.Connection.Connected());
  EXPECT_EQ(dm.Connection.ConnectionString(), "");
  EXPECT_EQ(dm.DBPath, "");
}

TEST(DataModuleOpen, GarbageOrEmptyFileFails) {
  cv::test::TTempProgramDir dir;
  const fs::path garbage = dir.Path() / "garbage.db";
  // 4096 bytes of 'x' are not a database header. The second file is left at zero length by the
  // temporary ofstream.
  std::ofstream(garbage) << std::string(4096, 'x');
  const fs::path empty = dir.Path() / "empty.db";
  std::ofstream{empty};
  for (const fs::path& p : {garbage, empty}) {
    TBaseDataModule dm;
    EXPECT_FALSE(dm.Open(p.string())) << p;
    EXPECT_FALSE(dm.Connection.Connected());
    EXPECT_EQ(dm.Connection.ConnectionString(), "");
  }
  // The failed Open wrote nothing into the zero-length file.
  EXPECT_EQ(fs::file_size(empty), 0u);  // still not turned into a database
}

TEST_F(SqlQueryTest, OpenKeepsPathAndWritesThrough) {
  EXPECT_EQ(Dm.DBPath, DbPath().string());
  // The module's own connection reports synchronous as 2, so its commits are written through. The
  // fixture's OFF applies only to the connection Exec opens.
  EXPECT_EQ(Scalar("PRAGMA synchronous"), "2");  // FULL
}

TEST_F(SqlQueryTest, ValuesReadAsTheStationShowsThem) {
  // Row one stores F5 as the integer 10 and F6 as the real 3.5; row two gives both as text. The
  // window sum is 3.5 + 18.5 = 22, read back as "22".
  Exec("insert into T1(F1, F4, F5, F6) values('0012', '3.50', 10, 3.5);"
       "insert into T1(F1, F4, F5, F6) values('', '2', '2', '18.5');");
  ResetQuery(Dm.Query);
  Dm.Query.SetSQL("select F1, F4, F5, F6, F11, sum(F6) over () from T1 order by F0");
  Dm.Query.Open();
  ASSERT_EQ(Dm.Query.RecordCount(), 2);
  EXPECT_EQ(Dm.Query.AsString(0), "0012");  // text stays text
  EXPECT_EQ(Dm.Query.AsString(1), "3.50");  // price as typed
  EXPECT_EQ(Dm.Query.AsString(2), "10");
  EXPECT_EQ(Dm.Query.AsString(3), "3.5");
  // F11 is not inserted and stays NULL. AsString shows it as "", so only IsNull tells NULL from
  // empty text.
  EXPECT_EQ(Dm.Query.AsString(4), "");
  EXPECT_TRUE(Dm.Query.IsNull(4));
  EXPECT_EQ(Dm.Query.AsString(5), "22");  // a whole real without ".0"
  Dm.Query.Next();
  EXPECT_EQ(Dm.Query.AsString(2), "2");     // quantity bound as text, stored as a number
  EXPECT_EQ(Dm.Query.AsString(3), "18.5");
  EXPECT_FALSE(Dm.Query.IsNull(0));
  Dm.Query.Next();
  EXPECT_TRUE(Dm.Query.Eof());
  // Past the last row the query is at Eof, and reading a field throws std::out_of_range.
  EXPECT_THROW(Dm.Query.AsString(0), std::out_of_range);
  // 0.1 + 0.2 is not exactly 0.3 as a double, yet the text is "0.3", so reals are rounded when
  // turned into text.
  EXPECT_EQ(Scalar("select 0.1 + 0.2"), "0.3");
}

TEST_F(SqlQueryTest, AsIntegerReadsNumbersAndRefusesOtherText) {
  ResetQuery(Dm.Query);
  // Blanks around digits are accepted, so ' 12 ' reads as 12. Non-numeric text, NULL and the real
  // 2.5 each throw rather than giving 0 or a truncated value.
  Dm.Query.SetSQL("select 37, ' 12 ', 'x', null, 2.5");
  Dm.Query.Open();
  EXPECT_EQ(Dm.Query.AsInteger(0), 37);
  EXPECT_EQ(Dm.Query.AsInteger(1), 12);
  EXPECT_THROW(Dm.Query.AsInteger(2), cv::EDatabaseError);
  EXPECT_THROW(Dm.Query.AsInteger(3), cv::EDatabaseError);
  EXPECT_THROW(Dm.Query.AsInteger(4), cv::EDatabaseError);
}

TEST_F(SqlQueryTest, ParametersAreBoundByPositionNeverPasted) {
  // The value holds a quote, a second statement and a comment marker. Bound as a parameter, it is
  // stored unchanged in T6, and T12 keeps its 41 rows.
  const std::string hostile = "x'); delete from T12; --";
  ResetQuery(Dm.Query);
  Dm.Query.SetSQL("Insert into T6(F1) values(?)");
  Dm.Query.AddParam(hostile);
  EXPECT_EQ(Dm.Query.ExecSQL(), 1);
  EXPECT_EQ(Scalar("select count(*) from T12"), "41");
  EXPECT_EQ(Scalar("select F1 from T6"), hostile);

  ResetQuery(Dm.Query);
  // Parameters fill the ? marks in AddParam order. "a" and "b" join to "ab", 7 and 1.25 come back
  // as text, and the NULL parameter makes "? is null" read as "1".
  Dm.Query.SetSQL("select ? || ?, ?, ?, ? is null");
  Dm.Query.AddParam("a");
  Dm.Query.AddParam("b");
  Dm.Query.AddParam(7);
  Dm.Query.AddParam(1.25);
  Dm.Query.AddNullParam();
  Dm.Query.Open();
  EXPECT_EQ(Dm.Query.AsString(0), "ab");
  EXPECT_EQ(Dm.Query.AsString(1), "7");
  EXPECT_EQ(Dm.Query.AsString(2), "1.25");
  EXPECT_EQ(Dm.Query.AsString(3), "1");
}

TEST_F(SqlQueryTest, StatementErrorsThrowAndLeaveTheQueryUsable) {
  ResetQuery(Dm.Query);
  Dm.Query.SetSQL("select ?, ?");
  Dm.Query.AddParam(1);
  // Two ? marks with only one parameter added make Open throw.
  EXPECT_THROW(Dm.Query.Open(), cv::EDatabaseError);  // a parameter short
  ResetQuery(Dm.Query);
  Dm.Query.SetSQL("delete from T6; delete from T12");
  // Text holding two statements is refused. The later T12 count of 41 shows the second delete
  // never ran.
  EXPECT_THROW(Dm.Query.ExecSQL(), cv::EDatabaseError);  // one statement at a time
  ResetQuery(Dm.Query);
  Dm.Query.SetSQL("select * from T99");
  try {
    Dm.Query.Open();
    FAIL() << "no error";
  } catch (const cv::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("T99"), std::string::npos) << e.what();
  }
  // A failed Open leaves the query inactive, and after a reset it runs the next statement.
  EXPECT_FALSE(Dm.Query.Active());
  EXPECT_EQ(Scalar("select count(*) from T12"), "41");
}

TEST_F(SqlQueryTest, RollbackUndoesAndCommitKeeps) {
  auto insertCall = [&](const char* time) {
    ResetQuery(Dm.Query);
    Dm.Query.SetSQL("Insert into T5(F1, F2, F3, F4) values(?, ?, ?, ?)");
    Dm.Query.AddParam(time);
    Dm.Query.AddParam("A018");
    Dm.Query.AddParam(1);
    Dm.Query.AddParam("no sound");
    Dm.Query.ExecSQL();
  };
  // Transactions belong to the shared Connection. The query's statements join whatever transaction
  // is open there.
  Dm.Connection.BeginTrans();
  EXPECT_TRUE(Dm.Connection.InTransaction());
  insertCall("2008-05-01 09:30:15:042");
  Dm.Connection.RollbackTrans();
  EXPECT_FALSE(Dm.Connection.InTransaction());
  EXPECT_EQ(Scalar("select count(*) from T5"), "0");

  Dm.Connection.BeginTrans();
  insertCall("2008-05-01 09:30:16:000");
  Dm.Connection.CommitTrans();
  // F3 was bound as 1 and F5 was not given, so the schema default 0 gives "0/1".
  EXPECT_EQ(Scalar("select F5 || '/' || F3 from T5"), "0/1");  // F5 defaults to open
  // Ending a transaction that is not open is harmless for a rollback.
  EXPECT_NO_THROW(Dm.Connection.RollbackTrans());
  // Unlike RollbackTrans, a commit with no open transaction throws.
  EXPECT_THROW(Dm.Connection.CommitTrans(), cv::EDatabaseError);
}

// A child process stores a call and dies without closing anything; the
// database must hold exactly what was committed.
TEST_F(SqlQueryTest, CommittedCallSurvivesACrashUncommittedDoesNot) {
  // The parent's connection is closed before forking, so no open handle exists when the child
  // starts. The module opened at the end sees only what reached the file.
  Dm.Connection.Close();
  for (bool commit : {true, false}) {
    // The loop runs twice: the first child commits "committed", and the second leaves "pending" in
    // an open transaction.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TBaseDataModule* dm = new TBaseDataModule();  // never freed: the process dies
      if (!dm->Open(DbPath().string())) _exit(3);
      dm->Connection.BeginTrans();
      ResetQuery(dm->Query);
      dm->Query.SetSQL("Insert into T5(F1, F2, F3, F4) values(?, 'A018', 0, '')");
      dm->Query.AddParam(commit ? "committed" : "pending");
      dm->Query.ExecSQL();
      if (commit) dm->Connection.CommitTrans();
      // _exit skips destructors and atexit handlers, so nothing is closed. Exit code 3 marks a
      // failed Open, which the parent's WEXITSTATUS check turns into a failure.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }
  TBaseDataModule dm;
  ASSERT_TRUE(dm.Open(DbPath().string()));
  ResetQuery(dm.Query);
  dm.Query.SetSQL("select group_concat(F1) from T5");
  dm.Query.Open();
  // Only the committed row is present after reopening; the uncommitted insert left nothing behind.
  EXPECT_EQ(dm.Query.AsString(0), "committed");
}

}  // namespace
