/*
 * Queues log lines for a process-wide writer and escapes bytes for display. Callers fetch the
 * current writer under a mutex as a shared_ptr, so a line in flight keeps its writer alive even
 * after another writer is installed. TLogWriter::Add copies each line into a queued TLogDataObject
 * and counts the queued bytes against a cap. TakeAll pops the whole chain and subtracts those
 * bytes. TMemoryLogWriter drains that chain into per-channel line lists that tests can inspect.
 */
#include "base/log.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/clock.h"

TLogDataObject::TLogDataObject(const void* Buffer, int Len_, int LogIndex_, bool Noise_)
    : Data(nullptr), Len(Len_ > 0 && Buffer != nullptr ? Len_ : 0), LogIndex(LogIndex_), Noise(Noise_) {
  if (Len > 0) {
    // make_unique_for_overwrite skips zeroing because memcpy fills every byte.
    Data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(Len));
    std::memcpy(Data.get(), Buffer, static_cast<std::size_t>(Len));
  }
}

namespace cv {
namespace {

std::mutex gWriterMutex;
std::shared_ptr<TLogWriter> gWriter;

// Length of the well-formed UTF-8 sequence at s[0], or 0 when it is not one.
std::size_t Utf8SequenceAt(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // Lead bytes C0 and C1 start only overlong two-byte forms, and F5 and above go past U+10FFFF, so
  // they fall to the else branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of s is not well formed.
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // Only the second byte has a narrowed range; later bytes are plain continuation bytes from 80
    // to BF.
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return 0;
  }
  return len;
}

}  // namespace

TLogWriter::TLogWriter(int LogFileCount, bool Enabled) : Enabled_(Enabled), LogFileCount_(LogFileCount) {}

bool TLogWriter::Accepts(int Index) const {
  // Index goes through LogChannelOf before the range check against LogFileCount_.
  Index = LogChannelOf(Index);
  return Enabled() && Index >= 0 && Index < LogFileCount_;
}

bool TLogWriter::Add(const void* Buffer, int Len, int Index) {
  const int channel = LogChannelOf(Index);
  if (Len < 1 || Buffer == nullptr || !Accepts(channel)) return false;
  const bool noise = (Index & logNoise) != 0;
  // A cap of zero or less disables the limit. Noise lines get half the cap, so with a cap of
  // 1000000 bytes they are dropped once 500000 are queued.
  int64_t max = MaxQueuedBytes_.load();
  if (noise) max /= 2;
  // A writer that cannot keep up (a slow or full disk) costs lines, never
  // the memory of the threads that log.
  if (max > 0 && QueuedBytes_.load() + Len > max) {
    Dropped_.fetch_add(1);
    return false;
  }
  // The count is raised before the push, so a concurrent TakeAll never subtracts bytes that were
  // not yet counted.
  QueuedBytes_.fetch_add(Len);
  Queue_.Push(new TLogDataObject(Buffer, Len, channel, noise));
  return true;
}

TDataObject* TLogWriter::TakeAll() {
  TDataObject* chain = Queue_.PopAll();
  int64_t bytes = 0;
  // Sums the popped lines' lengths so that the cap reflects only what is still queued.
  for (TDataObject* p = chain; p != nullptr; p = p->Next) bytes += static_cast<TLogDataObject*>(p)->Len;
  QueuedBytes_.fetch_sub(bytes);
  return chain;
}

void TMemoryLogWriter::Drain() {
  TDataObject* chain = TakeAll();
  for (TDataObject* p = chain; p != nullptr; p = p->Next) {
    auto* line = static_cast<TLogDataObject*>(p);
    // Lines_ grows to fit the highest channel seen; the chain is freed only after every line is
    // copied out.
    if (static_cast<std::size_t>(line->LogIndex) >= Lines_.size()) Lines_.resize(line->LogIndex + 1);
    Lines_[line->LogIndex].emplace_back(line->Data.get(), static_cast<std::size_t>(line->Len));
  }
  TObjectQueue::FreeChain(chain);
}

std::vector<std::string> TMemoryLogWriter::Lines(int Index) {
  // Draining under Mutex_ keeps concurrent readers from splitting a chain; the result is a copy,
  // so callers read it without the lock.
  std::lock_guard<std::mutex> guard(Mutex_);
  Drain();
  if (Index < 0 || static_cast<std::size_t>(Index) >= Lines_.size()) return {};
  return Lines_[Index];
}

