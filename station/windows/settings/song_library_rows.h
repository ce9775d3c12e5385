#pragma once
// The song library's rows in T4 as the song library editor reads and changes them: the list in
// the station's order, a batch of files added in one transaction, songs deleted by their paths.
//
// Plain C++ without Qt, shared by the editor, its tests and its benchmark.
// Thread contract: any thread; each function holds the data module's lock for its one
// statement or its one transaction, and for nothing else.

#include <string>
#include <vector>

#include "station/windows/settings/song_folder_scan.h"

class TBaseDataModule;

namespace cv {

// Every song of T4, by category and then name in the Chinese order. A database error throws
// EDatabaseError.
std::vector<TSongFile> ReadSongLibrary(TBaseDataModule& Db);

// Adds the song of each file (SongFileOf) that T4 does not hold yet under the same path, in the
// order given, all in one transaction, and returns the songs inserted, in that order (a path
// already present, or given twice, is skipped without a word). When the database refuses, nothing
// of the batch is stored and EDatabaseError is thrown.
std::vector<TSongFile> AddSongFiles(TBaseDataModule& Db, const std::vector<std::string>& Files);

// Deletes the songs of these paths in one transaction; when the database refuses, nothing is
// deleted and EDatabaseError is thrown.
void DeleteSongFiles(TBaseDataModule& Db, const std::vector<std::string>& Files);

}  // namespace cv
