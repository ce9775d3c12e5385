#include "net/completion_port.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace cv {

// What a thread that takes from a port keeps for itself: the completions and
// ready handles it has to deal with next, and its receive buffer.
struct TCompletionPort::TThreadState {
  uint64_t Port = 0;  // serial of the port this thread last took from
  int Set = -1;       // the epoll set it waits on
  std::deque<TLocalItem> Items;
  // Items left of the round: when it reaches 0, the thread looks at its
  // sockets and the posted items again before it takes the next item.
  size_t Round = 0;
  int SetIndex = -1;  // Set's place in sets_
  // The sockets (index, generation) whose receive this round filled its
  // buffer and left them readable: peers that keep them full.
  std::vector<std::pair<uint32_t, uint32_t>> Refilled;
  // While this thread holds such sockets, its set is lent to another's
  // (LentTo) and they are kept in its own set for them (HogSet, Kept).
  int LentTo = -1;
  bool LendFailed = false;
  int HogSet = -1;
  std::vector<std::pair<uint32_t, uint32_t>> Kept;
  std::unique_ptr<char[]> Buf;
  char* Buffer() {
    if (!Buf) Buf = std::make_unique_for_overwrite<char[]>(THREAD_BUFFER + 1);
    return Buf.get();
  }
};

namespace {

constexpr int kMaxEvents = 128;
constexpr size_t kTakeAtOnce = 8;
constexpr std::chrono::microseconds kLookAgain{50};
using Clock = std::chrono::steady_clock;
constexpr uint64_t kWakeTag = ~uint64_t{0};
// A lent set inside another (its index in the low half); handle generations
// stay below kSetGen, so no handle's tag looks like one.
constexpr uint32_t kSetGen = 0xFFFFFFF0u;
constexpr uint32_t kSocketEvents = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
std::atomic<uint64_t> portSerials{0};

uint64_t Tag(uint32_t index, uint32_t gen) { return (uint64_t{gen} << 32) | index; }
uint64_t SetTag(int index) { return Tag(static_cast<uint32_t>(index), kSetGen); }
uint32_t NextGen(uint32_t gen) { return gen + 1 >= kSetGen ? 1 : gen + 1; }

ssize_t GatherSend(int fd, const iovec* vec, int count) {
  // One buffer needs no message header: a cheaper call.
  if (count == 1) return ::send(fd, vec[0].iov_base, vec[0].iov_len, MSG_NOSIGNAL);
  msghdr m{};
  m.msg_iov = const_cast<iovec*>(vec);
  m.msg_iovlen = static_cast<size_t>(count);
  return ::sendmsg(fd, &m, MSG_NOSIGNAL);
}

size_t TotalOf(const iovec* vec, int count) {
  size_t n = 0;
  for (int i = 0; i < count; ++i) n += vec[i].iov_len;
  return n;
}

bool WouldBlock(int e) { return e == EAGAIN || e == EWOULDBLOCK; }

// How many posted items a look may take beside the held items of its round:
// as many again, and a few at the least, so that neither a flood of receives
// starves the closes waiting behind it nor a pile of posted items the sockets.
size_t PostedShare(size_t held) { return std::max(held, kTakeAtOnce); }

}  // namespace

TCompletionPort::TThreadState& TCompletionPort::Local() {
  thread_local TThreadState state;
  return state;
}

TCompletionPort::TCompletionPort()
    : serial_(++portSerials), chunks_(std::make_unique<std::atomic<TIoHandle*>[]>(kMaxChunks)) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC | EFD_SEMAPHORE);
  if (epoll_ >= 0 && wake_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;  // level: readable while posted items wait
    ev.data.u64 = kWakeTag;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    sets_.push_back(epoll_);
  }
}

void TCompletionPort::UseWorkerSets(int count) {
  if (count <= 1 || setCount_ != 1 || sets_.size() != 1) return;
  setCount_ = count;
  // One post wakes one waiting worker, not every set's.
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLEXCLUSIVE;
  ev.data.u64 = kWakeTag;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, wake_, nullptr);
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  for (int i = 1; i < count; ++i) {
    const int set = epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) return;  // Valid() says so
    epoll_ctl(set, EPOLL_CTL_ADD, wake_, &ev);
    sets_.push_back(set);
  }
  for (int i = 0; i < count; ++i) {
    const int set = epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) return;  // Valid() says so
    hogSets_.push_back(set);
  }
}

