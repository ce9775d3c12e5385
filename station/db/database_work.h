#pragma once
// How every part of the station uses the database: a read under the data module's lock, or a
// write in one transaction under that lock, and the rows of a statement copied out as text.
//
// Errors: every function here throws. A database error (cv::EDatabaseError, the engine's
// message) or any other error thrown by the caller's work passes on to the caller after the
// lock is released, the shared query is reset and, for a write, the transaction is rolled back:
// nothing of a failed write is stored. Who shows or logs the error is the caller's layer: the
// windows go through ReadDatabase and WriteDatabase (station/windows/common/window_database.h),
// which show its text once; the service's data thread logs it and answers the seat.
//
// Thread contract: any thread; each call holds the module's lock (re-entrant) for its work and
// for nothing else. A write must not be nested in another write.

#include <functional>
#include <string>
#include <vector>

#include "station/db/data_module.h"

namespace cv {

using TRecord = std::vector<std::string>;
using TRecords = std::vector<TRecord>;

// Runs Work on the module's query under the module's lock.
void RunLocked(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work);
// Runs Work in one transaction under the module's lock: committed when Work returns, rolled
// back when Work (or beginning or committing the transaction) throws.
void RunTransaction(TBaseDataModule& Module, const std::function<void(TSqlQuery&)>& Work);

// Runs Sql with Params (bound by position, as text) on Query and returns every record, each
// field as text (NULL as the empty text). For use inside RunLocked or RunTransaction.
TRecords SelectRecords(TSqlQuery& Query, const std::string& Sql, const std::vector<std::string>& Params = {});
// Whether Sql with Params finds a record.
bool RecordExists(TSqlQuery& Query, const std::string& Sql, const std::vector<std::string>& Params);
// SelectRecords in a RunLocked of its own.
TRecords ReadRecords(TBaseDataModule& Module, const std::string& Sql, const std::vector<std::string>& Params = {});

}  // namespace cv
