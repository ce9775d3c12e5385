#pragma once
// How the station's editors use the database: every use holds the data module's lock for one
// statement, or for one transaction where a duplicate test and its write (or a batch of
// writes) belong together. A database error ends the operation: the lock is released, the
// error is shown as "操作失败：" + the engine's message, and the caller learns it failed, so
// that it changes its grid only after the database took the change. No exception leaves these
// functions, and no message box is shown while the lock is held.
//
// Main (GUI) thread only (they show message boxes); the data module's lock is shared with the
// station service's data thread.

#include <functional>
#include <string>
#include <vector>

#include "station/db/data_module.h"

namespace cv {

using TRecord = std::vector<std::string>;
using TRecords = std::vector<TRecord>;

// Runs Sql with Params (bound by position, as text) on Query and returns every record, each
// field as text. For use inside ReadDatabase or WriteDatabase.
TRecords SelectRecords(TSqlQuery& Query, const std::string& Sql, const std::vector<std::string>& Params = {});
// Whether Sql with Params finds a record.
bool RecordExists(TSqlQuery& Query, const std::string& Sql, const std::vector<std::string>& Params);

// Runs Work under the module's lock. False after an error, which has been shown.
bool ReadDatabase(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work);
// Runs Work in one transaction under the module's lock: all of it is stored or none. False
// after an error, which has been shown.
bool WriteDatabase(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work);

// Which key of a catalogue row (barcode or name) another row already holds.
enum class TTakenKey { None, Barcode, Name };

// The duplicate tests of the goods and consumables catalogues (Table T3 or T10, F1 the
// barcode, F2 the name, names compared without case as the tables do): an empty barcode is
// never tested; with OldName given (a modify), the row of that name is left out.
TTakenKey FindTakenKey(TSqlQuery& Query, const char* Table, const std::string& Barcode, const std::string& Name,
                       const std::string* OldName);

}  // namespace cv