TCompletionPort::~TCompletionPort() {
  for (auto& chunk : chunkOwners_) {
    for (uint32_t i = 0; i < kChunk; ++i)
      if (!chunk[i].Closed && chunk[i].Fd >= 0) ::close(chunk[i].Fd);
  }
  if (wake_ >= 0) ::close(wake_);
  for (int set : sets_) ::close(set);
  for (int set : hogSets_) ::close(set);
  if (sets_.empty() && epoll_ >= 0) ::close(epoll_);
}

TIoHandle* TCompletionPort::HandleAt(uint32_t index) const {
  if ((index >> kChunkBits) >= kMaxChunks) return nullptr;
  TIoHandle* chunk = chunks_[index >> kChunkBits].load(std::memory_order_acquire);
  return chunk ? chunk + (index & (kChunk - 1)) : nullptr;
}

void TCompletionPort::Post(uint32_t bytes, void* key, TOverlapped* overlapped, bool success, int error) {
  TCompletion c{bytes, key, overlapped, success, error, nullptr};
  Push(&c, 1);
}

void TCompletionPort::Push(const TCompletion* items, size_t count) {
  if (count == 0) return;
  {
    TLockGuard lk(mu_);
    for (size_t i = 0; i < count; ++i) posted_.push_back(TLocalItem{items[i]});
    postedCount_.store(posted_.size());
  }
  WakeUnlessAwake();
}

void TCompletionPort::WakeUnlessAwake() {
  // A worker inside Get takes posted work before it sleeps or leaves (see
  // TAwake), so the poster pays for no wake-up while one is busy there.
  if (awake_.load() == 0) Wake();
}

void TCompletionPort::Wake() {
  // At most one wake-up is on its way; the worker it reaches passes it on
  // while items are left (TakePosted). A thread that posts a thousand items
  // in a row thus pays for a wake-up only when no worker is already coming.
  if (wakePending_.exchange(true)) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
}

void TCompletionPort::PostLocal(const TCompletion& c) {
  TThreadState& t = Local();
  if (t.Port == serial_) {
    t.Items.push_back(TLocalItem{c});
    return;
  }
  Push(&c, 1);
}

bool TCompletionPort::PostReady(TIoHandle* h) {
  TLocalItem item;
  item.Ready = true;
  item.Index = h->Index;
  item.Gen = h->Gen;
  TThreadState& t = Local();
  if (t.Port == serial_) {
    t.Items.push_back(item);
    return true;
  }
  {
    TLockGuard lk(mu_);
    posted_.push_back(item);
    postedCount_.store(posted_.size());
  }
  WakeUnlessAwake();
  return false;
}

bool TCompletionPort::TakeEvents(const epoll_event* evs, int n, int depth) {
  TThreadState& t = Local();
  bool woken = false;
  for (int i = 0; i < n; ++i) {
    const uint64_t tag = evs[i].data.u64;
    if (tag == kWakeTag) {
      woken = true;
      continue;
    }
    TLocalItem item;
    item.Index = static_cast<uint32_t>(tag);
    item.Gen = static_cast<uint32_t>(tag >> 32);
    if (item.Gen == kSetGen) {
      // Another worker's set, lent to this one's: its events are served here.
      if (depth >= setCount_ || item.Index >= sets_.size()) continue;
      epoll_event lent[kMaxEvents];
      const int k = epoll_wait(sets_[item.Index], lent, kMaxEvents, 0);
      if (k > 0 && TakeEvents(lent, k, depth + 1)) woken = true;
      continue;
    }
    item.Ready = true;
    item.Events = evs[i].events;
    t.Items.push_back(item);
  }
  return woken;
}

