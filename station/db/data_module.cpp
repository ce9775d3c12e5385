#include "station/db/data_module.h"

#include <vector>

#include "protocol/commands.h"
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

void TBaseDataModule::BuildList(std::string& Text, const char* Sql, const char* Section, int CommaFields) {
  Text.clear();
  std::vector<std::string> rows;
  cv::RunLocked(*this, [&](cv::TSqlQuery& q) {
    ResetQuery(q);
    q.SetSQL(Sql);
    q.Open();
    rows.reserve(static_cast<size_t>(q.RecordCount()));
    std::vector<std::string> fields;
    for (; !q.Eof(); q.Next()) {
      if (CommaFields == 0) {
        rows.push_back(q.AsString(0));
        continue;
      }
      fields.clear();
      for (int f = 0; f < CommaFields; ++f) fields.push_back(q.AsString(f));
      rows.push_back(cv::JoinCommaText(fields));
    }
  });
  Text = cv::BuildListText(Section, rows);
}

void TBaseDataModule::GetNoticesText(std::string& Text) {
  BuildList(Text, "Select F1 from T6 order by F0 desc limit 10", "Notices", 0);
}

void TBaseDataModule::GetMusicsText(std::string& Text) {
  BuildList(Text, "Select F1, F2, F3 from T4 order by F2 collate PINYIN, F1 collate PINYIN", "Musics", 3);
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
