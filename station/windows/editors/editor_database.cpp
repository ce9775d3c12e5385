#include "station/windows/editors/editor_database.h"

#include <exception>

#include "base/lock_guard.h"
#include "station/windows/common/modal_window.h"

namespace cv {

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
  Query.Close();
  return records;
}

bool RecordExists(TSqlQuery& Query, const std::string& Sql, const std::vector<std::string>& Params) {
  return !SelectRecords(Query, Sql, Params).empty();
}

bool ReadDatabase(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work) {
  std::string error;
  try {
    TLockGuard<TBaseDataModule> lock(Module);
    try {
      Work(Module.Query);
      return true;
    } catch (...) {
      ResetQuery(Module.Query);
      throw;
    }
  } catch (const std::exception& e) {
    error = e.what();
  }
  ShowOperationError(error);
  return false;
}

bool WriteDatabase(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work) {
  std::string error;
  if (Module.RunTransaction(Work, error)) return true;
  ShowOperationError(error);
  return false;
}

TTakenKey FindTakenKey(TSqlQuery& Query, const char* Table, const std::string& Barcode, const std::string& Name,
                       const std::string* OldName) {
  const std::string table(Table);
  if (!Barcode.empty()) {
    const bool taken =
        OldName == nullptr
            ? RecordExists(Query, "Select F1 from " + table + " where F1=? COLLATE NOCASE", {Barcode})
            : RecordExists(Query, "Select F1 from " + table + " where F1=? COLLATE NOCASE and F2<>? COLLATE NOCASE",
                           {Barcode, *OldName});
    if (taken) return TTakenKey::Barcode;
  }
  const bool taken =
      OldName == nullptr
          ? RecordExists(Query, "Select F2 from " + table + " where F2=? COLLATE NOCASE", {Name})
          : RecordExists(Query, "Select F2 from " + table + " where F2=? COLLATE NOCASE and F2<>? COLLATE NOCASE",
                         {Name, *OldName});
  return taken ? TTakenKey::Name : TTakenKey::None;
}

}  // namespace cv
