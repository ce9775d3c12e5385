#pragma once
// The station's database connection and query over SQLite: one connection
// and a query object that runs one statement at a time, binds its
// parameters by position ("?") and reads every row of a result at once.
//
// Thread contract: neither class locks. The station owns one connection and
// one query inside TBaseDataModule, whose lock serialises every use; a result
// read from the query is valid only while that lock is held.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cv {

// A failed database operation; what() is the database engine's message.
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A statement parameter: NULL, an integer, a real or a text.
using TSqlValue = std::variant<std::monostate, int64_t, double, std::string>;

class TSqlConnection {
 public:
  TSqlConnection() = default;
  ~TSqlConnection();
  TSqlConnection(const TSqlConnection&) = delete;
  TSqlConnection& operator=(const TSqlConnection&) = delete;

  // Opens the existing database file at ConnectionString() read-write. It never
  // creates a file: a missing, unreadable, read-only or damaged file (or one
  // holding no tables) throws EDatabaseError and leaves the connection closed.
  // Commits are written through to the disk (synchronous=FULL) so that a
  // committed transaction survives a crash of the station.
  void Open();
  // Closes the connection; an open transaction is rolled back. Idempotent.
  void Close();
  bool Connected() const { return db_ != nullptr; }

  // The path of the database file (the platform's connection string).
  const std::string& ConnectionString() const { return path_; }
  void SetConnectionString(std::string path) { path_ = std::move(path); }

  // Transactions. BeginTrans takes the write lock at once, so a commit cannot
  // fail for a lock held elsewhere. Each throws EDatabaseError on failure.
  void BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const;

  // The engine's handle for the few callers (tests) that need it; null when closed.
  sqlite3* Handle() const { return db_; }

 private:
  friend class TSqlQuery;
  // A prepared statement for the text, reset and without bindings. Prepared
  // statements are kept per text while the connection is open. Throws
  // EDatabaseError when the text is not one valid statement.
  sqlite3_stmt* Prepare(const std::string& sql);
  void Exec(const char* sql);
  [[noreturn]] void Fail(int rc, std::string_view what) const;
  void FinalizeCache();

  sqlite3* db_ = nullptr;
  std::string path_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class TSqlQuery {
 public:
  explicit TSqlQuery(TSqlConnection& connection) : conn_(connection) {}
  TSqlQuery(const TSqlQuery&) = delete;
  TSqlQuery& operator=(const TSqlQuery&) = delete;

  // Statement text: one SQLite statement with "?" for each parameter.
  void SetSQL(std::string text) { sql_ = std::move(text); }
  const std::string& SQL() const { return sql_; }

  // Parameters by position, in the order their "?" stand in the statement.
  void AddParam(std::string_view text) { params_.emplace_back(std::string(text)); }
  void AddParam(const char* text) { params_.emplace_back(std::string(text)); }
  void AddParam(const std::string& text) { params_.emplace_back(text); }
  void AddParam(int value) { params_.emplace_back(int64_t{value}); }
  void AddParam(int64_t value) { params_.emplace_back(value); }
  void AddParam(double value) { params_.emplace_back(value); }
  void AddNullParam() { params_.emplace_back(std::monostate{}); }
  // Sets parameter Index (0-based), growing the list with NULLs when needed.
  void SetParam(size_t index, TSqlValue value);
  size_t ParamCount() const { return params_.size(); }
  void ClearParams() { params_.clear(); }

  // Runs a statement that returns rows and reads all of them; the cursor stands
  // on the first row. Throws EDatabaseError (the query is then closed) when the
  // connection is closed, the text is not one statement, the number of
  // parameters differs from the statement's, or the engine fails.
  void Open();
  // Runs a statement that changes data; returns the number of rows changed.
  // Errors as for Open.
  int ExecSQL();
  // Drops the rows read; SQL text and parameters stay.
  void Close();
  bool Active() const { return active_; }

  // The rows of the last Open.
  int RecordCount() const { return static_cast<int>(rows_.size()); }
  int FieldCount() const { return static_cast<int>(names_.size()); }
  const std::string& FieldName(int field) const { return names_.at(field); }
  bool Eof() const { return cursor_ >= rows_.size(); }
  void First() { cursor_ = 0; }
  void Next() { if (cursor_ < rows_.size()) ++cursor_; }

  // Field of the current row as text, as the station shows it: an integer in
  // decimal ("10"), a real with up to 15 significant digits and no trailing
  // zeros ("3.5", "22"), a text as stored, NULL as the empty text. Throws
  // std::out_of_range past the last row or field.
  const std::string& AsString(int field) const;
  bool IsNull(int field) const;
  // The field read as a whole number: an integer as such, a text holding a
  // decimal integer (blanks around it allowed); anything else throws EDatabaseError.
  int64_t AsInteger(int field) const;

 private:
  struct TCell {
    std::string Text;
    bool Null = true;
  };
  sqlite3_stmt* Run();
  const TCell& Cell(int field) const;

  TSqlConnection& conn_;
  std::string sql_;
  std::vector<TSqlValue> params_;
  std::vector<std::string> names_;
  std::vector<std::vector<TCell>> rows_;
  size_t cursor_ = 0;
  bool active_ = false;
};

}  // namespace cv
