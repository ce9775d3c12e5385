#include "base/file_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "base/lock_guard.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

// The channels that have files; index 2 has none.
constexpr const char* kChannelNames[4] = {"engine", "requests", nullptr, "sends"};
constexpr uint32_t kRetryMs = 1000;
// How long the thread sleeps when nothing arrives (a stop wakes it at once).
constexpr uint32_t kIdleWaitMs = 500;
// After writing, the thread lets lines gather this long before it looks
// again: a busy station then wakes it a few dozen times a second, not once
// per line, and the threads that log never pay for waking it.
constexpr uint32_t kGatherMs = 20;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DayNumber(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool Digits(const char* p, int n, int& v) {
  v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  return true;
}

// The date "yyyy-mm-dd" at the start of Text.
bool DateAt(const char* Text, int Len, TLocalTime& Date) {
  int y, m, d;
  if (Len < 10 || Text[4] != '-' || Text[7] != '-' || !Digits(Text, 4, y) || !Digits(Text + 5, 2, m) ||
      !Digits(Text + 8, 2, d) || m < 1 || m > 12 || d < 1 || d > 31)
    return false;
  Date = TLocalTime{};
  Date.Year = y;
  Date.Month = m;
  Date.Day = d;
  return true;
}

}  // namespace

class TFileLogWriter::TWriterThread final : public TThread {
 public:
  explicit TWriterThread(TFileLogWriter* W) : W(W) {}
  ~TWriterThread() override {
    Stop();
    WaitFor();
  }
  void Stop() {
    Terminate();
    Stopping_.SetEvent();
  }

 protected:
  void Execute() override {
    while (!Terminated()) {
      W->Queue().WaitForEvent(kIdleWaitMs);
      W->Flush();
      Stopping_.WaitFor(kGatherMs);
    }
    W->Flush();
  }

 private:
  TFileLogWriter* W;
  TEvent Stopping_;
};

TFileLogWriter::TFileLogWriter(std::string Folder, TFileLogOptions Options)
    : TLogWriter(4), Folder_(std::move(Folder)), Options_(Options) {
  SetMaxQueuedBytes(Options_.MaxQueuedBytes);
  Queue().CreateEvent();
}

TFileLogWriter::~TFileLogWriter() {
  Stop();
  TLockGuard lk(FilesLock_);
  CloseAll();
}

bool TFileLogWriter::Accepts(int Index) const {
  Index = LogChannelOf(Index);
  if (!TLogWriter::Accepts(Index) || kChannelNames[Index] == nullptr) return false;
  return Index != logCompressedSends || Options_.CompressedSends;
}

void TFileLogWriter::Start() {
  if (Thread_) return;
  Thread_ = std::make_unique<TWriterThread>(this);
  Thread_->Start();
}

void TFileLogWriter::Stop() {
  if (!Thread_) return;
  Thread_->Stop();
  // An empty line of no channel wakes the thread at once.
  Queue().Push(new TLogDataObject(nullptr, 0, -1));
  Thread_.reset();  // waits; the thread writes what is left on its way out
}

std::string TFileLogWriter::FileName(int Channel, const TLocalTime& Day) {
  const char* name = Channel >= 0 && Channel < 4 ? kChannelNames[Channel] : nullptr;
  return fmt::format("{}-{}.log", name ? name : "log", FormatDate(Day));
}

void TFileLogWriter::Flush() {
  TDataObject* chain = TakeAll();
  TLockGuard lk(FilesLock_);
  const uint64_t dropped = Dropped();
  if (dropped != DroppedNoted_) {
    const std::string note =
        FormatLogLine(fmt::format("日志写入跟不上，丢弃了{}行", dropped - DroppedNoted_));
    DroppedNoted_ = dropped;
    WriteLine(logEngine, note.data(), static_cast<int>(note.size()), false);
  }
  for (TDataObject* p = chain; p != nullptr; p = p->Next) {
    auto* line = static_cast<TLogDataObject*>(p);
    if (line->LogIndex >= 0 && line->Len > 0) WriteLine(line->LogIndex, line->Data.get(), line->Len, line->Noise);
  }
  TObjectQueue::FreeChain(chain);
  // A full disk shows here, when the buffered lines reach the file.
  for (TChannelFile& f : Files_) {
    if (f.File == nullptr) continue;
    if (std::fflush(f.File) == 0) {
      f.Unflushed = 0;
      f.UnflushedBytes = f.UnflushedNoise = 0;
      f.Lost -= f.Noting;  // the note is in the file now
      f.Noting = 0;
      for (TNote* n : {&f.CapNote, &f.NoiseNote})
        if (*n == TNote::Handed) *n = TNote::Written;
      continue;
    }
    FileFailed(f, errno);
  }
  if (!Echo_.empty()) {
    std::fwrite(Echo_.data(), 1, Echo_.size(), stderr);
    std::fflush(stderr);
    Echo_.clear();
  }
}

