// The song library's rows in T4: a batch stored in one transaction (all or nothing), duplicates
// by path skipped, deletes by path, and the list in the Chinese order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/db/data_module.h"
#include "station/db/database_work.h"
#include "station/windows/settings/song_library_rows.h"
#include "tests/station/db/db_fixture.h"

namespace {

// Each test starts with one row in T4, 稻香 under 流行. It is written with Exec before Db opens, so
// every batch below meets one path that is already stored.
class SongLibraryRowsTest : public cv::test::TDbFixture {
 protected:
  void SetUp() override {
    TDbFixture::SetUp();
    Exec("INSERT INTO T4(F1, F2, F3) VALUES('稻香', '流行', '/歌曲/流行/稻香.mp3')");
    ASSERT_TRUE(Db.Open(DbPath().string()));
  }
  // A batch in one transaction, as the window's write runs it.
  std::vector<cv::TSongFile> Add(const std::vector<std::string>& Files) {
    std::vector<cv::TSongFile> added;
    // If the write throws, the exception leaves Add before the return, so `added` is never handed
    // back. ARefusedRowStoresNoneOfTheBatch relies on this when it catches the error.
    cv::RunTransaction(Db, [&](cv::TSqlQuery& q) { added = cv::InsertSongFiles(q, Files); });
    return added;
  }
  void Delete(const std::vector<std::string>& Files) {
    cv::RunTransaction(Db, [&](cv::TSqlQuery& q) { cv::DeleteSongFiles(q, Files); });
  }
  std::vector<std::vector<std::string>> T4() {
    // Reads by the database file's path instead of through Db, in rowid order, so the rows come
    // back in the order they were inserted.
    return cv::test::QueryRows(DbPath(), "SELECT F1, F2, F3 FROM T4 ORDER BY rowid");
  }

  TBaseDataModule Db;
};

TEST_F(SongLibraryRowsTest, ABatchAddsEveryNewPathOnceInOrder) {
  std::vector<cv::TSongFile> added = Add(
      {"/歌曲/流行/青花瓷.mp3", "/歌曲/流行/稻香.mp3", "/歌曲/英文/.DS_Store", "/歌曲/流行/青花瓷.mp3", "/在根目录.mp3"});
  // Of the five paths, 稻香 is already stored and the second 青花瓷 repeats the first, so three come
  // back. The name drops the extension, but .DS_Store keeps its whole text. The category is the
  // parent folder, and it is empty for a file at the root.
  EXPECT_EQ(added, std::vector<cv::TSongFile>({{"青花瓷", "流行", "/歌曲/流行/青花瓷.mp3"},
                                               {".DS_Store", "英文", "/歌曲/英文/.DS_Store"},
                                               {"在根目录", "", "/在根目录.mp3"}}));
  // The new rows follow the seed in the batch's order, with the skipped paths left out.
  EXPECT_EQ(T4(), (std::vector<std::vector<std::string>>{{"稻香", "流行", "/歌曲/流行/稻香.mp3"},
                                                         {"青花瓷", "流行", "/歌曲/流行/青花瓷.mp3"},
                                                         {".DS_Store", "英文", "/歌曲/英文/.DS_Store"},
                                                         {"在根目录", "", "/在根目录.mp3"}}));
  // The same batch again adds nothing and says nothing.
  EXPECT_TRUE(Add({"/歌曲/流行/青花瓷.mp3", "/在根目录.mp3"}).empty());
  EXPECT_EQ(T4().size(), 4u);
}

TEST_F(SongLibraryRowsTest, ARefusedRowStoresNoneOfTheBatch) {
  // The trigger refuses only the third path, 坏, so a and b have already been inserted in the same
  // transaction when it fires.
  Exec("CREATE TRIGGER full BEFORE INSERT ON T4 WHEN NEW.F1 = '坏' BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
  try {
    Add({"/歌曲/a.mp3", "/歌曲/b.mp3", "/歌曲/坏.mp3", "/歌曲/c.mp3"});
    ADD_FAILURE() << "the refused batch reports no error";
  } catch (const cv::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("database or disk is full"), std::string::npos) << e.what();
  }
  // Only the seed remains: a and b were rolled back together with the refused row.
  EXPECT_EQ(T4().size(), 1u) << "the rows before the refused one are gone too";
  // The connection is usable afterwards.
  EXPECT_EQ(Add({"/歌曲/a.mp3"}).size(), 1u);
  // The seed plus a, so the failed transaction left the connection able to start a new one.
  EXPECT_EQ(T4().size(), 2u);
}

TEST_F(SongLibraryRowsTest, DeletesByPathAllOrNothing) {
  ASSERT_EQ(Add({"/歌曲/a.mp3", "/歌曲/b.mp3", "/歌曲/c.mp3"}).size(), 3u);
  // Removes a and the seed. The path that is not in the library removes nothing and raises no
  // error.
  Delete({"/歌曲/a.mp3", "/歌曲/流行/稻香.mp3", "/歌曲/不在库里.mp3"});
  EXPECT_EQ(T4(), (std::vector<std::vector<std::string>>{{"b", "歌曲", "/歌曲/b.mp3"}, {"c", "歌曲", "/歌曲/c.mp3"}}));
  Exec("CREATE TRIGGER keep BEFORE DELETE ON T4 WHEN OLD.F1 = 'c' BEGIN SELECT RAISE(ABORT, 'locked'); END");
  // b is deleted before c is refused, and the rollback restores b, so both rows stay.
  EXPECT_THROW(Delete({"/歌曲/b.mp3", "/歌曲/c.mp3"}), cv::EDatabaseError);
  EXPECT_EQ(T4().size(), 2u);
}

TEST_F(SongLibraryRowsTest, TheListIsByCategoryThenNameInTheChineseOrder) {
  ASSERT_EQ(Add({"/歌曲/流行/爱情转移.mp3", "/歌曲/英文/Yesterday.mp3",
                                  "/歌曲/经典/月亮代表我的心.mp3", "/歌曲/流行/Beautiful.mp3"})
                .size(),
            4u);
  std::vector<std::string> order;
  // Category and name are joined so that one list checks both sort keys.
  for (const cv::TSongFile& s : cv::ReadSongLibrary(Db)) order.push_back(s.Category + "/" + s.Name);
  // 经典 (jing) < 流行 (liu) < 英文 (ying); in 流行, 爱 (ai) < 稻 (dao), Latin after Chinese.
  EXPECT_EQ(order, std::vector<std::string>({"经典/月亮代表我的心", "流行/爱情转移", "流行/稻香", "流行/Beautiful",
                                             "英文/Yesterday"}));
}

}  // namespace
