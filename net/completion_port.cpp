#include "net/completion_port.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace cv {

// One socket bound to the port. Mu guards the descriptor and the two
// outstanding operations; Close takes the descriptor away under it, so a
// worker that still holds the handle finds it closed and does nothing.
// The fields after Mu's are guarded by the port's lock.
class TIoHandle {
 public:
  std::mutex Mu;
  int Fd = -1;
  void* Key = nullptr;
  bool Closed = false;

  TOverlapped* RecvOv = nullptr;
  char* RecvBuf = nullptr;
  uint32_t RecvLen = 0;

  TOverlapped* SendOv = nullptr;
  const iovec* SendVec = nullptr;  // the caller's, valid until the completion
  int SendCount = 0;
  iovec SendOne{};  // the buffer of a single-buffer Send

  // Port-lock fields: its ready item is queued, events gathered for it,
  // workers performing it.
  bool ReadyQueued = false;
  uint32_t ReadyEvents = 0;
  std::atomic<int> InProcess{0};  // raised under the port's lock, lowered without it
};

namespace {
constexpr int kMaxEvents = 256;

ssize_t GatherSend(int fd, const iovec* vec, int count) {
  msghdr m{};
  m.msg_iov = const_cast<iovec*>(vec);
  m.msg_iovlen = static_cast<size_t>(count);
  return ::sendmsg(fd, &m, MSG_NOSIGNAL);
}

TOverlapped readyMarker;  // its address marks a ready-handle item

// Completions that a worker's own handler produced at once (a send or receive
// that finished without waiting). The worker takes them on its next Get, so
// they cost no lock and wake no other thread.
struct TLocalQueue {
  uint64_t Port = 0;  // serial of the port this thread last took from
  std::deque<TCompletion> Items;
};
thread_local TLocalQueue tlsLocal;
std::atomic<uint64_t> portSerials{0};
}  // namespace

TCompletionPort::TCompletionPort() : serial_(++portSerials) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ >= 0 && wake_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the wake-up descriptor
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  }
}

TCompletionPort::~TCompletionPort() {
  std::unordered_set<TIoHandle*> all(handles_.begin(), handles_.end());
  for (TIoHandle* h : retired_) all.insert(h);
  for (TIoHandle* h : all) {
    if (!h->Closed && h->Fd >= 0) ::close(h->Fd);
    delete h;
  }
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
}

void TCompletionPort::Post(uint32_t bytes, void* key, TOverlapped* overlapped, bool success, int error) {
  TCompletion c{bytes, key, overlapped, success, error};
  Push(&c, 1);
}

void TCompletionPort::PostLocal(const TCompletion& c) {
  if (tlsLocal.Port == serial_) {
    tlsLocal.Items.push_back(c);
    return;
  }
  Push(&c, 1);
}

void TCompletionPort::Push(const TCompletion* items, size_t count) {
  if (count == 0) return;
  bool wake = false;
  {
    std::lock_guard lk(mu_);
    for (size_t i = 0; i < count; ++i) queue_.push_back(items[i]);
    int n = static_cast<int>(count);
    for (int i = 0; i < n && i < waiters_; ++i) cond_.notify_one();
    // More completions than waiting threads: the poller must see them too.
    if (n > waiters_ && polling_ && !wakePending_) {
      wakePending_ = true;
      wake = true;
    }
  }
  if (wake) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
  }
}

size_t TCompletionPort::QueuedCount() {
  std::lock_guard lk(mu_);
  return queue_.size();
}

bool TCompletionPort::Get(TCompletion& out, int timeoutMs) {
  if (tlsLocal.Port != serial_) {
    tlsLocal.Port = serial_;
    tlsLocal.Items.clear();
  }
  if (!tlsLocal.Items.empty()) {
    out = tlsLocal.Items.front();
    tlsLocal.Items.pop_front();
    return true;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  TCompletion done[2];
  std::unique_lock lk(mu_);
  for (;;) {
    if (!queue_.empty()) {
      TCompletion c = queue_.front();
      queue_.pop_front();
      // Pass the rest on, one waiter at a time (each taker wakes the next),
      // or to the poller when nobody waits.
      bool wakeWaiter = !queue_.empty() && waiters_ > 0;
      bool wakePoller = !queue_.empty() && waiters_ == 0 && polling_ && !wakePending_;
      if (wakePoller) wakePending_ = true;
      TIoHandle* h = nullptr;
      uint32_t events = 0;
      if (c.Overlapped == &readyMarker) {
        h = static_cast<TIoHandle*>(c.Key);
        events = h->ReadyEvents;
        h->ReadyEvents = 0;
        h->ReadyQueued = false;
        h->InProcess.fetch_add(1);
      }
      lk.unlock();
      if (wakeWaiter) cond_.notify_one();
      if (wakePoller) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
      }
      if (h == nullptr) {
        out = c;
        return true;
      }
      int got = Perform(h, events, done);
      h->InProcess.fetch_sub(1, std::memory_order_acq_rel);  // the last touch of h
      if (got > 0) {
        out = done[0];
        if (got > 1) tlsLocal.Items.push_back(done[1]);
        return true;
      }
      lk.lock();
      continue;
    }
    int left = -1;
    if (timeoutMs >= 0) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (ms <= 0) {
        if (waiters_ > 0) cond_.notify_one();  // someone else may have to poll
        return false;
      }
      left = static_cast<int>(ms);
    }
    if (!polling_) {
      polling_ = true;
      // Handles retired before this point were taken out of epoll before they
      // were retired, and every batch an earlier poller fetched was queued
      // before it gave up the role: no poll returns them any more. One that no
      // queued item and no worker holds can go.
      std::erase_if(retired_, [](TIoHandle* h) {
        if (h->ReadyQueued || h->InProcess.load(std::memory_order_acquire) != 0) return false;
        delete h;
        return true;
      });
      lk.unlock();
      Poll(left);
      lk.lock();
      polling_ = false;
      continue;
    }
    ++waiters_;
    if (timeoutMs < 0)
      cond_.wait(lk);
    else
      cond_.wait_until(lk, deadline);
    --waiters_;
  }
}