void TCompletionPort::Lend(TThreadState& t, bool on) {
  if (!on) {
    // The kept sockets go home first: from then on the set's owner sees them. Each is added to
    // its home set before it leaves this thread's own (in both for a moment, which Perform's
    // lock makes harmless); one the home set cannot take (the system short of memory or
    // watches) stays kept, and the set stays lent, so this thread still serves it.
    std::vector<std::pair<uint32_t, uint32_t>> stay;
    for (const auto& [index, gen] : t.Kept) {
      TIoHandle* h = HandleAt(index);
      TLockGuard lk(h->Mu);
      if (h->Gen != gen || h->Closed || h->Set != t.HogSet) continue;
      epoll_event ev{};
      ev.events = kSocketEvents;
      ev.data.u64 = Tag(index, gen);
      if (epoll_ctl(h->Home, EPOLL_CTL_ADD, h->Fd, &ev) != 0) {
        stay.emplace_back(index, gen);
        continue;
      }
      epoll_ctl(t.HogSet, EPOLL_CTL_DEL, h->Fd, nullptr);
      h->Set = h->Home;
    }
    t.Kept = std::move(stay);
    if (!t.Kept.empty()) return;
    epoll_ctl(t.LentTo, EPOLL_CTL_DEL, t.Set, nullptr);
    t.LentTo = -1;
    return;
  }
  if (t.SetIndex < 0 || t.HogSet < 0 || sets_.size() < 2 || t.LendFailed) return;
  // To the next worker's set; when that one's is already lent (in turn) to
  // this one's, the system refuses the loop and the one after is asked.
  epoll_event ev{};
  ev.events = EPOLLIN;  // level: readable while the lent set holds events
  ev.data.u64 = SetTag(t.SetIndex);
  for (size_t k = 1; k < sets_.size(); ++k) {
    const int to = sets_[(static_cast<size_t>(t.SetIndex) + k) % sets_.size()];
    if (epoll_ctl(to, EPOLL_CTL_ADD, t.Set, &ev) == 0) {
      t.LentTo = to;
      return;
    }
  }
  t.LendFailed = true;  // every other worker's set holds this one's: keep it
}

void TCompletionPort::Keep(TThreadState& t, uint32_t index, uint32_t gen) {
  TIoHandle* h = HandleAt(index);
  if (h == nullptr) return;
  TLockGuard lk(h->Mu);
  if (h->Gen != gen || h->Closed || h->Set == t.HogSet) return;
  epoll_event ev{};
  ev.events = kSocketEvents;
  ev.data.u64 = Tag(index, gen);
  // Added to this thread's own set before it leaves the one it is in (in
  // both for a moment, which Perform's lock makes harmless), as on its way
  // home in Lend: one that set cannot take (the system short of memory or
  // watches) simply stays where it is. Registered anew, the socket reports
  // what it holds as a new edge.
  if (epoll_ctl(t.HogSet, EPOLL_CTL_ADD, h->Fd, &ev) != 0) return;
  epoll_ctl(h->Set, EPOLL_CTL_DEL, h->Fd, nullptr);
  h->Set = t.HogSet;
  t.Kept.emplace_back(index, gen);
}

size_t TCompletionPort::QueuedCount() {
  TLockGuard lk(mu_);
  return posted_.size();
}

uint32_t TCompletionPort::ReceiveCalls(TIoHandle* h) {
  TLockGuard lk(h->Mu);
  return h->RecvCalls;
}

bool TCompletionPort::TakePosted(bool woken, size_t share) {
  if (woken) {
    uint64_t v = 0;
    if (::read(wake_, &v, sizeof v) != sizeof v) return false;  // another worker took it
    // Cleared before the queue is looked at: an item posted from now on
    // either is seen below or brings a wake-up of its own.
    wakePending_.store(false);
  }
  TThreadState& t = Local();
  bool more;
  {
    TLockGuard lk(mu_);
    if (posted_.empty()) return false;
    // Half of what waits, up to the share: one hand-over carries a burst of
    // small sends or of closes, and what is left goes to the next worker,
    // side by side with this one.
    const size_t take = std::clamp(posted_.size() / 2, size_t{1}, share);
    for (size_t i = 0; i < take; ++i) {
      t.Items.push_back(posted_.front());
      posted_.pop_front();
    }
    more = !posted_.empty();
    postedCount_.store(posted_.size());
  }
  if (more) Wake();
  return true;
}

