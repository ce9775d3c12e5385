/*
 * Gives SQLite a comparison that orders UTF-8 text by ICU's Chinese-locale collator and breaks its
 * ties by raw bytes. CompareChinese keeps one collator per thread, opened the first time that
 * thread compares; if opening fails, that thread compares by bytes alone. RegisterChineseCollation
 * hands the engine a callback that turns the pointer and length pairs SQLite passes into views for
 * CompareChinese.
 */
#include "station/db/chinese_collation.h"

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace cv {

namespace {

// One collator per thread: a collator may not be shared between threads, and
// opening one costs far more than a comparison.
class TThreadCollator {
 public:
  TThreadCollator() {
    UErrorCode status = U_ZERO_ERROR;
    Collator_ = ucol_open("zh", &status);
    // On failure the collator stays null, so every comparison in this thread falls back to bytes.
    // ICU may still have handed back an object, which is closed here.
    if (U_FAILURE(status)) {
      if (Collator_ != nullptr) ucol_close(Collator_);
      Collator_ = nullptr;
    }
  }
  ~TThreadCollator() {
    if (Collator_ != nullptr) ucol_close(Collator_);
  }
  TThreadCollator(const TThreadCollator&) = delete;
  TThreadCollator& operator=(const TThreadCollator&) = delete;
  UCollator* Get() const { return Collator_; }

 private:
  UCollator* Collator_ = nullptr;
};

int CompareBytes(std::string_view A, std::string_view B) {
  // memcmp covers only the shorter length. When that prefix matches, the shorter text sorts first:
  // "ab" before "abc".
  const int c = std::memcmp(A.data(), B.data(), std::min(A.size(), B.size()));
  if (c != 0) return c;
  return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

int CollateCallback(void*, int LenA, const void* A, int LenB, const void* B) {
  return CompareChinese(std::string_view(static_cast<const char*>(A), static_cast<size_t>(LenA)),
                        std::string_view(static_cast<const char*>(B), static_cast<size_t>(LenB)));
}

}  // namespace

int CompareChinese(std::string_view A, std::string_view B) {
  thread_local TThreadCollator collator;
  if (collator.Get() != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(collator.Get(), A.data(), static_cast<int32_t>(A.size()), B.data(),
                                                static_cast<int32_t>(B.size()), &status);
    // A collator error is treated like a collator tie: both drop through to the byte order, so the
    // result is never left undecided.
    if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  }
  return CompareBytes(A, B);
}

bool RegisterChineseCollation(sqlite3* Db) {
  return sqlite3_create_collation_v2(Db, kChineseCollation, SQLITE_UTF8, nullptr, &CollateCallback, nullptr) ==
         SQLITE_OK;
}

}  // namespace cv
