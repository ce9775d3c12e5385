#include "station/db/data_module.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/log.h"
#include "protocol/commands.h"
#include "protocol/packet.h"
#include "protocol/string_list.h"
#include "station/db/database_work.h"

TBaseDataModule::TBaseDataModule() : Query(Connection) {}

TBaseDataModule::~TBaseDataModule() {
  ResetQuery(Query);
  Connection.Close();
}

bool TBaseDataModule::Open(const std::string& Path, std::string* Cause) {
  cv::TLockGuard guard(*this);
  try {
    Connection.SetConnectionString(Path);
    Connection.Open();
    DBPath = Path;
    return true;
  } catch (const std::exception& e) {
    Connection.Close();
    Connection.SetConnectionString("");
    if (Cause != nullptr) *Cause = e.what();
    return false;
  }
}

void ResetQuery(cv::TSqlQuery& Query) {
  Query.Close();
  Query.SetSQL("");
  Query.ClearParams();
}

void TBaseDataModule::BuildList(std::string& Text, const char* Sql, const char* Section, int CommaFields, int MaxRows,
                                const char* What) {
  Text.clear();
  // The rows go straight into the text: a song library is not held twice.
  cv::TListTextBuilder list(Section);
  cv::RunLocked(*this, [&](cv::TSqlQuery& q) {
    ResetQuery(q);
    q.SetSQL(Sql);
    q.Open();
    // Room for the text at once: each field with its comma and the quotes
    // it may need.
    const int fieldCount = std::max(CommaFields, 1);
    size_t bytes = 0;
    for (; !q.Eof(); q.Next())
      for (int f = 0; f < fieldCount; ++f) bytes += q.AsString(f).size() + 3;
    list.Reserve(static_cast<size_t>(q.RecordCount()), bytes);
    // Assigned in place, row after row: the fields keep their room.
    std::vector<std::string> fields(static_cast<size_t>(std::max(CommaFields, 0)));
    for (q.First(); !q.Eof(); q.Next()) {
      if (CommaFields == 0) {
        list.Add(q.AsString(0));
        continue;
      }
      for (int f = 0; f < CommaFields; ++f) fields[static_cast<size_t>(f)] = q.AsString(f);
      list.Add(cv::JoinCommaText(fields));
    }
  });
  // A seat drops what lies beyond its bounds, or the whole message when it is
  // too long: it gets the rows it can keep, and the station says what it left out.
  const size_t rows = list.Count();
  const size_t kept = MaxRows > 0 ? list.Take(Text, static_cast<size_t>(MaxRows), cv::MAX_MESSAGE) : list.Take(Text);
  if (kept < rows)
    WriteLog(fmt::format("{}有{}行，超出机器可接收的上限（{}行，{}字节），只发送前{}行", What, rows, MaxRows,
                         cv::MAX_MESSAGE, kept),
             cv::logRequests);
}

void TBaseDataModule::GetNoticesText(std::string& Text) {
  BuildList(Text, "Select F1 from T6 order by F0 desc limit 10", "Notices", 0);
}

void TBaseDataModule::GetMusicsText(std::string& Text) {
  BuildList(Text, "Select F1, F2, F3 from T4 order by F2 collate PINYIN, F1 collate PINYIN", "Musics", 3,
            cv::MaxLibrarySongs, "歌曲库");
}

void TBaseDataModule::GetGoodsText(std::string& Text) {
  BuildList(Text, "Select F1, F2, F3, F4, F5, F6 from T3 where F7=0 order by F5 collate PINYIN, F2 collate PINYIN", "Goods", 6);
}

void TBaseDataModule::GetServicesText(std::string& Text) {
  // F0 is selected only to order by it; the row carries F1 and F2.
  BuildList(Text, "Select F1, F2, F0 from T7 order by F0 limit 10", "Services", 2);
}

void TBaseDataModule::GetCltOptsText(std::string& Text) {
  BuildList(Text, "Select F2 from T12 where F1=0 order by F0", "CltOpts", 0);
}
