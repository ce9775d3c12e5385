#pragma once
// A completion port in the manner of the one the socket engine was written
// for: a locked queue of completions that worker threads take with Get, fed by
// asynchronous receives and sends on non-blocking sockets. Each operation
// tries the system call first and waits on epoll only when it would block.
//
// There is no poller thread of its own: a thread inside Get that finds the
// queue empty becomes the poller (one at a time), runs epoll_wait, performs
// the ready I/O, queues the completions and takes the first itself. So a round
// trip costs no thread hand-over when the workers are idle.
//
// Thread contract: every member is safe from any thread. A TIoHandle stays
// valid until Retire; after Close no event and no I/O touches its file
// descriptor any more (the number may be reused by the system at once), and
// the handle's memory is reclaimed only when no poller can still hold it.

#include <sys/epoll.h>
#include <sys/uio.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace cv {

// Header of every record handed to Recv/Send; the port hands its address back
// as the completion's overlapped pointer.
struct TOverlapped {
  uint32_t Internal = 0;
};

// One completion, as GetQueuedCompletionStatus returns it.
struct TCompletion {
  uint32_t Bytes = 0;
  void* Key = nullptr;
  TOverlapped* Overlapped = nullptr;
  bool Success = true;
  int Error = 0;  // errno of a failed operation; ECANCELED when aborted by Close
};

class TIoHandle;

class TCompletionPort {
 public:
  TCompletionPort();
  ~TCompletionPort();  // frees every handle; the caller has stopped all Get callers
  TCompletionPort(const TCompletionPort&) = delete;
  TCompletionPort& operator=(const TCompletionPort&) = delete;

  // False when the system refused the epoll or eventfd descriptors.
  bool Valid() const { return epoll_ >= 0 && wake_ >= 0; }

  // Queues a completion made by the caller (like PostQueuedCompletionStatus).
  void Post(uint32_t bytes, void* key, TOverlapped* overlapped, bool success = true, int error = 0);

  // Takes the next completion, waiting at most timeoutMs (-1: no limit).
  // Returns false on time-out.
  bool Get(TCompletion& out, int timeoutMs = -1);

  // Binds a socket to the port with its completion key and makes it
  // non-blocking. Returns nullptr and sets error (errno) on failure; the
  // descriptor then stays the caller's.
  TIoHandle* Associate(int fd, void* key, int& error);

  // Start one receive / send of at most len bytes. Returns 0 when the operation
  // was issued (exactly one completion follows), else the errno of an
  // immediate failure (no completion follows). At most one receive and one
  // send may be outstanding per handle. A completion that is ready at once
  // and was started by a thread that takes from this port goes to that
  // thread's own queue: it gets it on its next Get (a worker always comes
  // back; a thread that stops calling Get must not start operations).
  int Recv(TIoHandle* h, TOverlapped* ov, char* buf, uint32_t len);
  int Send(TIoHandle* h, TOverlapped* ov, const char* buf, uint32_t len);

  // One send of the count buffers of vec, in order, gathered into a single
  // system call (count 1 .. IOV_MAX); vec and the buffers must stay valid and
  // unchanged until the completion. Like Send, it completes with the bytes
  // the system took, which may be fewer than asked: the caller sends the rest.
  // With sentNow, a send the system takes at once does not become a
  // completion: its byte count goes to *sentNow and the caller handles it
  // itself (no thread hand-over, no queue). Otherwise *sentNow is -1 and the
  // operation goes on as above (an immediate failure still completes).
  int SendV(TIoHandle* h, TOverlapped* ov, const iovec* vec, int count, int64_t* sentNow = nullptr);

  // Shuts the socket down and closes it; an outstanding receive or send
  // completes with ECANCELED. Returns close()'s result, or -1 when the handle
  // was closed before.
  int Close(TIoHandle* h);

  // The caller is done with the handle (closes it first when still open).
  void Retire(TIoHandle* h);

  // Number of queued completions (for tests and statistics).
  size_t QueuedCount();

 private:
  void Push(const TCompletion* items, size_t count);
  void PostLocal(const TCompletion& c);
  void Poll(int timeoutMs);
  // Performs the ready I/O of h; its completions (at most two) go to out,
  // their number is returned. Caller holds no lock.
  int Perform(TIoHandle* h, uint32_t events, TCompletion* out);

  const uint64_t serial_;  // tells this port's per-thread queues from a former port's at the same address
  int epoll_ = -1;
  int wake_ = -1;  // eventfd that breaks a poller out of epoll_wait

  // Guards everything below and the queue bookkeeping inside each handle.
  // A queued item is a completion, or a handle that epoll reported ready
  // (Key = the handle, Overlapped = the port's ready marker): the worker that
  // takes it performs the I/O, so the system calls run in parallel.
  std::mutex mu_;
  std::condition_variable cond_;
  std::deque<TCompletion> queue_;
  bool polling_ = false;
  bool wakePending_ = false;
  int waiters_ = 0;
  std::unordered_set<TIoHandle*> handles_;
  std::vector<TIoHandle*> retired_;
};

}  // namespace cv
