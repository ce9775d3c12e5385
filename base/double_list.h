#pragma once
// TNodeManager: a pool of equal-sized nodes cut from 1024-byte blocks.
// TDoubleList: a doubly linked list of pointers with a remembered cursor, so
// walking by ascending (or descending) index costs one step per item.
//
// Thread contract: neither class locks anything; the owner serialises every
// use (the hash lists and the connection engine hold their own locks).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// Raised by TDoubleList for an index outside the items or a delete at a
// sentinel. The list is left as it was.
class EListError : public std::runtime_error {
 public:
  EListError(std::string ClassName, std::string Operation, std::string ListName);
  const std::string UnitName = "List_Unit";
  const std::string ClassName;
  const std::string Operation;  // "dllPositionAtNth" or "Delete"
  const std::string ListName;   // "-unnamed-" when the list had no name
};

// Nodes go back to the pool, never to the memory manager, until the pool is
// destroyed; the most recently released node is handed out first. Each block
// starts with one machine word linking it to the block allocated before it.
class TNodeManager {
 public:
  // NodeSize is raised to the machine word when smaller, else to the next
  // multiple of it (a free node keeps its link in its first word).
  explicit TNodeManager(std::size_t NodeSize);
  ~TNodeManager();  // frees every block
  TNodeManager(const TNodeManager&) = delete;
  TNodeManager& operator=(const TNodeManager&) = delete;

  // A node of NodeSize() bytes, not zeroed. Throws std::bad_alloc.
  void* Alloc();
  // Returns Node to the pool; nullptr is ignored.
  void Release(void* Node);

  std::size_t NodeSize() const { return NodeSize_; }
  std::size_t NodesPerBlock() const { return NodesPerBlock_; }
  std::size_t BlockSize() const { return BlockSize_; }
  std::size_t BlockCount() const { return BlockCount_; }

 private:
  std::size_t NodeSize_;
  void* FreeList_ = nullptr;
  std::size_t NodesPerBlock_;
  void* Blocks_ = nullptr;
  std::size_t BlockSize_;
  std::size_t BlockCount_ = 0;
};

// Owns its nodes; owns its items only as far as OnFree frees them.
class TDoubleList {
 public:
  using TFreeProc = std::function<void(void*)>;

  explicit TDoubleList(TFreeProc OnFree = nullptr);
  virtual ~TDoubleList();  // Clear() (OnFree for each item), then the pool
  TDoubleList(const TDoubleList&) = delete;
  TDoubleList& operator=(const TDoubleList&) = delete;

  // Appends Data and returns its index (the former Count()). The cursor ends
  // on the new item.
  int Add(void* Data);
  // Deletes every item in list order, calling OnFree for each.
  void Clear();
  // Deletes item Index (OnFree first); the cursor moves to the following
  // item, which now has the same index. Throws EListError outside the items.
  void Delete(int Index);
  // Item Index; throws EListError ("dllPositionAtNth") outside the items.
  void* GetItem(int Index);
  // Index of the first item equal to Data (the cursor moves there), or -1
  // with the cursor unchanged.
  int IndexOf(void* Data);
  // Deletes the first item equal to Data; absent data is ignored.
  void Remove(void* Data);

  int Count() const { return Count_; }
  // -1 on the head sentinel, Count() on the tail sentinel.
  int CursorIndex() const { return CursorIndex_; }
  const std::string& Name() const { return Name_; }
  // Node steps taken by every seek so far; lets tests check that walks by
  // index stay linear.
  std::uint64_t SeekSteps() const { return SeekSteps_; }

 private:
  struct TNode {
    TNode* Next;
    TNode* Prev;
    void* Data;
  };

  void dllPositionAtNth(int Index);
  void InsertAtCursor(void* Data);
  void DeleteAtCursor();
  [[noreturn]] void Fail(const char* Operation);

  int Count_ = 0;
  TNode* Cursor_;
  int CursorIndex_ = -1;
  TFreeProc OnFree_;
  TNode* Head_;
  std::string Name_;
  TNode* Tail_;
  TNodeManager Nodes_;
  std::uint64_t SeekSteps_ = 0;
};
