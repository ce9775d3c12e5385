/*
 * Wraps the SQLite C API in two parts: a connection that opens only an existing, writable database
 * holding tables, and a query that copies a whole result into memory. Open and ExecSQL both go
 * through Run, which asks the connection's Prepare for a statement cached under its exact text,
 * checks the parameter count and binds each value by position. A guard then resets the statement
 * and clears its bindings whatever happens, so the cache only ever holds statements ready for
 * reuse. Rows become cells of text with a null flag, read later through a cursor, and engine
 * failures become EDatabaseError through Fail.
 */
#include "station/db/sql_query.h"

#include <sqlite3.h>

#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "protocol/text_numbers.h"
#include "station/db/chinese_collation.h"

namespace cv {

namespace {

// How long a statement waits for another process (an operator's sqlite3 shell,
// a backup tool) that holds the file's lock before it fails.
constexpr int kBusyTimeoutMs = 5000;

// Past this many distinct texts the cache is emptied: the station's statements
// are a fixed set, so only a caller that pastes values into its SQL gets here.
constexpr size_t kMaxCachedStatements = 128;

// True for a null pointer or a tail of only semicolons and whitespace, so "SELECT 1;" counts as
// one statement and "SELECT 1; SELECT 2" does not.
bool OnlyBlanksOrSemicolons(const char* p) {
  for (; p && *p; ++p) {
    if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
  }
  return true;
}


}  // namespace

// --- TSqlConnection -------------------------------------------------------

TSqlConnection::~TSqlConnection() { Close(); }

void TSqlConnection::Fail(int rc, std::string_view what) const {
  // Prefers the connection's own last message; without a handle only the generic text of the
  // result code is available.
  std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if (!what.empty()) msg = fmt::format("{}: {}", what, msg);
  throw EDatabaseError(msg);
}

void TSqlConnection::Exec(const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    // sqlite3_exec allocates err; its text is copied into msg before it is freed.
    std::string msg = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    throw EDatabaseError(msg);
  }
}

void TSqlConnection::Open() {
  Close();
  sqlite3* db = nullptr;
  // No CREATE flag, so a missing file fails here. NOMUTEX drops the engine's own serialisation;
  // the data module's lock provides it instead.
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // The engine may return a handle even when opening fails; its message is read before that
    // handle is closed.
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw EDatabaseError(fmt::format("cannot open database {}: {}", path_, msg));
  }
  db_ = db;
  try {
    // Opening is lazy: the first read of the schema is what finds a file that
    // is not a database at all.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    // A file the process may not write still opens, only read-only, despite the READWRITE flag;
    // this check rejects it.
    if (sqlite3_db_readonly(db_, "main") != 0) {
      throw EDatabaseError(fmt::format("database {} is read-only", path_));
    }
    Exec("PRAGMA synchronous=FULL");
    if (!RegisterChineseCollation(db_)) {
      throw EDatabaseError(fmt::format("database {}: the collation {} cannot be registered", path_, kChineseCollation));
    }
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
    if (rc != SQLITE_OK) Fail(rc, path_);
    rc = sqlite3_step(st);
    // A failed step yields no count. The statement is finalised before Fail throws, so it does not
    // outlive the check.
    int64_t tables = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) Fail(rc, path_);
    // An empty file is a valid SQLite database to the engine, but it is not
    // ours: the station never creates its tables.
    if (tables == 0) throw EDatabaseError(fmt::format("{} holds no tables", path_));
  } catch (...) {
    // Any failure after db_ is set closes the handle again, so Connected() stays false.
    Close();
    throw;
  }
}

void TSqlConnection::FinalizeCache() {
  // The cache holds raw statement pointers; each must be finalised here because clearing the map
  // does not do it.
  for (auto& [text, st] : cache_) sqlite3_finalize(st);
  cache_.clear();
}

void TSqlConnection::Close() {
  if (!db_) return;
  FinalizeCache();
  // Closing with a transaction open rolls it back (the engine does this itself).
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

sqlite3_stmt* TSqlConnection::Prepare(const std::string& sql) {
  if (!db_) throw EDatabaseError("the database is not open");
  // The key is the whole SQL text, so two texts that differ by one blank get separate statements.
  if (auto it = cache_.find(sql); it != cache_.end()) return it->second;
  // The cache is emptied all at once: with 128 entries, the 129th distinct text finalises all 128
  // and starts the cache again with itself.
  if (cache_.size() >= kMaxCachedStatements) FinalizeCache();
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &st, &tail);
  if (rc != SQLITE_OK) Fail(rc, {});
  // A text holding only blanks or comments prepares to a null statement with SQLITE_OK.
  if (!st) throw EDatabaseError("empty statement");
  // tail points just past the first statement, so anything other than blanks or semicolons there
  // means a second statement.
  if (!OnlyBlanksOrSemicolons(tail)) {
    sqlite3_finalize(st);
    throw EDatabaseError("only one statement may be run at a time");
  }
  cache_.emplace(sql, st);
  return st;
}

void TSqlConnection::BeginTrans() {
  if (!db_) throw EDatabaseError("the database is not open");
  Exec("BEGIN IMMEDIATE");
}

void TSqlConnection::CommitTrans() {
  if (!db_) throw EDatabaseError("the database is not open");
  Exec("COMMIT");
}