void TCompletionPort::Join(TThreadState& t) {
  t.Port = serial_;
  t.Items.clear();
  t.Round = 0;
  t.Refilled.clear();
  t.LentTo = -1;
  t.LendFailed = false;
  t.Kept.clear();
  t.SetIndex = sets_.empty() ? -1 : static_cast<int>(claims_.fetch_add(1) % sets_.size());
  t.Set = t.SetIndex < 0 ? -1 : sets_[static_cast<size_t>(t.SetIndex)];
  t.HogSet = t.SetIndex < 0 || hogSets_.empty() ? -1 : hogSets_[static_cast<size_t>(t.SetIndex)];
}

bool TCompletionPort::Get(TCompletion& out, int timeoutMs) {
  TThreadState& t = Local();
  if (t.Port != serial_) Join(t);
  const auto deadline = timeoutMs < 0 ? Clock::time_point{} : Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Counted as awake only from the moment it looks at the sockets and the
  // posted items: a thread that returns what it already holds takes no part.
  TAwake awake(*this);
  TSpin spin;
  for (;;) {
    if (ServeRound(t, out)) return true;
    awake.Enter();
    if (Rebalance(t)) {
      LookAtKept(t);
      continue;
    }
    int left = -1;
    if (timeoutMs >= 0) {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      left = ms > 0 ? static_cast<int>(ms) : 0;
    }
    if (!Look(t, awake, spin, left)) return false;
    if (t.Items.empty() && left == 0) return false;
  }
}

bool TCompletionPort::ServeRound(TThreadState& t, TCompletion& out) {
  // The round ends before the items that came during it: the sockets and
  // the posted items are looked at again first (see Fairness).
  while (!t.Items.empty() && t.Round > 0) {
    --t.Round;
    const TLocalItem item = t.Items.front();
    t.Items.pop_front();
    if (!item.Ready) {
      out = item.C;
      return true;
    }
    TCompletion done[kMaxPerformed];
    const int n = Perform(item.Index, item.Gen, item.Events, done);
    if (n == 0) continue;
    out = done[0];
    // The same socket's other completions: still this item's turn, in order.
    for (int i = n - 1; i > 0; --i) {
      t.Items.push_front(TLocalItem{done[i]});
      ++t.Round;
    }
    return true;
  }
  return false;
}

bool TCompletionPort::Rebalance(TThreadState& t) {
  // A socket that stays full keeps this thread busy for as long as its
  // peer likes: it moves to a set of this thread's own, and the thread's
  // set goes to another worker meanwhile, so that the other sockets wait
  // neither for its turns nor for this thread while the system runs others
  // (a thread that never sleeps is the first to be put off). All comes
  // back once no socket of this thread stays full.
  const bool hog = !t.Refilled.empty() && !t.Items.empty();
  if (hog) {
    if (t.LentTo < 0) Lend(t, true);
    if (t.LentTo >= 0)
      for (const auto& [index, gen] : t.Refilled) Keep(t, index, gen);
  } else {
    t.LendFailed = false;
    if (t.LentTo >= 0) Lend(t, false);
  }
  t.Refilled.clear();
  return t.LentTo >= 0;
}

void TCompletionPort::LookAtKept(TThreadState& t) {
  epoll_event own[kMaxEvents];
  const int k = epoll_wait(t.HogSet, own, kMaxEvents, 0);
  if (k > 0) TakeEvents(own, k, 0);
  if (postedCount_.load() > 0) TakePosted(false, PostedShare(t.Items.size()));
  t.Round = t.Items.size();
}