void TFileLogWriter::FileFailed(TChannelFile& F, int Error) {
  // Of the lines handed over since the last good flush, none is known to be
  // in the file: they are lost and no longer count toward the cap (a part
  // of them that did reach the file is counted when it is opened again). A
  // note not flushed yet is written again once the file works.
  F.Lost += F.Unflushed;
  F.Unflushed = 0;
  F.Bytes -= F.UnflushedBytes;
  F.NoiseBytes -= F.UnflushedNoise;
  F.UnflushedBytes = F.UnflushedNoise = 0;
  F.Noting = 0;
  for (TNote* n : {&F.CapNote, &F.NoiseNote})
    if (*n == TNote::Handed) *n = TNote::Due;
  F.Error = Error;
  if (F.File) std::fclose(F.File);
  F.File = nullptr;
  F.Failing = true;
  F.RetryTick = GetTickCount() + kRetryMs;
}

void TFileLogWriter::WriteNote(TChannelFile& F, int Channel, const std::string& Text) {
  const std::string note = FormatLogLine(Text);
  const auto bytes = static_cast<int64_t>(note.size()) + 1;
  F.Bytes += bytes;
  F.UnflushedBytes += bytes;
  if (Options_.EchoToStderr) Echo_ += fmt::format("[{}] {}\n", kChannelNames[Channel], note);
  if (std::fprintf(F.File, "%s\n", note.c_str()) < 0) FileFailed(F, errno);
}

void TFileLogWriter::WriteNotes(TChannelFile& F, int Channel) {
  if (F.File != nullptr && F.Lost > F.Noting) {
    const uint64_t lost = F.Lost;
    WriteNote(F, Channel,
              fmt::format("日志文件写入失败（{}），丢失了{}行", F.Error != 0 ? std::strerror(F.Error) : "原因不明", lost));
    if (F.File != nullptr) F.Noting = lost;
  }
  if (F.File != nullptr && F.NoiseNote == TNote::Due) {
    F.NoiseNote = TNote::Handed;
    WriteNote(F, Channel,
              fmt::format("本日志今日由外部连接引起的记录已达{}字节（上限的{}%），今日其余此类记录不再写入，业务记录照常写入",
                          Options_.DailyCapBytes * Options_.NoisePercent / 100, Options_.NoisePercent));
  }
  if (F.File != nullptr && F.CapNote == TNote::Due) {
    F.CapNote = TNote::Handed;
    WriteNote(F, Channel, fmt::format("本日志今日已达上限{}字节，今日其余各行不再写入", Options_.DailyCapBytes));
  }
}

void TFileLogWriter::WriteLine(int Channel, const char* Data, int Len, bool Noise) {
  if (Channel < 0 || Channel >= 4 || kChannelNames[Channel] == nullptr) return;
  // A line belongs to the day its own time stamp names.
  TLocalTime date;
  if (!DateAt(Data, Len, date)) date = Now();
  const int64_t day = DayNumber(date.Year, date.Month, date.Day);
  TChannelFile& f = Files_[Channel];
  if (f.Day != day) {
    // Lines lost on the day before are still to be told of, in the new file.
    uint64_t lost = f.Lost;
    int error = f.Error;
    if (f.File != nullptr) {
      if (std::fclose(f.File) == 0) {
        lost -= f.Noting;
      } else {
        lost += f.Unflushed;
        error = errno;
      }
    }
    f = TChannelFile{};
    f.Day = day;
    f.Lost = lost;
    f.Error = error;
  }
  // A line past the cap, or noise past its share, is dropped; what the file
  // is still owed is written all the same.
  const bool dropped = f.Capped || (Noise && f.NoiseCapped);
  if (dropped && f.Lost <= f.Noting && f.CapNote != TNote::Due && f.NoiseNote != TNote::Due) return;
  if (OpenFor(f, Channel, day, date)) WriteNotes(f, Channel);
  if (dropped) return;
  if (f.File == nullptr) {
    ++f.Lost;
    return;
  }
  const int64_t bytes = Len + 1;
  if (f.Bytes + bytes > Options_.DailyCapBytes) {
    f.Capped = true;
    f.CapNote = TNote::Due;
    WriteNotes(f, Channel);
    return;
  }
  if (Noise && f.NoiseBytes + bytes > Options_.DailyCapBytes * Options_.NoisePercent / 100) {
    f.NoiseCapped = true;
    f.NoiseNote = TNote::Due;
    WriteNotes(f, Channel);
    return;
  }
  if (Options_.EchoToStderr) {
    Echo_ += '[';
    Echo_ += kChannelNames[Channel];
    Echo_ += "] ";
    Echo_.append(Data, static_cast<size_t>(Len));
    Echo_ += '\n';
  }
  f.Bytes += bytes;
  f.UnflushedBytes += bytes;
  if (Noise) {
    f.NoiseBytes += bytes;
    f.UnflushedNoise += bytes;
  }
  ++f.Unflushed;
  if (std::fwrite(Data, 1, static_cast<size_t>(Len), f.File) != static_cast<size_t>(Len) ||
      std::fputc('\n', f.File) == EOF)
    FileFailed(f, errno);
}

