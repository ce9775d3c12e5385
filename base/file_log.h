#pragma once
// The programs' log files: a log writer that keeps each channel in a daily
// file under the program folder's log/ ("requests-2008-05-01.log"), drops
// files older than KeepDays, caps each channel's file per day, and never
// makes a logging thread wait for the disk. The station programs and the seat
// install it with InstallProgramLog; tests write their lines with Flush.
//
// Thread contract: Add (through WriteLog) is safe from any thread and never
// touches a file; one writer thread of the object's own moves the lines into
// the files. Flush may be called from any thread. A file that cannot be
// opened or written (a full disk, a missing folder) costs its lines, is
// tried again a second later, and never reaches the callers of WriteLog; the
// lines it cost are counted (not toward the day's cap: the cap counts what
// the file holds), and the first line the file takes again is a note of that
// count and its cause, on a line of its own even when the failure cut a line
// short.
//
// Room for the business lines: noise (lines written with cv::logNoise, see
// base/log.h) may take NoisePercent of a day's cap and no more, so the rest
// of the cap is always there for the station's own lines and the requests it
// accepts, whatever outside parties do. Once noise has its share, one line
// says so and the day's further noise lines are dropped; the business lines
// go on up to the cap. A file of the day that an earlier run of the program
// wrote counts as noise to its full size, since what it holds is not known.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/log.h"
#include "base/mutex.h"
#include "base/thread.h"
#include "base/thread_annotations.h"

namespace cv {

struct TFileLogOptions {
  // Every written line also goes to stderr (the headless station).
  bool EchoToStderr = false;
  // The channel that quotes every compressed send: bulky, off unless asked.
  bool CompressedSends = false;
  // Bytes one channel may write into one day's file; then a last line says
  // so and the rest of that day's lines of the channel are dropped.
  int64_t DailyCapBytes = 64ll * 1024 * 1024;
  // The share of DailyCapBytes, in percent, that the noise lines of a
  // channel may take in one day's file.
  int NoisePercent = 50;
  // Files of a day this many days back or older are deleted.
  int KeepDays = 30;
  // Bytes the queue may hold while the disk is slow; lines beyond are dropped
  // and counted in a line of the engine channel.
  int64_t MaxQueuedBytes = 16ll * 1024 * 1024;
};

class TFileLogWriter final : public TLogWriter {
 public:
  // Folder: where the files go (made when missing). Does not start the thread.
  TFileLogWriter(std::string Folder, TFileLogOptions Options = {});
  // Stop().
  ~TFileLogWriter() override;

  bool Accepts(int Index) const override;
  // Starts the writer thread.
  void Start();
  // Writes what is queued and ends the writer thread; later lines wait for Flush.
  void Stop();
  // Writes every line queued so far into its file (and to stderr when asked).
  void Flush() EXCLUDES(FilesLock_);

  const std::string& Folder() const { return Folder_; }
  // The file name of Channel's log of the day Day ("engine-2008-05-01.log").
  static std::string FileName(int Channel, const TLocalTime& Day);

 private:
  class TWriterThread;
  // A line the writer owes the day's file once: due, in the file's buffer
  // (lost again when the file fails before its next good flush), or in it.
  enum class TNote { None, Due, Handed, Written };
  struct TChannelFile {
    std::FILE* File = nullptr;
    int64_t Day = 0;        // day number of the open file
    int64_t Bytes = 0;      // in the day's file (lines lost on the way not counted)
    int64_t NoiseBytes = 0; // of Bytes, noise
    bool Sized = false;     // the day's file was measured when first opened
    bool Capped = false;    // the day's cap was reached
    bool NoiseCapped = false;  // noise had its share of the cap
    TNote CapNote = TNote::None;    // the line saying the cap was reached
    TNote NoiseNote = TNote::None;  // the line saying noise had its share
    bool Failing = false;   // the last open or write failed
    uint32_t RetryTick = 0; // when to try opening again
    uint64_t Lost = 0;      // lines that did not reach the file and were not reported yet
    int Error = 0;          // the system's error that cost the last of them
    uint64_t Unflushed = 0; // lines handed to the file since its last good flush
    int64_t UnflushedBytes = 0;  // their bytes, and those of notes handed since
    int64_t UnflushedNoise = 0;  // of UnflushedBytes, noise
    uint64_t Noting = 0;    // lines of Lost that a note not yet flushed reports
  };

  void WriteLine(int Channel, const char* Data, int Len, bool Noise) REQUIRES(FilesLock_);
  // The file failed (Error): the lines not known to be in it are lost, and
  // the notes not known to be in it are due again.
  void FileFailed(TChannelFile& F, int Error) REQUIRES(FilesLock_);
  // Writes what F owes its open file before any further line: the note of
  // its lost lines, then the line on noise's share, then the cap line.
  void WriteNotes(TChannelFile& F, int Channel) REQUIRES(FilesLock_);
  // Writes one line of the writer's own into F's open file.
  void WriteNote(TChannelFile& F, int Channel, const std::string& Text) REQUIRES(FilesLock_);
  bool OpenFor(TChannelFile& F, int Channel, int64_t Day, const TLocalTime& Date) REQUIRES(FilesLock_);
  void Prune(int64_t Today) REQUIRES(FilesLock_);
  void CloseAll() REQUIRES(FilesLock_);

  const std::string Folder_;
  const TFileLogOptions Options_;
  cv::TMutex FilesLock_;
  TChannelFile Files_[4] GUARDED_BY(FilesLock_);
  int64_t PrunedDay_ GUARDED_BY(FilesLock_) = 0;
  uint64_t DroppedNoted_ GUARDED_BY(FilesLock_) = 0;
  // The echo of one flush's lines: stderr is unbuffered, so it is written
  // in one call per flush instead of three per line.
  std::string Echo_ GUARDED_BY(FilesLock_);
  std::unique_ptr<TWriterThread> Thread_;
};

// The log of a program for as long as the object lives: a started
// TFileLogWriter on ProgramFolder/log installed as the process's writer.
// Destroying it uninstalls the writer, writes what is left and closes the
// files. Make it on the main thread before the service (or the seat's
// connection) starts and let it go after that stopped.
class TProgramLog {
 public:
  TProgramLog(const std::string& ProgramFolder, const TFileLogOptions& Options);
  ~TProgramLog();
  TProgramLog(const TProgramLog&) = delete;
  TProgramLog& operator=(const TProgramLog&) = delete;

  TFileLogWriter& Writer() { return *Writer_; }

 private:
  std::shared_ptr<TFileLogWriter> Writer_;
};

// The one call a program makes: `auto log = cv::InstallProgramLog(ProgramFolder);`
std::unique_ptr<TProgramLog> InstallProgramLog(const std::string& ProgramFolder, const TFileLogOptions& Options = {});

}  // namespace cv