bool TMemoryLogWriter::Contains(int Index, std::string_view Fragment) {
  for (const auto& line : Lines(Index)) {
    if (line.find(Fragment) != std::string::npos) return true;
  }
  return false;
}

size_t TMemoryLogWriter::Count(int Index, std::initializer_list<std::string_view> Fragments) {
  const std::vector<std::string> lines = Lines(Index);
  // With no fragments every line counts, since all_of over an empty list is true.
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& Line) {
    return std::all_of(Fragments.begin(), Fragments.end(),
                       [&](std::string_view F) { return Line.find(F) != std::string::npos; });
  }));
}

void SetLogWriter(std::shared_ptr<TLogWriter> Writer) {
  std::lock_guard<std::mutex> guard(gWriterMutex);
  gWriter = std::move(Writer);
}

// Returns a shared copy, so the writer outlives a concurrent SetLogWriter for as long as the
// caller holds it.
std::shared_ptr<TLogWriter> LogWriter() {
  std::lock_guard<std::mutex> guard(gWriterMutex);
  return gWriter;
}

bool LogEnabled(int Index) {
  const std::shared_ptr<TLogWriter> writer = LogWriter();
  return writer != nullptr && writer->Accepts(Index);
}

// Remembers the installed writer before installing Writer, and the destructor puts it back, so
// overrides nest when they are destroyed in reverse order.
TLogWriterOverride::TLogWriterOverride(std::shared_ptr<TLogWriter> Writer) : Previous_(LogWriter()) {
  SetLogWriter(std::move(Writer));
}

TLogWriterOverride::~TLogWriterOverride() { SetLogWriter(std::move(Previous_)); }

std::string FormatLogLine(const std::string& Text) {
  return FormatDateTimeMs(Now()) + "\xEF\xBC\x9A" + Text;  // U+FF1A full-width colon
}

namespace {

void AppendHexEscape(std::string& Out, unsigned char C) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Each escaped byte becomes four characters with upper-case hex: byte 0x1B comes out as
  // backslash, x, 1, B.
  const char esc[4] = {'\\', 'x', kHex[C >> 4], kHex[C & 0xF]};
  Out.append(esc, 4);
}

}  // namespace

std::string EscapeForLog(std::string_view Bytes, std::size_t MaxLen) {
  // Only the first MaxLen bytes are shown; the rest is only counted.
  const std::string_view shown = Bytes.substr(0, std::min(MaxLen, Bytes.size()));
  std::string out;
  // Room for every shown byte written as \xNN and the length note: one allocation.
  out.reserve(shown.size() * 4 + 32);
  std::size_t i = 0;
  while (i < shown.size()) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (c >= 0x80) {
      // A sequence cut by the length limit is escaped byte by byte.
      const std::size_t len = Utf8SequenceAt(shown.substr(i));
      if (len > 0) {
        out.append(shown.substr(i, len));
        i += len;
        continue;
      }
      // A byte that starts no valid sequence, such as a lone continuation byte, is escaped alone,
      // and the scan resumes at the next byte.
      AppendHexEscape(out, c);
    } else if (c == '\\') {
      // Backslashes are doubled so an escape in the output cannot be confused with a backslash
      // from the input.
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHexEscape(out, c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  // The note gives the full length: 300 bytes shown at a limit of 100 end with ...(300 bytes).
  if (shown.size() < Bytes.size()) out += fmt::format("...({} bytes)", Bytes.size());
  return out;
}

}  // namespace cv

bool WriteLogBuffer(const void* Buffer, int Len, int Index) {
  const std::shared_ptr<cv::TLogWriter> writer = cv::LogWriter();
  // Without a writer the line is dropped and false is returned.
  if (!writer) return false;
  return writer->Add(Buffer, Len, Index);
}

bool WriteLog(const std::string& Text, int Index) {
  const std::shared_ptr<cv::TLogWriter> writer = cv::LogWriter();
  if (!writer) return false;  // nobody keeps the line: no need to date it
  const std::string line = cv::FormatLogLine(Text);
  return writer->Add(line.data(), static_cast<int>(line.size()), Index);
}
