/*
 * Gives received packets their data buffers and stamps wall-clock time. Data of 16 to 64 KiB gets
 * a block rounded up to 16, 32 or 64 KiB from one mutex-guarded store of free lists.
 * TPacketDataFree returns the block to the store when the packet is destroyed. Other sizes use
 * plain new[] and delete[].
 */
#include "net/recv_data.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "base/lock_guard.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace {

constexpr size_t kSmallestBlock = 16 * 1024;
constexpr size_t kLargestBlock = 64 * 1024;
constexpr std::array<size_t, 3> kBlocks = {kSmallestBlock, 32 * 1024, kLargestBlock};

// The blocks of each size given back, for the next packet of that size.
class TBlockStore {
 public:
  ~TBlockStore() { FreeAll(); }
  char* Take(size_t Block) {
    {
      cv::TLockGuard lk(Mu_);
      // Reuses the most recently returned block of that size; new[] runs only when the list is
      // empty, outside the lock.
      std::vector<char*>& free = Free_[Class(Block)];
      if (!free.empty()) {
        char* p = free.back();
        free.pop_back();
        return p;
      }
    }
    return new char[Block];
  }
  void Give(size_t Block, char* Data) {
    cv::TLockGuard lk(Mu_);
    Free_[Class(Block)].push_back(Data);
  }
  void FreeAll() {
    // Swapping under the lock and deleting afterwards keeps Take and Give from waiting on the
    // frees.
    std::array<std::vector<char*>, kBlocks.size()> free;
    {
      cv::TLockGuard lk(Mu_);
      free.swap(Free_);
    }
    for (const auto& blocks : free)
      for (char* p : blocks) delete[] p;
  }

 private:
  // Callers pass only kBlocks sizes, so every middle size maps to 1.
  static size_t Class(size_t Block) { return Block == kSmallestBlock ? 0 : Block == kLargestBlock ? 2 : 1; }

  cv::TMutex Mu_;
  std::array<std::vector<char*>, kBlocks.size()> Free_ GUARDED_BY(Mu_);
};

TBlockStore& Store() {
  static TBlockStore store;
  return store;
}

bool FromStore(size_t Len) { return Len >= kSmallestBlock && Len <= kLargestBlock; }

}  // namespace

size_t PacketDataCapacity(size_t Len) {
  if (!FromStore(Len)) return Len;
  // For example, 20000 rounds up to 32768. The search never reaches end because FromStore bounded
  // Len by kLargestBlock.
  return *std::find_if(kBlocks.begin(), kBlocks.end(), [&](size_t b) { return Len <= b; });
}

void FreeStoredPacketBlocks() { Store().FreeAll(); }

void TPacketDataFree::operator()(char* Data) const {
  if (Block > 0)
    Store().Give(Block, Data);
  else
    delete[] Data;
}

int64_t NowStampMs() {
  cv::TLocalTime t = cv::Now();
  const int64_t days = std::chrono::sys_days(std::chrono::year(t.Year) / t.Month / t.Day).time_since_epoch().count();
  return ((days * 24 + t.Hour) * 60 + t.Minute) * 60000 + t.Second * 1000 + t.MSec;
}

TNetRecvData::TNetRecvData(const TPacketHeader& H, const void* D, int Len, int Id, const std::string& Ip)
    : Header(H), IP(Ip.substr(0, 15)), ClientId(Id), Arrived(cv::GetTickCount()) {
  // A negative or zero Len leaves DataLen 0 and Data null.
  Header.DataLen = Len > 0 ? static_cast<uint32_t>(Len) : 0;
  if (Len <= 0) return;
  const auto len = static_cast<size_t>(Len);
  if (FromStore(len)) {
    const size_t block = PacketDataCapacity(len);
    // The deleter records the block size, so Give files the block under its own class.
    Data = TPacketData(Store().Take(block), TPacketDataFree{static_cast<uint32_t>(block)});
  } else {
    Data = TPacketData(new char[len]);
  }
  std::memcpy(Data.get(), D, len);
}