void TCompletionPort::Poll(int timeoutMs) {
  epoll_event evs[kMaxEvents];
  int n = epoll_wait(epoll_, evs, kMaxEvents, timeoutMs);
  if (n <= 0) return;
  std::lock_guard lk(mu_);
  for (int i = 0; i < n; ++i) {
    auto* h = static_cast<TIoHandle*>(evs[i].data.ptr);
    if (h == nullptr) {
      uint64_t v;
      while (::read(wake_, &v, sizeof v) > 0) {
      }
      wakePending_ = false;
      continue;
    }
    h->ReadyEvents |= evs[i].events;
    if (!h->ReadyQueued) {
      h->ReadyQueued = true;
      queue_.push_back(TCompletion{0, h, &readyMarker, true, 0});
    }
  }
}

int TCompletionPort::Perform(TIoHandle* h, uint32_t events, TCompletion* out) {
  int n = 0;
  std::lock_guard lk(h->Mu);
  if (h->Closed) return 0;
  if (h->RecvOv && (events & (EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLRDHUP))) {
    ssize_t r = ::recv(h->Fd, h->RecvBuf, h->RecvLen, 0);
    if (r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      out[n++] = r >= 0 ? TCompletion{static_cast<uint32_t>(r), h->Key, h->RecvOv, true, 0}
                        : TCompletion{0, h->Key, h->RecvOv, false, errno};
      h->RecvOv = nullptr;
    }
  }
  if (h->SendOv && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
    ssize_t r = GatherSend(h->Fd, h->SendVec, h->SendCount);
    if (r >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      out[n++] = r >= 0 ? TCompletion{static_cast<uint32_t>(r), h->Key, h->SendOv, true, 0}
                        : TCompletion{0, h->Key, h->SendOv, false, errno};
      h->SendOv = nullptr;
    }
  }
  return n;
}

TIoHandle* TCompletionPort::Associate(int fd, void* key, int& error) {
  int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    error = errno;
    return nullptr;
  }
  auto* h = new TIoHandle;
  h->Fd = fd;
  h->Key = key;
  epoll_event ev{};
  // Edge-triggered and never changed: an operation tries its system call
  // under the handle's lock before it waits, and events are handled under the
  // same lock, so no readiness is missed and no re-arming call is needed.
  ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
  ev.data.ptr = h;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    error = errno;
    delete h;
    return nullptr;
  }
  std::lock_guard lk(mu_);
  handles_.insert(h);
  return h;
}

int TCompletionPort::Recv(TIoHandle* h, TOverlapped* ov, char* buf, uint32_t len) {
  TCompletion done;
  {
    std::lock_guard lk(h->Mu);
    if (h->Closed) return EBADF;
    if (h->RecvOv) return EALREADY;
    ssize_t r = ::recv(h->Fd, buf, len, 0);
    if (r >= 0) {
      done = TCompletion{static_cast<uint32_t>(r), h->Key, ov, true, 0};
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      h->RecvOv = ov;
      h->RecvBuf = buf;
      h->RecvLen = len;
      return 0;
    } else {
      done = TCompletion{0, h->Key, ov, false, errno};
    }
  }
  PostLocal(done);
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
    std::lock_guard lk(h->Mu);
    if (h->Closed) return EBADF;
    if (h->SendOv) return EALREADY;
    ssize_t r = GatherSend(h->Fd, vec, count);
    if (r >= 0 && sentNow) {
      *sentNow = r;
      return 0;
    }
    if (r >= 0) {
      done = TCompletion{static_cast<uint32_t>(r), h->Key, ov, true, 0};
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      h->SendOv = ov;
      if (count == 1) {
        // A single buffer may live in the caller's frame: keep its address here.
        h->SendOne = vec[0];
        vec = &h->SendOne;
      }
      h->SendVec = vec;
      h->SendCount = count;
      return 0;
    } else {
      done = TCompletion{0, h->Key, ov, false, errno};
    }
  }
  PostLocal(done);
  return 0;
}

int TCompletionPort::Close(TIoHandle* h) {
  std::vector<TCompletion> aborted;
  int result;
  {
    std::lock_guard lk(h->Mu);
    if (h->Closed) return -1;
    h->Closed = true;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, h->Fd, nullptr);
    ::shutdown(h->Fd, SHUT_RDWR);
    result = ::close(h->Fd);
    h->Fd = -1;
    if (h->RecvOv) aborted.push_back(TCompletion{0, h->Key, h->RecvOv, false, ECANCELED});
    if (h->SendOv) aborted.push_back(TCompletion{0, h->Key, h->SendOv, false, ECANCELED});
    h->RecvOv = nullptr;
    h->SendOv = nullptr;
  }
  Push(aborted.data(), aborted.size());
  return result;
}

void TCompletionPort::Retire(TIoHandle* h) {
  if (h == nullptr) return;
  Close(h);
  std::lock_guard lk(mu_);
  handles_.erase(h);
  retired_.push_back(h);
}

}  // namespace cv
