#pragma once
// The order in which the station sorts names: the collator of the Chinese
// ("zh") locale, which puts Chinese first, by pinyin, then Latin letters
// without regard to case first (a before B); names the collator finds equal
// are ordered by their bytes, so the same rows always come out in the same
// order. Registered on
// the station's own connection as the collation "PINYIN", used by the
// statements that sort names (ORDER BY F1 COLLATE PINYIN); never in the
// schema or an index, so the sqlite3 shell and every fixture still open the
// database.
//
// Thread contract: the collation is used under the data module's lock, like
// everything on the station's connection; CompareChinese is safe from any
// thread.

#include <string_view>

struct sqlite3;

namespace cv {

inline constexpr const char* kChineseCollation = "PINYIN";

// <0, 0 or >0 as A sorts before, with or after B (both UTF-8).
int CompareChinese(std::string_view A, std::string_view B);

// Registers the collation on Db. False when the engine refused it.
bool RegisterChineseCollation(sqlite3* Db);

}  // namespace cv
