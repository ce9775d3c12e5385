#include "station/db/database_work.h"

#include "base/lock_guard.h"

namespace cv {

void RunLocked(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work) {
  TLockGuard lock(Module);
  try {
    Work(Module.Query);
  } catch (...) {
    // The next user finds the query as after any statement: no rows or parameters of ours.
    ResetQuery(Module.Query);
    throw;
  }
}

void RunTransaction(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work) {
  TLockGuard lock(Module);
  Module.Connection.BeginTrans();
  try {
    Work(Module.Query);
    Module.Connection.CommitTrans();
  } catch (...) {
    ResetQuery(Module.Query);
    if (Module.Connection.InTransaction()) {
      try {
        Module.Connection.RollbackTrans();
      } catch (const std::exception&) {
        // The caller learns the first error; a failed rollback adds nothing to it.
      }
    }
    throw;
  }
}

TRecords SelectRecords(TSqlQuery& Query, const std::string& Sql, const std::vector<std::string>& Params) {
  ResetQuery(Query);
  Query.SetSQL(Sql);
  for (const std::string& p : Params) Query.AddParam(p);
  Query.Open();
  TRecords records;
  records.reserve(size_t(Query.RecordCount()));
  for (Query.First(); !Query.Eof(); Query.Next()) {
    TRecord r;
    r.reserve(size_t(Query.FieldCount()));
    for (int f = 0; f < Query.FieldCount(); ++f) r.push_back(Query.AsString(f));
    records.push_back(std::move(r));
  }
  // The station's one query keeps no rows once they are copied out.
  ResetQuery(Query);
  return records;
}

bool RecordExists(TSqlQuery& Query, const std::string& Sql, const std::vector<std::string>& Params) {
  return !SelectRecords(Query, Sql, Params).empty();
}

TRecords ReadRecords(TBaseDataModule& Module, const std::string& Sql, const std::vector<std::string>& Params) {
  TRecords records;
  RunLocked(Module, [&](TSqlQuery& q) { records = SelectRecords(q, Sql, Params); });
  return records;
}

}  // namespace cv
