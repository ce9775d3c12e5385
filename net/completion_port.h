#pragma once
// A completion port in the manner of the one the socket engine was written
// for, over epoll: a worker that epoll hands a ready socket performs its I/O
// and gets the completion at once, on the same thread, with no hand-over and
// no shared queue. A team of workers gets one epoll set each (UseWorkerSets),
// so a connection's I/O stays on one thread and no worker waits on another's
// set; without it, all share one set. Sockets are registered edge-triggered
// once; each handle remembers whether its socket is known to be readable or
// writable, so an operation makes its system call only when it can succeed
// (a receive that filled less than it asked for is not tried again until the
// socket reports new data). Completions that are not the fruit of I/O (Post,
// an aborted operation, a send handed over by another thread) travel through
// a small locked queue and an eventfd that every set watches; one wake-up is
// on its way at a time, and each worker it reaches passes it on while items
// are left, so a burst of posts costs the poster one wake-up. A worker that
// runs out of work keeps looking for a few tens of microseconds before it
// sleeps: an answer already on its way then costs neither side a sleep and a
// wake-up.
//
// Fairness: a worker serves what it holds in rounds. A round is what it held
// when it last looked at its sockets and the posted items; a socket that is
// still readable after its receive (a peer that keeps it full) goes behind
// the others, and the work that arrives during a round (such a socket's next
// receive among it) waits until the worker has looked again. So one flooding
// connection gets one receive per round. Each look also takes a share of the
// posted items (half of those waiting, as many as the round holds of its own
// and a few at the least), so the closes of a churn of connections keep pace
// with a flood of receives, and what is left goes to the other workers side
// by side. A worker that floods never sleeps, and the system puts a thread
// that never sleeps off first when the processors are busy: while it holds a
// socket that stays full, that socket moves to a set of the worker's own, its
// set is lent to another worker's (added to it, so that worker's wait reports
// it and serves its events), and it serves only what it holds, its full
// sockets and the posted items. All comes back once no socket of its stays
// full. A socket moves by joining its new set before it leaves the old one,
// so a set that refuses it (the system short of memory or watches) leaves it
// where it was, watched.
//
// Thread contract: every member is safe from any thread. A TIoHandle stays
// valid (its memory) as long as the port; after Close no event and no I/O
// touches its file descriptor any more (the number may be reused by the
// system at once); after Retire the handle may be handed out again, and any
// event still on its way for the old socket is dropped.

#include <sys/epoll.h>
#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "base/lock_guard.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"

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
  // A receive's data: the caller's buffer, or the worker's own (see Recv).
  char* Buffer = nullptr;
};

// One socket bound to the port. Mu guards its state: an operation is
// started, performed, aborted and the handle recycled under it, so a worker
// that holds an event for a closed or recycled handle finds that out (Closed,
// another Gen) and does nothing. Users only pass handles back to the port.
class TIoHandle {
 public:
  TMutex Mu;
  uint32_t Index = 0;  // fixed when its chunk is made
  uint32_t Gen GUARDED_BY(Mu) = 0;  // raised when the handle is recycled; events carry it
  int Fd GUARDED_BY(Mu) = -1;
  int Set GUARDED_BY(Mu) = -1;   // the epoll set the socket is registered in
  int Home GUARDED_BY(Mu) = -1;  // the set it was dealt to (Set, unless kept aside)
  void* Key GUARDED_BY(Mu) = nullptr;
  bool Closed GUARDED_BY(Mu) = true;
  // What the last system call or event said of the socket: a receive or send
  // is tried only while it can make progress, and an edge of epoll (new data,
  // new room) sets the flag again.
  bool Readable GUARDED_BY(Mu) = false;
  bool Writable GUARDED_BY(Mu) = false;
  // The peer has shut down its end (or the socket failed): a short read no
  // longer means the socket is empty, because the end of the stream is still
  // to be read and no further edge announces it.
  bool PeerGone GUARDED_BY(Mu) = false;
  // The last receive filled all it asked for: the socket may well hold more.
  bool Filled GUARDED_BY(Mu) = false;

