#include "station/windows/settings/song_library_rows.h"

#include "station/db/database_work.h"

namespace cv {

std::vector<TSongFile> ReadSongLibrary(TBaseDataModule& Db) {
  std::vector<TSongFile> songs;
  RunLocked(Db, [&](TSqlQuery& q) {
    ResetQuery(q);
    q.SetSQL("Select F1, F2, F3 from T4 order by F2 collate PINYIN, F1 collate PINYIN");
    q.Open();
    songs.reserve(size_t(q.RecordCount()));
    for (q.First(); !q.Eof(); q.Next()) songs.push_back({q.AsString(0), q.AsString(1), q.AsString(2)});
    q.Close();
  });
  return songs;
}

std::vector<TSongFile> AddSongFiles(TBaseDataModule& Db, const std::vector<std::string>& Files) {
  std::vector<TSongFile> songs;
  songs.reserve(Files.size());
  for (const std::string& f : Files) songs.push_back(SongFileOf(f));
  std::vector<TSongFile> inserted;
  RunTransaction(Db, [&](TSqlQuery& q) {
    inserted.clear();
    for (const TSongFile& s : songs) {
      ResetQuery(q);
      // A path already in the library is the same song: it is skipped, the batch goes on.
      q.SetSQL("Insert into T4(F1, F2, F3) select ?, ?, ? where not exists (select 1 from T4 where F3=?)");
      q.AddParam(s.Name);
      q.AddParam(s.Category);
      q.AddParam(s.FileName);
      q.AddParam(s.FileName);
      if (q.ExecSQL() > 0) inserted.push_back(s);
    }
  });
  return inserted;
}

void DeleteSongFiles(TBaseDataModule& Db, const std::vector<std::string>& Files) {
  RunTransaction(Db, [&](TSqlQuery& q) {
    for (const std::string& f : Files) {
      ResetQuery(q);
      q.SetSQL("Delete from T4 where F3=?");
      q.AddParam(f);
      q.ExecSQL();
    }
  });
}

}  // namespace cv
