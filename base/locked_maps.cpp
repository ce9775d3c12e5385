/*
 * Keeps each map's hash table and its insertion-ordered list in step under the map's own lock,
 * which is taken before the table's lock.
 */
#include "base/locked_maps.h"

TIntHashList::TIntHashList() : Hash(1024), List(nullptr) {}

bool TIntHashList::Add(int Key, void* Value) {
  cv::TLockGuard guard(*this);
  // A key that is already present changes nothing, so List never gets a second value for the same
  // key.
  if (!Hash.Add(Key, Value)) return false;
  List.Add(Value);
  return true;
}

void* TIntHashList::Find(int Key) {
  cv::TLockGuard guard(*this);
  return FindNoLock(Key);
}

void* TIntHashList::FindNoLock(int Key) {
  void* value;
  // Hash.Find sets value to nullptr on a miss, and that nullptr is what callers get back.
  Hash.Find(Key, value);
  return value;
}

void TIntHashList::Remove(int Key, void* Value) {
  cv::TLockGuard guard(*this);
  RemoveNoLock(Key, Value);
}

void TIntHashList::RemoveNoLock(int Key, void* Value) {
  // Key and value are removed separately, so the caller passes the value that the key maps to.
  Hash.Remove(Key);
  List.Remove(Value);
}

void TIntHashList::DeleteNoLock(int Key, int Index) {
  Hash.Remove(Key);
  List.Delete(Index);
}

// ------------------------------------------------------------------ TStrHashList

TStrHashList::TStrHashList() : Hash(1024), List(nullptr) {}

bool TStrHashList::Add(const std::string& Key, void* Value) {
  cv::TLockGuard guard(*this);
  // As in TIntHashList::Add, a duplicate key leaves both Hash and List unchanged.
  if (!Hash.Add(Key, Value)) return false;
  List.Add(Value);
  return true;
}

void* TStrHashList::Find(const std::string& Key) {
  cv::TLockGuard guard(*this);
  void* value;
  Hash.Find(Key, value);
  return value;
}

void TStrHashList::RemoveNoLock(const std::string& Key, void* Value) {
  Hash.Remove(Key);
  List.Remove(Value);
}

void TStrHashList::DeleteNoLock(const std::string& Key, int Index) {
  Hash.Remove(Key);
  List.Delete(Index);
}