  TOverlapped* RecvOv GUARDED_BY(Mu) = nullptr;
  char* RecvBuf GUARDED_BY(Mu) = nullptr;  // nullptr: the performing worker's own buffer
  uint32_t RecvLen GUARDED_BY(Mu) = 0;
  uint32_t RecvCalls GUARDED_BY(Mu) = 0;

  // The watch of a socket that receives nothing for now (see WatchGone).
  TOverlapped* GoneOv GUARDED_BY(Mu) = nullptr;

  TOverlapped* SendOv GUARDED_BY(Mu) = nullptr;
  const iovec* SendVec GUARDED_BY(Mu) = nullptr;  // the caller's, valid until the completion
  int SendCount GUARDED_BY(Mu) = 0;
  iovec SendOne GUARDED_BY(Mu){};  // the buffer of a single-buffer Send
};

class TCompletionPort {
 public:
  // Bytes a receive may ask for into the worker's own buffer (one more byte
  // stays free behind them).
  static constexpr uint32_t THREAD_BUFFER = 65536;

  TCompletionPort();
  ~TCompletionPort();  // closes every socket still open; the caller has stopped all Get callers
  TCompletionPort(const TCompletionPort&) = delete;
  TCompletionPort& operator=(const TCompletionPort&) = delete;

  // False when the system refused the epoll or eventfd descriptors.
  bool Valid() const {
    return epoll_ >= 0 && wake_ >= 0 && static_cast<int>(sets_.size()) == setCount_ &&
           (setCount_ == 1 || static_cast<int>(hogSets_.size()) == setCount_);
  }

  // Gives each of count workers its own set of sockets: sockets are dealt
  // out to the sets in turn, and each thread that takes from the port waits
  // on one set (the first count threads on a set each; any more share). A
  // connection's I/O then stays on one thread, and the workers never queue
  // behind one another in the system. Posted completions still reach any
  // worker. To be called once, before the first Associate or Get; meant for
  // a fixed team of workers that all take from the port until it stops
  // (without it, every thread waits on one shared set).
  void UseWorkerSets(int count);

  // Queues a completion made by the caller (like PostQueuedCompletionStatus).
  void Post(uint32_t bytes, void* key, TOverlapped* overlapped, bool success = true, int error = 0) EXCLUDES(mu_);

  // Takes the next completion, waiting at most timeoutMs (-1: no limit).
  // Returns false on time-out. Completions of I/O this thread performed come
  // first, in order; a receive into the thread's own buffer is made here,
  // just before its completion is returned, and that buffer holds the data
  // until this thread calls Get again.
  bool Get(TCompletion& out, int timeoutMs = -1);

  // Binds a socket to the port with its completion key and makes it
  // non-blocking. Returns nullptr and sets error (errno) on failure; the
  // descriptor then stays the caller's.
  TIoHandle* Associate(int fd, void* key, int& error) EXCLUDES(tableMu_);

  // Start one receive / send of at most len bytes. Returns 0 when the operation
  // was issued (exactly one completion follows), else the errno of an
  // immediate failure (no completion follows). At most one receive and one
  // send may be outstanding per handle.
  // A receive with buf nullptr goes into the buffer of the worker that
  // performs it (len at most THREAD_BUFFER): an idle connection holds no
  // receive memory. Its completion is handed to that same worker.
  int Recv(TIoHandle* h, TOverlapped* ov, char* buf, uint32_t len) EXCLUDES(h->Mu);
  int Send(TIoHandle* h, TOverlapped* ov, const char* buf, uint32_t len) EXCLUDES(h->Mu);

  // One send of the count buffers of vec, in order, gathered into a single
  // system call (count 1 .. IOV_MAX); vec and the buffers must stay valid and
  // unchanged until the completion. Like Send, it completes with the bytes
  // the system took, which may be fewer than asked: the caller sends the rest.
  // With sentNow, a send the system takes at once does not become a
  // completion: its byte count goes to *sentNow and the caller handles it
  // itself (no thread hand-over, no queue). Otherwise *sentNow is -1 and the
  // operation goes on as above (an immediate failure still completes).
  int SendV(TIoHandle* h, TOverlapped* ov, const iovec* vec, int count, int64_t* sentNow = nullptr) EXCLUDES(h->Mu);

