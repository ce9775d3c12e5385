#pragma once
// The station's database access object: one connection to cvDB.db and the one
// query that every database user of the station shares, plus the builders of
// the list payloads that seats receive at login.
//
// Thread contract: safe for use from any thread only through its lock. Every
// user (the service's data thread, every window, the start-up) takes the
// module's lock (cv::TLockGuard or Lock/Unlock; it is re-entrant), calls
// ResetQuery(Query), sets the SQL text and the parameters by position, runs
// Query.Open or Query.ExecSQL, reads the rows, and releases the lock in every
// case, also when an error passes through. A result is valid only inside the
// lock. While holding this lock a thread takes no other shared lock of the
// station. Transactions (Connection.BeginTrans/CommitTrans/RollbackTrans) are
// begun and ended inside one hold of the lock; station/db/database_work.h holds
// the read and the write that every user goes through.
//
// Errors: statements throw cv::EDatabaseError carrying the engine's message, and
// so does everything built on them. Open alone answers with a result: it is the
// start-up's test whether the database file can be used at all, which the
// program turns into its own message, logged with the cause Open hands back.

#include <string>

#include "base/recursive_lock.h"
#include "base/thread_annotations.h"
#include "station/db/sql_query.h"

class TBaseDataModule : public TQRSync {
 public:
  TBaseDataModule();
  // Closes the query and the connection. No other thread may use the module.
  ~TBaseDataModule() override;

  // Opens the existing database file at Path read-write; never creates one.
  // True on success (DBPath := Path). On any failure (missing, damaged,
  // read-only or locked file) the connection is left closed with an empty
  // connection string, Cause (when given) receives the engine's message, and
  // the result is False; nothing is thrown.
  // Called once at start, before other threads use the module.
  bool Open(const std::string& Path, std::string* Cause = nullptr);

  // Each builder replaces Text with the INI payload of one seat list: iNum in
  // "[Inf]" and the rows "0", "1", ... in the list section. Takes the lock
  // itself (a caller may hold it already); a database error propagates after
  // the lock is released. The song library holds as many songs as a seat
  // accepts (MaxLibrarySongs, and the message bound); the rest are left out
  // with one log line.
  void GetNoticesText(std::string& Text);
  void GetMusicsText(std::string& Text);
  void GetGoodsText(std::string& Text);
  void GetServicesText(std::string& Text);
  void GetCltOptsText(std::string& Text);

  std::string DBPath GUARDED_BY(this);  // the path of the last successful Open
  cv::TSqlConnection Connection GUARDED_BY(this);
  cv::TSqlQuery Query GUARDED_BY(this);  // the one query of the station, bound to Connection

 private:
  // Runs Sql and writes its rows into Section: a single field as it stands,
  // several fields as one comma text (the first CommaFields of them). With
  // MaxRows, the list is cut to what every seat accepts whole (at most
  // MaxRows rows, a message within MAX_MESSAGE) and a cut is logged once,
  // naming the list as What.
  void BuildList(std::string& Text, const char* Sql, const char* Section, int CommaFields, int MaxRows = 0,
                 const char* What = "");
};

// Readies a query for a new statement: closes it, empties its SQL text and
// removes its parameters.
void ResetQuery(cv::TSqlQuery& Query);
