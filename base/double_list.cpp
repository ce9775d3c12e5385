/*
 * Implements a pooled node allocator and a doubly linked list of pointers built on it.
 * TNodeManager carves fixed-size nodes from malloc'd blocks chained through their first word and
 * recycles released nodes through a free list threaded the same way. TDoubleList takes its nodes,
 * including head and tail sentinels, from its own pool, and keeps a cursor with its index so
 * consecutive index lookups walk only the distance from the last position.
 */
#include "base/double_list.h"

#include <cstdlib>
#include <new>

#include <fmt/format.h>

EListError::EListError(std::string ClassName_, std::string Operation_, std::string ListName_)
    : std::runtime_error(
          fmt::format("List_Unit: {}.{} failed on list \"{}\"", ClassName_, Operation_, ListName_)),
      ClassName(std::move(ClassName_)),
      Operation(std::move(Operation_)),
      ListName(std::move(ListName_)) {}

namespace {

constexpr std::size_t kWord = sizeof(void*);
constexpr std::size_t kBlockBytes = 1024;

// A free node and a block both keep their link in their first word.
void*& LinkOf(void* p) { return *static_cast<void**>(p); }

}  // namespace

// ---------------------------------------------------------------- TNodeManager

TNodeManager::TNodeManager(std::size_t NodeSize)
    : NodeSize_(NodeSize <= kWord ? kWord : (NodeSize + kWord - 1) / kWord * kWord),
      NodesPerBlock_((kBlockBytes - kWord) / NodeSize_ < 2 ? 1 : (kBlockBytes - kWord) / NodeSize_),
      BlockSize_(NodesPerBlock_ >= 2 ? kBlockBytes : NodeSize_ + kWord) {}

// Each block's first word points to the block allocated before it, so this walk frees every block,
// newest first.
TNodeManager::~TNodeManager() {
  while (Blocks_ != nullptr) {
    void* prev = LinkOf(Blocks_);
    std::free(Blocks_);
    Blocks_ = prev;
  }
}

// Example with 8-byte pointers: a 24-byte TNode gives 42 nodes per 1024-byte block, all pushed
// onto the free list at once when it runs empty.
void* TNodeManager::Alloc() {
  if (FreeList_ == nullptr) {
    void* block = std::malloc(BlockSize_);
    if (block == nullptr) throw std::bad_alloc();
    LinkOf(block) = Blocks_;
    Blocks_ = block;
    ++BlockCount_;
    // Pushed in address order, so the highest node is handed out first.
    char* node = static_cast<char*>(block) + kWord;
    for (std::size_t i = 0; i < NodesPerBlock_; ++i, node += NodeSize_) {
      LinkOf(node) = FreeList_;
      FreeList_ = node;
    }
  }
  void* node = FreeList_;
  FreeList_ = LinkOf(node);
  return node;
}

void TNodeManager::Release(void* Node) {
  if (Node == nullptr) return;
  LinkOf(Node) = FreeList_;
  FreeList_ = Node;
}

// ----------------------------------------------------------------- TDoubleList

TDoubleList::TDoubleList(TFreeProc OnFree) : OnFree_(std::move(OnFree)), Nodes_(sizeof(TNode)) {
  // The sentinels come from the pool like items; head has no Prev and tail no Next, and neither is
  // ever counted.
  Head_ = new (Nodes_.Alloc()) TNode{nullptr, nullptr, nullptr};
  Tail_ = new (Nodes_.Alloc()) TNode{nullptr, Head_, nullptr};
  Head_->Next = Tail_;
  Cursor_ = Head_;
}

// The sentinels go back to the pool; the blocks themselves are freed when Nodes_ is destroyed.
TDoubleList::~TDoubleList() {
  if (Count_ != 0) Clear();
  Nodes_.Release(Head_);
  Nodes_.Release(Tail_);
}

