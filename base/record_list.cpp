/*
 * Implements TRecordList, which keeps records in one malloc'd block with each record AlignedSize_
 * bytes after the previous one. Every range error goes through Fail, which throws ERecordListError
 * before any state changes. SetCount grows the block through SetCapacity and zeroes the records it
 * adds.
 */
#include "base/record_list.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fmt/format.h>

ERecordListError::ERecordListError(std::string ClassName_, std::string Operation_, std::string ListName_,
                                   int Index_)
    : std::runtime_error(fmt::format("RecordList_Unit: {}.{} failed on list \"{}\" at index {}", ClassName_,
                                     Operation_, ListName_, Index_)),
      ClassName(std::move(ClassName_)),
      Operation(std::move(Operation_)),
      ListName(std::move(ListName_)),
      Index(Index_) {}

namespace {
constexpr int kWord = static_cast<int>(sizeof(void*));
}

// RecordSize_ is declared before AlignedSize_ and MaxCapacity_, so their initialisers can use it.
// With RecordSize 10 and an 8-byte word: AlignedSize_ = 17 / 8 * 8 = 16, and MaxCapacity_ =
// INT_MAX / 16.
TRecordList::TRecordList(int RecordSize)
    : RecordSize_(RecordSize < 1 ? 1 : RecordSize),
      AlignedSize_((RecordSize_ + kWord - 1) / kWord * kWord),
      MaxCapacity_(INT_MAX / AlignedSize_) {}

TRecordList::~TRecordList() { std::free(Memory_); }

void TRecordList::Fail(const char* Operation, int Index) const {
  // Name_ is mutable so that const Fail can name an unnamed list in the error it raises.
  if (Name_.empty()) Name_ = "-unnamed-";
  throw ERecordListError("TRecordList", Operation, Name_, Index);
}

void* TRecordList::GetItem(int Index) const {
  if (Index < 0 || Index >= Count_) Fail("GetItem", Index);
  return static_cast<char*>(Memory_) + static_cast<std::size_t>(Index) * AlignedSize_;
}

void TRecordList::SetCount(int NewCount) {
  if (NewCount < 0) Fail("SetCount", NewCount);
  // The block grows to exactly NewCount records, with no spare room, so each one-step growth
  // reallocates.
  if (NewCount > Capacity_) SetCapacity(NewCount);
  if (NewCount > Count_) {
    // Only the records added past the old Count_ are zeroed. Shrinking keeps the bytes, and
    // growing again zeroes them.
    std::memset(static_cast<char*>(Memory_) + static_cast<std::size_t>(Count_) * AlignedSize_, 0,
                static_cast<std::size_t>(NewCount - Count_) * AlignedSize_);
  }
  Count_ = NewCount;
}

void TRecordList::SetCapacity(int NewCapacity) {
  // The MaxCapacity_ bound keeps NewCapacity * AlignedSize_ within INT_MAX.
  if (NewCapacity < 0 || NewCapacity > MaxCapacity_) Fail("SetCapacity", 0);
  if (NewCapacity == Capacity_) return;
  if (NewCapacity == 0) {
    std::free(Memory_);
    Memory_ = nullptr;
  } else {
    void* p = std::realloc(Memory_, static_cast<std::size_t>(NewCapacity) * AlignedSize_);
    // realloc failure leaves the old block in place; the throw comes before Memory_ or Capacity_
    // change.
    if (p == nullptr) throw std::bad_alloc();
    Memory_ = p;
  }
  Capacity_ = NewCapacity;
  if (Count_ > NewCapacity) Count_ = NewCapacity;
}