bool TCompletionPort::Look(TThreadState& t, TAwake& awake, TSpin& spin, int left) {
  // Items still held (the next round's) or posted work waiting: look at
  // the sockets without sleeping, then take it. Before sleeping, this
  // thread stops counting as awake and looks once more, so a post made
  // meanwhile either is seen here or wakes a worker itself.
  bool posted = postedCount_.load() > 0;
  int wait = posted || !t.Items.empty() ? 0 : left;
  if (wait != 0) {
    // Before sleeping, keep looking for a short while: an answer that is
    // on its way arrives without the cost of a sleep and a wake-up on
    // either side.
    const auto now = Clock::now();
    if (!spin.Spun) {
      spin.Spun = true;
      spin.End = now + kLookAgain;
    }
    if (now < spin.End) wait = 0;
  }
  if (wait != 0) {
    awake.Leave();
    posted = postedCount_.load() > 0;
    if (posted) {
      awake.Enter();
      wait = 0;
    }
  }
  epoll_event evs[kMaxEvents];
  const int n = epoll_wait(t.Set, evs, kMaxEvents, wait);
  awake.Enter();
  if (n < 0 && errno != EINTR) return false;
  const bool woken = TakeEvents(evs, n, 0);
  if (woken || posted) TakePosted(woken, PostedShare(t.Items.size()));
  t.Round = t.Items.size();
  return true;
}

TCompletionPort::TAwake::~TAwake() {
  // This thread goes off to deal with its completion: posted work that
  // waits needs a worker that is on its way (a poster may have counted on
  // this thread).
  if (!in_) return;
  Leave();
  if (port_.postedCount_.load() > 0) port_.Wake();
}

int TCompletionPort::Perform(uint32_t index, uint32_t gen, uint32_t events, TCompletion* out) {
  TIoHandle* h = HandleAt(index);
  if (h == nullptr) return 0;
  int n = 0;
  TLockGuard lk(h->Mu);
  if (h->Gen != gen || h->Closed) return 0;  // an event for a socket that is gone
  if (events & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP)) h->Readable = true;
  if (events & (EPOLLERR | EPOLLHUP | EPOLLRDHUP)) h->PeerGone = true;
  if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) h->Writable = true;
  bool again = false;
  TCompletion received;
  bool hasReceived = false;
  if (h->RecvOv && h->Readable) {
    char* buf = h->RecvBuf ? h->RecvBuf : Local().Buffer();
    ++h->RecvCalls;
    const ssize_t r = ::recv(h->Fd, buf, h->RecvLen, 0);
    if (r >= 0) {
      // Less than asked for: the socket is empty now, and says so by an edge
      // when more arrives; unless the peer's end came with the data, which
      // the next receive reads as 0 bytes.
      if (r > 0 && static_cast<uint32_t>(r) < h->RecvLen && !h->PeerGone) h->Readable = false;
      h->Filled = r > 0 && static_cast<uint32_t>(r) == h->RecvLen;
      received = TCompletion{static_cast<uint32_t>(r), h->Key, h->RecvOv, true, 0, buf};
      hasReceived = true;
      h->RecvOv = nullptr;
    } else if (WouldBlock(errno)) {
      h->Readable = false;
    } else if (errno == EINTR) {
      again = true;
    } else {
      received = TCompletion{0, h->Key, h->RecvOv, false, errno, buf};
      hasReceived = true;
      h->RecvOv = nullptr;
    }
  }
  // The watch is reported once no receive is outstanding, and before a
  // receive that ends now: the peer's end is no edge that comes again, so a
  // watch passed over here would wait for good, while the connection read
  // the departed peer's backlog a receive at a time.
  if (h->GoneOv && h->PeerGone && !h->RecvOv) {
    out[n++] = TCompletion{0, h->Key, h->GoneOv, true, 0, nullptr};
    h->GoneOv = nullptr;
  }
  if (hasReceived) out[n++] = received;
  if (h->SendOv && h->Writable) {
    const ssize_t r = GatherSend(h->Fd, h->SendVec, h->SendCount);
    if (r >= 0) {
      if (static_cast<size_t>(r) < TotalOf(h->SendVec, h->SendCount)) h->Writable = false;
      out[n++] = TCompletion{static_cast<uint32_t>(r), h->Key, h->SendOv, true, 0, nullptr};
      h->SendOv = nullptr;
    } else if (WouldBlock(errno)) {
      h->Writable = false;
    } else if (errno == EINTR) {
      again = true;
    } else {
      out[n++] = TCompletion{0, h->Key, h->SendOv, false, errno, nullptr};
      h->SendOv = nullptr;
    }
  }
  if (again) PostReady(h);
  return n;
}