void TDoubleList::Fail(const char* Operation) {
  if (Name_.empty()) Name_ = "-unnamed-";
  throw EListError("TDoubleList", Operation, Name_);
}

// Placing the cursor on the tail makes the insert go before it, and the tail's index, Count_,
// becomes the new item's index.
int TDoubleList::Add(void* Data) {
  Cursor_ = Tail_;
  CursorIndex_ = Count_;
  InsertAtCursor(Data);
  return CursorIndex_;
}

// The new node goes before the cursor and takes over the cursor's index, so CursorIndex_ stays
// right without change; a cursor on the head first moves to index 0.
void TDoubleList::InsertAtCursor(void* Data) {
  if (Cursor_ == Head_) {
    Cursor_ = Head_->Next;
    CursorIndex_ = 0;
  }
  TNode* node = new (Nodes_.Alloc()) TNode{Cursor_, Cursor_->Prev, Data};
  Cursor_->Prev->Next = node;
  Cursor_->Prev = node;
  Cursor_ = node;
  ++Count_;
}

void TDoubleList::Clear() {
  Cursor_ = Head_;
  CursorIndex_ = -1;
  // Unlink before calling OnFree so the list stays whole if OnFree throws.
  TNode* node = Head_->Next;
  while (node != Tail_) {
    TNode* next = node->Next;
    Head_->Next = next;
    next->Prev = Head_;
    --Count_;
    void* data = node->Data;
    Nodes_.Release(node);
    // OnFree runs after the node is already unlinked and released, so it sees only the data
    // pointer.
    if (OnFree_) OnFree_(data);
    node = next;
  }
  Count_ = 0;
}

void TDoubleList::DeleteAtCursor() {
  if (Cursor_ == Head_ || Cursor_ == Tail_) Fail("Delete");
  // OnFree runs before unlinking, so if it throws, the item stays in the list.
  if (OnFree_) OnFree_(Cursor_->Data);
  TNode* node = Cursor_;
  node->Prev->Next = node->Next;
  node->Next->Prev = node->Prev;
  // The following node now holds the deleted item's index, so CursorIndex_ is left as is; deleting
  // the last item leaves the cursor on the tail at the new Count_.
  Cursor_ = node->Next;
  Nodes_.Release(node);
  --Count_;
}

void TDoubleList::Delete(int Index) {
  dllPositionAtNth(Index);
  DeleteAtCursor();
}

void* TDoubleList::GetItem(int Index) {
  dllPositionAtNth(Index);
  return Cursor_->Data;
}

int TDoubleList::IndexOf(void* Data) {
  int i = 0;
  // The scan always starts from the head and does not count toward SeekSteps_.
  for (TNode* node = Head_->Next; node != Tail_; node = node->Next, ++i) {
    if (node->Data == Data) {
      Cursor_ = node;
      CursorIndex_ = i;
      return i;
    }
  }
  return -1;
}

void TDoubleList::Remove(void* Data) {
  if (IndexOf(Data) >= 0) DeleteAtCursor();
}

void TDoubleList::dllPositionAtNth(int Index) {
  if (Index < 0 || Index >= Count_) Fail("dllPositionAtNth");
  const int c = CursorIndex_;
  if (Index == c) return;
  // Start from whichever of head, cursor and tail is nearest.
  if (Index < c) {
    // Example: Count 10, cursor 7, Index 2: since 2 < 5, the walk restarts from the head and takes
    // 3 steps instead of 5 back.
    if (Index < c - Index) {
      Cursor_ = Head_;
      CursorIndex_ = -1;
    }
  } else if (Count_ - Index < Index - c) {
    Cursor_ = Tail_;
    CursorIndex_ = Count_;
  }
  while (CursorIndex_ < Index) {
    Cursor_ = Cursor_->Next;
    ++CursorIndex_;
    ++SeekSteps_;
  }
  while (CursorIndex_ > Index) {
    Cursor_ = Cursor_->Prev;
    --CursorIndex_;
    ++SeekSteps_;
  }
}