bool TFileLogWriter::OpenFor(TChannelFile& F, int Channel, int64_t Day, const TLocalTime& Date) {
  if (F.File) return true;
  if (F.Failing && static_cast<int32_t>(GetTickCount() - F.RetryTick) < 0) return false;
  if (PrunedDay_ != Day) {
    Prune(Day);
    PrunedDay_ = Day;
  }
  std::error_code ec;
  fs::create_directories(Folder_, ec);
  const fs::path path = fs::path(Folder_) / FileName(Channel, Date);
  F.File = std::fopen(path.c_str(), "ab");
  if (F.File == nullptr) {
    F.Error = errno;
    F.Failing = true;
    F.RetryTick = GetTickCount() + kRetryMs;
    return false;
  }
  F.Failing = false;
  const auto size = fs::file_size(path, ec);
  const bool first = !F.Sized;
  F.Sized = true;
  if (ec || size == 0) return true;
  // A restart on the same day goes on in the same file, under the same cap;
  // what an earlier run wrote there counts as noise, so the room kept for
  // the business lines is kept whatever that was.
  F.Bytes = std::max<int64_t>(F.Bytes, static_cast<int64_t>(size));
  if (first) F.NoiseBytes = std::max<int64_t>(F.NoiseBytes, static_cast<int64_t>(size));
  // A write that failed half-way (or a crash) may have left a line cut
  // short: the next line starts on a line of its own.
  std::ifstream in(path, std::ios::binary);
  char last = '\n';
  if (in.seekg(-1, std::ios::end) && in.get(last) && last != '\n') {
    F.Bytes += 1;
    if (std::fputc('\n', F.File) == EOF) {
      FileFailed(F, errno);
      return false;
    }
  }
  return true;
}

void TFileLogWriter::Prune(int64_t Today) {
  std::error_code ec;
  for (fs::directory_iterator it(Folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const char* channel : kChannelNames) {
      if (channel == nullptr) continue;
      const std::string prefix = std::string(channel) + "-";
      TLocalTime date;
      if (name.size() != prefix.size() + 14 || name.compare(0, prefix.size(), prefix) != 0 ||
          name.compare(name.size() - 4, 4, ".log") != 0 ||
          !DateAt(name.data() + prefix.size(), 10, date))
        continue;
      if (Today - DayNumber(date.Year, date.Month, date.Day) >= Options_.KeepDays) {
        std::error_code rm;
        fs::remove(it->path(), rm);
      }
    }
  }
}

void TFileLogWriter::CloseAll() {
  for (TChannelFile& f : Files_) {
    if (f.File) std::fclose(f.File);
    f.File = nullptr;
  }
}

TProgramLog::TProgramLog(const std::string& ProgramFolder, const TFileLogOptions& Options)
    : Writer_(std::make_shared<TFileLogWriter>((fs::path(ProgramFolder) / "log").string(), Options)) {
  Writer_->Start();
  SetLogWriter(Writer_);
}

TProgramLog::~TProgramLog() {
  // Lines written from now on go nowhere; the ones queued still reach the files.
  if (LogWriter() == Writer_) SetLogWriter(nullptr);
  Writer_->Stop();
  Writer_->Flush();
}

std::unique_ptr<TProgramLog> InstallProgramLog(const std::string& ProgramFolder, const TFileLogOptions& Options) {
  return std::make_unique<TProgramLog>(ProgramFolder, Options);
}

}  // namespace cv
