/*
 * Reads and changes the song rows of T4: ReadSongLibrary lists them sorted by category and then
 * name, InsertSongFiles adds the files whose path T4 lacks, and DeleteSongFiles removes rows by
 * path. Both writers reuse the caller's query and reset it before each statement, so every
 * statement runs inside the transaction that query belongs to.
 */
#include "station/windows/settings/song_library_rows.h"

#include "station/db/database_work.h"

namespace cv {

std::vector<TSongFile> ReadSongLibrary(TBaseDataModule& Db) {
  const TRecords records =
      ReadRecords(Db, "Select F1, F2, F3 from T4 order by F2 collate PINYIN, F1 collate PINYIN");
  std::vector<TSongFile> songs;
  songs.reserve(records.size());
  for (const TRecord& r : records) songs.push_back({r[0], r[1], r[2]});
  return songs;
}

std::vector<TSongFile> InsertSongFiles(TSqlQuery& Query, const std::vector<std::string>& Files) {
  std::vector<TSongFile> inserted;
  for (const std::string& f : Files) {
    TSongFile s = SongFileOf(f);
    ResetQuery(Query);
    // A path already in the library is the same song: it is skipped, the batch goes on.
    Query.SetSQL("Insert into T4(F1, F2, F3) select ?, ?, ? where not exists (select 1 from T4 where F3=?)");
    Query.AddParam(s.Name);
    Query.AddParam(s.Category);
    Query.AddParam(s.FileName);
    Query.AddParam(s.FileName);
    // ExecSQL's row count tells an insert from a skip. With files a, b, a, the second a finds the
    // row inserted earlier in this batch, so it is left out of the result.
    if (Query.ExecSQL() > 0) inserted.push_back(std::move(s));
  }
  return inserted;
}

void DeleteSongFiles(TSqlQuery& Query, const std::vector<std::string>& Files) {
  for (const std::string& f : Files) {
    ResetQuery(Query);
    Query.SetSQL("Delete from T4 where F3=?");
    Query.AddParam(f);
    Query.ExecSQL();
  }
}

}  // namespace cv