  // Watches a socket that has no receive outstanding: the one completion
  // (0 bytes, success) comes once its peer has shut down its end or the
  // connection failed and no receive is outstanding (a receive that ends
  // then brings it along, just before its own completion); ECANCELED when
  // the socket is closed first. Returns 0 when the watch is on, else the
  // errno (EALREADY while one is: a peer already gone is reported on that
  // watch now). A connection that stops reading (its handler is behind)
  // learns this way that the peer it waits for has gone, however the
  // peer's end fell between its receives.
  int WatchGone(TIoHandle* h, TOverlapped* ov) EXCLUDES(h->Mu);

  // Starts a send of vec like SendV, but leaves the system call to a worker
  // (or the next edge when the socket has no room): the caller pays for no
  // copy into the system. A thread whose work is not I/O (the station's data
  // thread answering a thousand logins) hands its sends over so that the
  // workers move the bytes side by side. As with SendV, the buffers must
  // stay valid and unchanged until the completion.
  int DeferSendV(TIoHandle* h, TOverlapped* ov, const iovec* vec, int count) EXCLUDES(h->Mu);

  // The calling thread takes from the port no more: what it had taken but
  // not yet returned (sockets to serve, completions) goes back to the others.
  void Leave() EXCLUDES(mu_);

  // Whether the calling thread takes completions from this port: its sends
  // are best made at once, as it would perform them anyway.
  bool IsWorker() const;

  // Sends what the socket takes now from vec, without starting an operation:
  // the bytes taken (0 when the socket has no room or is not known to have
  // any), or -errno (-EBADF when closed, -EALREADY while a send is
  // outstanding). The buffers need not outlive the call.
  int64_t TrySendV(TIoHandle* h, const iovec* vec, int count) EXCLUDES(h->Mu);

  // Shuts the socket down and closes it; an outstanding receive or send
  // completes with ECANCELED. Returns close()'s result, or -1 when the handle
  // was closed before.
  int Close(TIoHandle* h) EXCLUDES(h->Mu);

  // The caller is done with the handle (closes it first when still open).
  void Retire(TIoHandle* h) EXCLUDES(h->Mu);

  // Number of queued posted completions (for tests and statistics).
  size_t QueuedCount() EXCLUDES(mu_);
  // Receive system calls made on h so far (statistics).
  uint32_t ReceiveCalls(TIoHandle* h) EXCLUDES(h->Mu);

 private:
  // A completion, or a handle to perform (Ready: its index, generation and
  // the epoll events seen).
  struct TLocalItem {
    TCompletion C;
    bool Ready = false;
    uint32_t Index = 0, Gen = 0, Events = 0;
  };
  struct TThreadState;
  static TThreadState& Local();
  void Push(const TCompletion* items, size_t count) EXCLUDES(mu_);
  // Has a worker come for the posted items, unless one is already coming.
  void Wake();
  // Wake, unless a thread is inside Get and not asleep.
  void WakeUnlessAwake();
  // Counts the calling thread as awake inside Get from when it looks for
  // work (sockets, posted items) until it sleeps in the system or returns.
  class TAwake {
   public:
    explicit TAwake(TCompletionPort& port) : port_(port) {}
    ~TAwake();
    void Enter() {
      if (!in_) port_.awake_.fetch_add(1);
      in_ = true;
    }
    void Leave() {
      if (in_) port_.awake_.fetch_sub(1);
      in_ = false;
    }