TIoHandle* TCompletionPort::Associate(int fd, void* key, int& error) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    error = errno;
    return nullptr;
  }
  uint32_t index;
  {
    TLockGuard lk(tableMu_);
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (used_ >= kChunk * kMaxChunks) {
        error = EMFILE;
        return nullptr;
      }
      index = used_++;
      if ((index & (kChunk - 1)) == 0) {
        chunkOwners_.push_back(std::make_unique<TIoHandle[]>(kChunk));
        TIoHandle* chunk = chunkOwners_.back().get();
        for (uint32_t i = 0; i < kChunk; ++i) chunk[i].Index = index + i;
        chunks_[index >> kChunkBits].store(chunk, std::memory_order_release);
      }
    }
  }
  TIoHandle* h = HandleAt(index);
  TLockGuard lk(h->Mu);
  h->Gen = NextGen(h->Gen);
  h->Fd = fd;
  h->Set = h->Home = sets_.empty() ? -1 : sets_[nextSet_.fetch_add(1) % sets_.size()];
  h->Key = key;
  h->Closed = false;
  // A fresh socket may already hold data; registering it reports that as an
  // edge, so nothing is tried before.
  h->Readable = false;
  h->Writable = true;
  h->PeerGone = false;
  h->Filled = false;
  h->RecvOv = h->SendOv = h->GoneOv = nullptr;
  h->RecvCalls = 0;
  epoll_event ev{};
  // Edge-triggered and never changed: the flags above carry the state
  // between edges, and every edge is handled under the handle's lock.
  ev.events = kSocketEvents;
  ev.data.u64 = Tag(index, h->Gen);
  if (epoll_ctl(h->Set, EPOLL_CTL_ADD, fd, &ev) != 0) {
    error = errno;
    h->Closed = true;
    h->Fd = -1;
    h->Key = nullptr;
    TLockGuard tl(tableMu_);
    free_.push_back(index);
    return nullptr;
  }
  return h;
}

int TCompletionPort::Recv(TIoHandle* h, TOverlapped* ov, char* buf, uint32_t len) {
  if (buf == nullptr && len > THREAD_BUFFER) return EINVAL;
  TLockGuard lk(h->Mu);
  if (h->Closed) return EBADF;
  if (h->RecvOv) return EALREADY;
  h->RecvOv = ov;
  h->RecvBuf = buf;
  h->RecvLen = len;
  // Data known to be waiting is read by a worker (this thread's next Get when
  // it is one), else the next edge brings a worker. After a receive that
  // filled its buffer that is a peer that keeps the socket full.
  if (h->Readable && PostReady(h) && h->Filled) Local().Refilled.emplace_back(h->Index, h->Gen);
  return 0;
}

int TCompletionPort::Send(TIoHandle* h, TOverlapped* ov, const char* buf, uint32_t len) {
  iovec one{const_cast<char*>(buf), len};
  return SendV(h, ov, &one, 1);
}

int TCompletionPort::SendV(TIoHandle* h, TOverlapped* ov, const iovec* vec, int count, int64_t* sentNow) {
  if (sentNow) *sentNow = -1;
  if (count < 1 || count > IOV_MAX) return EINVAL;
  TCompletion done;
  {
    TLockGuard lk(h->Mu);
    if (h->Closed) return EBADF;
    if (h->SendOv) return EALREADY;
    ssize_t r = -1;
    int err = EAGAIN;
    if (h->Writable) {
      r = GatherSend(h->Fd, vec, count);
      err = r < 0 ? errno : 0;
    }
    if (r >= 0) {
      if (static_cast<size_t>(r) < TotalOf(vec, count)) h->Writable = false;
      if (sentNow) {
        *sentNow = r;
        return 0;
      }
      done = TCompletion{static_cast<uint32_t>(r), h->Key, ov, true, 0, nullptr};
    } else if (WouldBlock(err) || err == EINTR) {
      if (err != EINTR) h->Writable = false;
      StartSend(h, ov, vec, count);
      return 0;
    } else {
      done = TCompletion{0, h->Key, ov, false, err, nullptr};
    }
  }
  PostLocal(done);
  return 0;
}