void TSqlConnection::RollbackTrans() {
  if (!db_) throw EDatabaseError("the database is not open");
  // A failed statement may already have ended the transaction.
  if (sqlite3_get_autocommit(db_)) return;
  Exec("ROLLBACK");
}

bool TSqlConnection::InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }

// --- TSqlQuery -----------------------------------------------------------

void TSqlQuery::SetParam(size_t index, TSqlValue value) {
  // Positions skipped by growing hold monostate and so are bound as NULL.
  if (params_.size() <= index) params_.resize(index + 1);
  params_[index] = std::move(value);
}

void TSqlQuery::Close() {
  rows_.clear();
  names_.clear();
  cursor_ = 0;
  active_ = false;
}

sqlite3_stmt* TSqlQuery::Run() {
  Close();
  sqlite3_stmt* st = conn_.Prepare(sql_);
  int expected = sqlite3_bind_parameter_count(st);
  // For example, "where F1=?" with no parameter throws "the statement takes 1 parameters, 0
  // given".
  if (static_cast<size_t>(expected) != params_.size()) {
    throw EDatabaseError(fmt::format("the statement takes {} parameters, {} given", expected, params_.size()));
  }
  for (int i = 0; i < expected; ++i) {
    const TSqlValue& v = params_[i];
    int rc = SQLITE_OK;
    if (auto* s = std::get_if<std::string>(&v)) {
      // SQLITE_TRANSIENT makes the engine copy the text, so params_ may change after binding.
      rc = sqlite3_bind_text(st, i + 1, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else if (auto* n = std::get_if<int64_t>(&v)) {
      rc = sqlite3_bind_int64(st, i + 1, *n);
    } else if (auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(st, i + 1, *d);
    } else {
      rc = sqlite3_bind_null(st, i + 1);
    }
    if (rc != SQLITE_OK) {
      // The values bound so far are dropped, leaving the cached statement without bindings before
      // Fail throws.
      sqlite3_clear_bindings(st);
      conn_.Fail(rc, {});
    }
  }
  return st;
}

namespace {
// Leaves a cached statement ready for its next use whatever happens.
struct TStatementReset {
  sqlite3_stmt* st;
  ~TStatementReset() {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
};
}  // namespace

void TSqlQuery::Open() {
  sqlite3_stmt* st = Run();
  // Set up right after Run, so a step, conversion or allocation that throws still leaves the
  // statement reset for its next use.
  TStatementReset reset{st};
  int cols = sqlite3_column_count(st);
  std::vector<std::string> names;
  names.reserve(cols);
  for (int c = 0; c < cols; ++c) {
    const char* n = sqlite3_column_name(st, c);
    names.emplace_back(n ? n : "");
  }
  std::vector<std::vector<TCell>> rows;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::vector<TCell> row(cols);
    for (int c = 0; c < cols; ++c) {
      TCell& cell = row[c];
      switch (sqlite3_column_type(st, c)) {
        // NULL leaves the cell at its default: empty text with Null true.
        case SQLITE_NULL:
          break;
        case SQLITE_INTEGER:
          cell.Null = false;
          cell.Text = std::to_string(sqlite3_column_int64(st, c));
          break;
        case SQLITE_FLOAT:
          cell.Null = false;
          // The general format of 15 significant digits the station shows
          // for a floating-point field: "22", not "22.0".
          cell.Text = cv::FloatToText(sqlite3_column_double(st, c));
          break;
        // Text and blob values are copied byte for byte. An empty value gives the empty text, but
        // the cell is not null.
        default: {
          cell.Null = false;
          const void* p = sqlite3_column_blob(st, c);
          int len = sqlite3_column_bytes(st, c);
          if (p && len > 0) cell.Text.assign(static_cast<const char*>(p), static_cast<size_t>(len));
          break;
        }
      }
    }
    rows.push_back(std::move(row));
  }
  // On a mid-result failure the rows read so far go with the local vectors, and the query stays
  // closed because Run closed it.
  if (rc != SQLITE_DONE) conn_.Fail(rc, {});
  names_ = std::move(names);
  rows_ = std::move(rows);
  cursor_ = 0;
  active_ = true;
}

int TSqlQuery::ExecSQL() {
  sqlite3_stmt* st = Run();
  TStatementReset reset{st};
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) conn_.Fail(rc, {});
  // The count covers only this statement and is read before any other statement runs on the
  // connection.
  return sqlite3_changes(conn_.db_);
}

const TSqlQuery::TCell& TSqlQuery::Cell(int field) const {
  if (cursor_ >= rows_.size()) throw std::out_of_range("no current record");
  return rows_[cursor_].at(static_cast<size_t>(field));
}

const std::string& TSqlQuery::AsString(int field) const { return Cell(field).Text; }

bool TSqlQuery::IsNull(int field) const { return Cell(field).Null; }

int64_t TSqlQuery::AsInteger(int field) const {
  const TCell& c = Cell(field);
  std::string_view s = c.Text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // from_chars rejects both blanks and a leading '+', hence the trimming. " +42 " gives 42, while
  // "4x", "" and NULL throw.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole trimmed text must be consumed. A number outside int64 sets ec and throws as well.
  if (c.Null || s.empty() || ec != std::errc() || p != s.data() + s.size()) {
    throw EDatabaseError(fmt::format("'{}' is not a valid integer value", c.Text));
  }
  return v;
}

}  // namespace cv
