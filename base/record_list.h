#pragma once
// A resizable array of fixed-size records kept in one memory block.
//
// Records are moved with realloc when the block grows, so a record must be
// trivially copyable: store pointers to objects, never objects that point at
// themselves (a std::string with its short buffer, for example).
//
// Thread contract: not locked; the owner serialises every use.

#include <cstddef>
#include <stdexcept>
#include <string>

// Raised for an index or a capacity the list cannot take. The list is left
// as it was.
class ERecordListError : public std::runtime_error {
 public:
  ERecordListError(std::string ClassName, std::string Operation, std::string ListName, int Index);
  const std::string UnitName = "RecordList_Unit";
  const std::string ClassName;
  const std::string Operation;  // "GetItem", "SetCapacity" or "SetCount"
  const std::string ListName;   // "-unnamed-" when the list had no name
  const int Index;
};

class TRecordList {
 public:
  // RecordSize must be at least 1. Records are placed AlignedSize() bytes
  // apart: RecordSize raised to the next multiple of the machine word, so a
  // record that holds pointers stays aligned.
  explicit TRecordList(int RecordSize);
  virtual ~TRecordList();
  TRecordList(const TRecordList&) = delete;
  TRecordList& operator=(const TRecordList&) = delete;

  // Address of record Index, valid until the next SetCount/SetCapacity.
  // Throws ERecordListError ("GetItem", Index) outside 0 .. Count() - 1.
  void* GetItem(int Index) const;
  template <class T>
  T* ItemAs(int Index) const {
    return static_cast<T*>(GetItem(Index));
  }

  // Grows the block to exactly NewCount records when needed; records added
  // at the end are zero bytes. A negative count throws ("SetCount", NewCount).
  void SetCount(int NewCount);
  // Reallocates to NewCapacity records (contents kept up to the smaller
  // size); Count() drops to NewCapacity when that is smaller. A value above
  // MaxCapacity() or below 0 throws ("SetCapacity", 0); std::bad_alloc when
  // memory is exhausted. Either way the list is unchanged.
  void SetCapacity(int NewCapacity);

  int RecordSize() const { return RecordSize_; }
  void* Memory() const { return Memory_; }
  int Count() const { return Count_; }
  int Capacity() const { return Capacity_; }
  int AlignedSize() const { return AlignedSize_; }
  int MaxCapacity() const { return MaxCapacity_; }
  const std::string& Name() const { return Name_; }

 private:
  [[noreturn]] void Fail(const char* Operation, int Index) const;

  int RecordSize_;
  void* Memory_ = nullptr;
  int Count_ = 0;
  int Capacity_ = 0;
  int AlignedSize_;
  int MaxCapacity_;
  mutable std::string Name_;
};