int TCompletionPort::WatchGone(TIoHandle* h, TOverlapped* ov) {
  TLockGuard lk(h->Mu);
  if (h->Closed) return EBADF;
  const int result = h->GoneOv ? EALREADY : 0;
  if (!h->GoneOv) h->GoneOv = ov;
  // Gone already: the edge that said so has passed, a worker reports the
  // watch (the one asked now, or the one already on).
  if (h->PeerGone) PostReady(h);
  return result;
}

int TCompletionPort::DeferSendV(TIoHandle* h, TOverlapped* ov, const iovec* vec, int count) {
  if (count < 1 || count > IOV_MAX) return EINVAL;
  TLockGuard lk(h->Mu);
  if (h->Closed) return EBADF;
  if (h->SendOv) return EALREADY;
  StartSend(h, ov, vec, count);
  return 0;
}

void TCompletionPort::StartSend(TIoHandle* h, TOverlapped* ov, const iovec* vec, int count) {
  h->SendOv = ov;
  if (count == 1) {
    // A single buffer may live in the caller's frame: keep its address here.
    h->SendOne = vec[0];
    vec = &h->SendOne;
  }
  h->SendVec = vec;
  h->SendCount = count;
  // Room known: a worker sends (this thread's next Get when it is one), else
  // the next edge brings one.
  if (h->Writable) PostReady(h);
}

void TCompletionPort::Leave() {
  TThreadState& t = Local();
  if (t.Port != serial_) return;
  if (t.LentTo >= 0) Lend(t, false);
  t.Port = 0;
  if (t.Items.empty()) return;
  {
    TLockGuard lk(mu_);
    posted_.insert(posted_.end(), t.Items.begin(), t.Items.end());
    postedCount_.store(posted_.size());
  }
  t.Items.clear();
  Wake();
}

bool TCompletionPort::IsWorker() const { return Local().Port == serial_; }

int64_t TCompletionPort::TrySendV(TIoHandle* h, const iovec* vec, int count) {
  if (count < 1 || count > IOV_MAX) return -EINVAL;
  TLockGuard lk(h->Mu);
  if (h->Closed) return -EBADF;
  if (h->SendOv) return -EALREADY;
  if (!h->Writable) return 0;
  const ssize_t r = GatherSend(h->Fd, vec, count);
  if (r >= 0) {
    if (static_cast<size_t>(r) < TotalOf(vec, count)) h->Writable = false;
    return r;
  }
  // Any other failure is left to the send operation that follows, which
  // reports it as its completion.
  if (WouldBlock(errno)) h->Writable = false;
  return 0;
}

int TCompletionPort::Close(TIoHandle* h) {
  TCompletion aborted[3];
  size_t n = 0;
  int result;
  {
    TLockGuard lk(h->Mu);
    if (h->Closed) return -1;
    h->Closed = true;
    epoll_ctl(h->Set, EPOLL_CTL_DEL, h->Fd, nullptr);
    ::shutdown(h->Fd, SHUT_RDWR);
    result = ::close(h->Fd);
    h->Fd = -1;
    if (h->RecvOv) aborted[n++] = TCompletion{0, h->Key, h->RecvOv, false, ECANCELED, h->RecvBuf};
    if (h->SendOv) aborted[n++] = TCompletion{0, h->Key, h->SendOv, false, ECANCELED, nullptr};
    if (h->GoneOv) aborted[n++] = TCompletion{0, h->Key, h->GoneOv, false, ECANCELED, nullptr};
    h->RecvOv = nullptr;
    h->SendOv = nullptr;
    h->GoneOv = nullptr;
  }
  Push(aborted, n);
  return result;
}

void TCompletionPort::Retire(TIoHandle* h) {
  if (h == nullptr) return;
  Close(h);
  {
    TLockGuard lk(h->Mu);
    h->Gen = NextGen(h->Gen);  // events still on their way name the old generation
    h->Key = nullptr;
  }
  TLockGuard lk(tableMu_);
  free_.push_back(h->Index);
}

}  // namespace cv
