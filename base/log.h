#pragma once
// Log lines and their hand-over to an optional log writer.
//
// No writer exists unless a program or a test installs one, so by default
// every WriteLog does nothing and returns false. Tests install a
// cv::TMemoryLogWriter (through cv::TLogWriterOverride) and read the lines.
//
// Thread contract: WriteLog, WriteLogBuffer and the writer's Add are safe
// from any thread; the hand-over is the writer's locked queue.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/object_queue.h"

namespace cv {

// The numbered logs (the Index of WriteLog): each channel is its own file.
enum TLogChannel : int {
  logEngine = 0,           // the socket engine and the packet server
  logRequests = 1,         // the station's seat requests
  logCompressedSends = 3,  // every compressed send of the station (bulky)
};

// Added to a channel (WriteLog(Line, cv::logRequests | cv::logNoise)): the
// line is noise, one that outside parties cause at will by misbehaving or
// repeating themselves (a refusal, a connect, a close, a reset, a ban, bad
// data, and as a rule every line a cv::TLogThrottle admits or writes).
// Every other line (the station's own: start, stop, settings, errors; an
// accepted purchase, service call or song request) is a business line. A
// writer keeps room for the business lines that noise cannot take (see
// TFileLogOptions::NoisePercent and TLogWriter::Add), so that no amount of
// noise costs a business line.
inline constexpr int logNoise = 0x100;

// The channel of a log Index, without the noise mark.
constexpr int LogChannelOf(int Index) { return Index & ~logNoise; }

}  // namespace cv

// One queued log line: a private copy of the bytes.
class TLogDataObject : public TDataObject {
 public:
  TLogDataObject(const void* Buffer, int Len, int LogIndex, bool Noise = false);

  std::unique_ptr<char[]> Data;  // empty when Len is 0
  int Len;
  int LogIndex;  // the channel
  bool Noise;    // written with cv::logNoise
};

namespace cv {

// Accepts log lines into its queue of TLogDataObject; draining the queue is
// left to a derived writer or a thread of the owner.
class TLogWriter {
 public:
  explicit TLogWriter(int LogFileCount, bool Enabled = true);
  virtual ~TLogWriter() = default;
  TLogWriter(const TLogWriter&) = delete;
  TLogWriter& operator=(const TLogWriter&) = delete;

  // False (nothing queued) when Len < 1, Buffer is nullptr, the writer does
  // not accept Index's channel, or the queue already holds MaxQueuedBytes
  // (the line is counted in Dropped); else queues a copy. Index may carry
  // cv::logNoise: a noise line finds the queue full at half its bound, so
  // that noise cannot crowd a business line out of a slow writer's queue.
  bool Add(const void* Buffer, int Len, int Index);
  // Whether a line of log Index would be queued: the writer is enabled and
  // Index (without cv::logNoise) is in 0 .. LogFileCount() - 1. A writer may
  // refuse more channels.
  virtual bool Accepts(int Index) const;

  bool Enabled() const { return Enabled_.load(); }
  void SetEnabled(bool Enabled) { Enabled_.store(Enabled); }
  int LogFileCount() const { return LogFileCount_; }
  TObjectQueue& Queue() { return Queue_; }
  // Takes every queued line (the chain, first line first; the caller frees
  // it) and gives their bytes back to the queue's bound.
  TDataObject* TakeAll();
  // Bytes the queue may hold before Add refuses lines; 0 (the default): no bound.
  void SetMaxQueuedBytes(int64_t Bytes) { MaxQueuedBytes_.store(Bytes); }
  // Lines refused because the queue was full.
  uint64_t Dropped() const { return Dropped_.load(); }

 private:
  std::atomic<bool> Enabled_;
  const int LogFileCount_;
  TObjectQueue Queue_;
  std::atomic<int64_t> QueuedBytes_{0};
  std::atomic<int64_t> MaxQueuedBytes_{0};
  std::atomic<uint64_t> Dropped_{0};
};

// A writer that keeps the lines in memory, for tests and debugging.
class TMemoryLogWriter : public TLogWriter {
 public:
  explicit TMemoryLogWriter(int LogFileCount = 4) : TLogWriter(LogFileCount) {}
  // Every line of log Index received so far, oldest first.
  std::vector<std::string> Lines(int Index);
  // True when some line of log Index contains Fragment.
  bool Contains(int Index, std::string_view Fragment);
  // How many lines of log Index contain every one of Fragments.
  size_t Count(int Index, std::initializer_list<std::string_view> Fragments);

 private:
  void Drain();

  std::mutex Mutex_;
  std::vector<std::vector<std::string>> Lines_;
};

// The process-wide writer (nullptr: none).
void SetLogWriter(std::shared_ptr<TLogWriter> Writer);
std::shared_ptr<TLogWriter> LogWriter();
// Whether a line written to log Index now would reach a writer: callers that
// quote large texts ask first and skip building lines nobody keeps.
bool LogEnabled(int Index);

// Installs a writer for the lifetime of the guard, then restores the one before.
class TLogWriterOverride {
 public:
  explicit TLogWriterOverride(std::shared_ptr<TLogWriter> Writer);
  ~TLogWriterOverride();
  TLogWriterOverride(const TLogWriterOverride&) = delete;
  TLogWriterOverride& operator=(const TLogWriterOverride&) = delete;

 private:
  std::shared_ptr<TLogWriter> Previous_;
};

// "yyyy-mm-dd hh:mm:ss:zzz" of cv::Now(), the full-width colon, then Text.
std::string FormatLogLine(const std::string& Text);

// Bytes made safe to quote in a log line: printable ASCII and well-formed
// UTF-8 stay, '\\' doubles, \r \n \t are written so, every other byte as
// \xNN. At most MaxLen input bytes are shown; a longer input ends with
// "...(N bytes)" giving its full length.
std::string EscapeForLog(std::string_view Bytes, std::size_t MaxLen = 256);

}  // namespace cv

// Builds the log line and hands it to WriteLogBuffer.
bool WriteLog(const std::string& Text, int Index);
// The installed writer's Add; false when there is none.
bool WriteLogBuffer(const void* Buffer, int Len, int Index);