   private:
    TCompletionPort& port_;
    bool in_ = false;
  };
  void PostLocal(const TCompletion& c);
  // Has a worker perform h's ready I/O: this thread on its next Get when it
  // is one (true), else any worker.
  bool PostReady(TIoHandle* h) REQUIRES(h->Mu) EXCLUDES(mu_);
  // Queues the items of n epoll events for this thread, serving the events
  // of a lent set found among them (depth: sets entered so far); true when
  // a wake-up for posted items was among them.
  bool TakeEvents(const epoll_event* evs, int n, int depth);
  // Has another worker's set watch this thread's set (on), or stops it
  // after the kept sockets went home.
  void Lend(TThreadState& t, bool on);
  // Moves the socket (index, gen) to this thread's own set for full sockets.
  void Keep(TThreadState& t, uint32_t index, uint32_t gen);
  // Makes (ov, vec) h's send in flight and has it performed when there is
  // room (no send in flight).
  void StartSend(TIoHandle* h, TOverlapped* ov, const iovec* vec, int count) REQUIRES(h->Mu) EXCLUDES(mu_);
  TIoHandle* HandleAt(uint32_t index) const;
  // Performs the ready I/O of the handle (index, gen) for events; its
  // completions (at most kMaxPerformed: the watch, a receive, a send) go to
  // out, their number is returned.
  static constexpr int kMaxPerformed = 3;
  int Perform(uint32_t index, uint32_t gen, uint32_t events, TCompletion* out);
  // Moves posted items to this thread's queue, half of those waiting and at
  // most share (woken: after taking the wake-up's count); false when there
  // was none.
  bool TakePosted(bool woken, size_t share) EXCLUDES(mu_);

  // The parts of Get, in the order of its loop.
  // A thread's first Get on this port: its set, and nothing held.
  void Join(TThreadState& t);
  // Returns the next completion of the current round in out, performing
  // ready sockets on the way; false once the round is over.
  bool ServeRound(TThreadState& t, TCompletion& out);
  // Lends the thread's set while one of its sockets stays full, and takes
  // it back after; true while it is lent (see Fairness).
  bool Rebalance(TThreadState& t);
  // While the set is lent: the next round is the kept sockets' events and
  // a share of the posted items, without sleeping.
  void LookAtKept(TThreadState& t);
  struct TSpin {
    bool Spun = false;
    std::chrono::steady_clock::time_point End{};
  };
  // The next round is the set's events and a share of the posted items,
  // waiting up to left ms (-1: no limit) for any after a short spin; false
  // when the system refused the wait.
  bool Look(TThreadState& t, TAwake& awake, TSpin& spin, int left);

  const uint64_t serial_;  // tells this port's per-thread queues from a former port's at the same address
  int epoll_ = -1;  // the first set
  // Every set (epoll_ first), each watching wake_ too; fixed before use.
  std::vector<int> sets_;
  int setCount_ = 1;
  // For each worker set, the set where its owner keeps its sockets that stay
  // full while its own set is lent (see Fairness).
  std::vector<int> hogSets_;
  std::atomic<uint32_t> claims_{0};   // threads that took a set so far
  std::atomic<uint32_t> nextSet_{0};  // the set the next socket joins
  int wake_ = -1;  // eventfd: a count while a wake-up for posted items is on its way
  std::atomic<bool> wakePending_{false};
  std::atomic<size_t> postedCount_{0};  // posted_.size(), read without the lock
  std::atomic<int> awake_{0};  // threads inside Get and not asleep in epoll_wait

  // Posted completions, and ready handles that a thread outside the port's
  // workers found (Key = nullptr, Internal of the item = handle index).
  TMutex mu_;
  std::deque<TLocalItem> posted_ GUARDED_BY(mu_);

  // Handles by index, in chunks that live as long as the port, so that an
  // event that names a retired handle still finds valid memory.
  static constexpr uint32_t kChunkBits = 8, kChunk = 1u << kChunkBits, kMaxChunks = 1u << 14;
  // A handle's Mu is taken before mu_ (a ready handle posted) and before
  // tableMu_ (a handle that fails to register goes back).
  std::unique_ptr<std::atomic<TIoHandle*>[]> chunks_;  // read without a lock
  TMutex tableMu_;
  std::vector<std::unique_ptr<TIoHandle[]>> chunkOwners_ GUARDED_BY(tableMu_);  // the chunks, in index order
  uint32_t used_ GUARDED_BY(tableMu_) = 0;           // indexes handed out so far
  std::vector<uint32_t> free_ GUARDED_BY(tableMu_);  // retired indexes
};

}  // namespace cv
