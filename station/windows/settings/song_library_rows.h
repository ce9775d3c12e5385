#pragma once
// The song library's rows in T4 as the song library editor reads and changes them: the list in
// the station's order, a batch of files added, songs deleted by their paths. The changes run on
// the query of a transaction the caller holds (WriteDatabase in the window, RunTransaction in
// the benchmark), so a batch is stored whole or not at all.
//
// Plain C++ without Qt, shared by the editor, its tests and its benchmark.
// Thread contract: any thread; ReadSongLibrary holds the data module's lock for its one
// statement; the others run inside the caller's hold of it.

#include <string>
#include <vector>

#include "station/windows/settings/song_folder_scan.h"

class TBaseDataModule;

namespace cv {

class TSqlQuery;

// Every song of T4, by category and then name in the Chinese order. A database error throws
// EDatabaseError.
std::vector<TSongFile> ReadSongLibrary(TBaseDataModule& Db);

// Adds the song of each file (SongFileOf) that T4 does not hold yet under the same path, in the
// order given, and returns the songs inserted, in that order (a path already present, or given
// twice, is skipped without a word). A refused row throws EDatabaseError; the caller's
// transaction then stores none of the batch.
std::vector<TSongFile> InsertSongFiles(TSqlQuery& Query, const std::vector<std::string>& Files);

// Deletes the songs of these paths; a refused delete throws EDatabaseError.
void DeleteSongFiles(TSqlQuery& Query, const std::vector<std::string>& Files);

}  // namespace cv
