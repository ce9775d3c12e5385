/*
 * Bodies of TSyncStringList's index-checked operations; none of them takes the lock, since callers
 * hold the list around each use.
 */
#include "base/locked_lists.h"

#include <stdexcept>

namespace {

// AllowEnd admits Index == Size, where Insert appends; the limit is long long so that Size + 1
// cannot overflow.
void CheckIndex(int Index, std::size_t Size, bool AllowEnd) {
  const auto limit = static_cast<long long>(Size) + (AllowEnd ? 1 : 0);
  if (Index < 0 || Index >= limit) throw std::out_of_range("list index out of bounds");
}

}  // namespace

int TSyncStringList::Add(const std::string& S) {
  Items.push_back(S);
  // Index of the string just appended, read back from the new size.
  return Count() - 1;
}

void TSyncStringList::Insert(int Index, const std::string& S) {
  CheckIndex(Index, Items.size(), true);
  Items.insert(Items.begin() + Index, S);
}

void TSyncStringList::Delete(int Index) {
  CheckIndex(Index, Items.size(), false);
  Items.erase(Items.begin() + Index);
}

const std::string& TSyncStringList::Get(int Index) const {
  CheckIndex(Index, Items.size(), false);
  return Items[Index];
}

void TSyncStringList::Put(int Index, const std::string& S) {
  CheckIndex(Index, Items.size(), false);
  Items[Index] = S;
}

// Linear scan that returns the first exact match.
int TSyncStringList::IndexOf(const std::string& S) const {
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Items[i] == S) return static_cast<int>(i);
  }
  return -1;
}
