#pragma once
// Locked maps keyed by integer or by string that also keep their values in
// insertion order: the station's seats by id and by name, the engine's
// connections, the ban and delayed-close lists.

#include <string>

#include "base/double_list.h"
#include "base/hash_line.h"
#include "base/recursive_lock.h"
#include "base/thread_annotations.h"

// Integer key -> value map that also keeps its values in insertion order in
// List. Does not own the values.
//
// Thread contract: Add, Find and Remove take the map's lock (TQRSync) and
// then the table's; the NoLock operations are for a caller that holds the
// map's lock and combines several steps. Hash and List are read and changed
// only under the map's lock.
class TIntHashList : public TQRSync {
 public:
  TIntHashList();
  ~TIntHashList() override = default;

  bool Add(int Key, void* Value);  // False (and no change) when Key is present
  void* Find(int Key);             // nullptr when absent
  void* FindNoLock(int Key) REQUIRES(this);
  void Remove(int Key, void* Value);
  void RemoveNoLock(int Key, void* Value) REQUIRES(this);
  // Removes Key and List item Index, for a caller walking List by index.
  void DeleteNoLock(int Key, int Index) REQUIRES(this);

  TIntHashLine Hash GUARDED_BY(this);
  TDoubleList List GUARDED_BY(this);
};

// String key (exact bytes) -> value map; otherwise as TIntHashList.
class TStrHashList : public TQRSync {
 public:
  TStrHashList();
  ~TStrHashList() override = default;

  bool Add(const std::string& Key, void* Value);
  // nullptr when absent; a key blank after trimming is never found.
  void* Find(const std::string& Key);
  void RemoveNoLock(const std::string& Key, void* Value) REQUIRES(this);
  void DeleteNoLock(const std::string& Key, int Index) REQUIRES(this);

  THashLineClass Hash GUARDED_BY(this);
  TDoubleList List GUARDED_BY(this);
};
