#pragma once
// Test fixture: a temporary program folder holding a fresh cvDB.db made from
// station/db/schema.sql, the same text the delivered database is built from.
//
// Use TDbFixture as a GoogleTest fixture base, or cv::test::TTempProgramDir and
// cv::test::MakeDatabase directly. Seed rows with Exec (its own connection,
// closed again before it returns, so the code under test sees them).

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef CV_SOURCE_DIR
#error "CV_SOURCE_DIR must name the source folder (cv_add_test defines it)"
#endif

namespace cv::test {

inline std::string SchemaText() {
  std::ifstream f(std::string(CV_SOURCE_DIR) + "/station/db/schema.sql", std::ios::binary);
  if (!f) throw std::runtime_error("db/schema.sql not found");
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs Sql (one or more statements) on the database file Path. Throws
// std::runtime_error with the engine's message.
inline void ExecSql(const std::filesystem::path& Path, const std::string& Sql, bool Create = false) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (Create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(Path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    throw std::runtime_error(msg);
  }
  char* err = nullptr;
  // Fixtures need no durability; this keeps a test's set-up quick.
  int rc = sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, &err);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, Sql.c_str(), nullptr, nullptr, &err);
  std::string msg = err ? err : "";
  sqlite3_free(err);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(msg + " in: " + Sql);
}

// Creates the database file Path from station/db/schema.sql (replacing any file there).
inline void MakeDatabase(const std::filesystem::path& Path) {
  std::filesystem::remove(Path);
  ExecSql(Path, SchemaText(), /*Create=*/true);
}

// A fresh folder under the system's temporary folder, removed with its content.
class TTempProgramDir {
 public:
  TTempProgramDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cvtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    Dir_ = tmpl;
  }
  ~TTempProgramDir() {
    std::error_code ec;
    std::filesystem::remove_all(Dir_, ec);
  }
  TTempProgramDir(const TTempProgramDir&) = delete;
  TTempProgramDir& operator=(const TTempProgramDir&) = delete;

  const std::filesystem::path& Path() const { return Dir_; }

 private:
  std::filesystem::path Dir_;
};

// GoogleTest base: ProgramDir() holds cvDB.db made from the schema.
class TDbFixture : public ::testing::Test {
 protected:
  void SetUp() override { MakeDatabase(DbPath()); }

  const std::filesystem::path& ProgramDir() const { return Dir_.Path(); }
  std::filesystem::path DbPath() const { return Dir_.Path() / "cvDB.db"; }
  void Exec(const std::string& Sql) { ExecSql(DbPath(), Sql); }

 private:
  TTempProgramDir Dir_;
};

// Every row of Sql on the open database Db; each field as text, NULL as NullText.
inline std::vector<std::vector<std::string>> QueryRows(sqlite3* Db, const std::string& Sql, const char* NullText = "") {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(Db, Sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      row.push_back(t ? reinterpret_cast<const char*>(t) : NullText);
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(st);
  return rows;
}

// Every row of Sql on the database at Path, opened read-only; each field as
// text, NULL as NullText.
inline std::vector<std::vector<std::string>> QueryRows(const std::filesystem::path& Path, const std::string& Sql,
                                                       const char* NullText = "") {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  auto rows = QueryRows(db, Sql, NullText);
  sqlite3_close(db);
  return rows;
}

}  // namespace cv::test
