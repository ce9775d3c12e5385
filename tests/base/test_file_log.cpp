// The station's log files: a file per channel and day, the channel of
// compressed sends off by default, the daily cap, old files pruned, a queue
// that drops rather than grows, a file that cannot be written, the room that
// noise cannot take from the business lines, and the writer a station
// program installs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/file_log.h"
#include "base/log.h"

namespace {

namespace fs = std::filesystem;

class FileLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/cv-filelog-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }

  // The lines of one file (empty when there is none).
  std::vector<std::string> FileLines(const std::string& Name) {
    std::ifstream f(Dir / "log" / Name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    return lines;
  }
  static std::string Line(const std::string& Date, const std::string& Text) {
    return Date + " 09:30:15:042\xEF\xBC\x9A" + Text;
  }
  static bool Add(cv::TLogWriter& W, const std::string& Text, int Index) {
    return W.Add(Text.data(), static_cast<int>(Text.size()), Index);
  }

  fs::path Dir;
  cv::TFakeClock Clock{0, {2008, 5, 1, 9, 30, 15, 42, 4}};
  cv::TClockOverride ClockGuard{Clock};
};

TEST_F(FileLogTest, EachChannelGoesToItsFileOfTheDayItsLineNames) {
  cv::TFileLogWriter w((Dir / "log").string());
  EXPECT_TRUE(Add(w, Line("2008-05-01", "engine line"), cv::logEngine));
  EXPECT_TRUE(Add(w, Line("2008-05-01", "request line"), cv::logRequests));
  EXPECT_TRUE(Add(w, Line("2008-05-02", "next day"), cv::logRequests));
  // The bulky channel is off unless asked for; index 2 has no file.
  EXPECT_FALSE(w.Accepts(cv::logCompressedSends));
  EXPECT_FALSE(Add(w, Line("2008-05-01", "send"), cv::logCompressedSends));
  EXPECT_FALSE(Add(w, Line("2008-05-01", "two"), 2));
  w.Flush();
  EXPECT_EQ(FileLines("engine-2008-05-01.log"), std::vector<std::string>{Line("2008-05-01", "engine line")});
  EXPECT_EQ(FileLines("requests-2008-05-01.log"), std::vector<std::string>{Line("2008-05-01", "request line")});
  EXPECT_EQ(FileLines("requests-2008-05-02.log"), std::vector<std::string>{Line("2008-05-02", "next day")});
  EXPECT_FALSE(fs::exists(Dir / "log" / "sends-2008-05-01.log"));

  cv::TFileLogOptions o;
  o.CompressedSends = true;
  cv::TFileLogWriter sends((Dir / "log").string(), o);
  EXPECT_TRUE(Add(sends, Line("2008-05-01", "send"), cv::logCompressedSends));
  sends.Flush();
  EXPECT_EQ(FileLines("sends-2008-05-01.log").size(), 1u);
}

TEST_F(FileLogTest, AChannelStopsAtItsDailyCapWithOneLineSayingSoAndGoesOnTheNextDay) {
  cv::TFileLogOptions o;
  o.DailyCapBytes = 200;
  {
    cv::TFileLogWriter w((Dir / "log").string(), o);
    for (int i = 0; i < 20; ++i) Add(w, Line("2008-05-01", "line " + std::to_string(i)), cv::logRequests);
    Add(w, Line("2008-05-01", "engine"), cv::logEngine);
    w.Flush();
  }
  const auto day1 = FileLines("requests-2008-05-01.log");
  ASSERT_GE(day1.size(), 2u);
  EXPECT_EQ(day1.front(), Line("2008-05-01", "line 0"));
  EXPECT_NE(day1.back().find("本日志今日已达上限200字节"), std::string::npos) << day1.back();
  EXPECT_LT(fs::file_size(Dir / "log" / "requests-2008-05-01.log"), 200u + 200u);
  EXPECT_EQ(FileLines("engine-2008-05-01.log").size(), 1u) << "the cap is each channel's own";

  // A restart on the same day goes on under the same cap; the next day starts afresh.
  cv::TFileLogWriter again((Dir / "log").string(), o);
  Add(again, Line("2008-05-01", "after restart"), cv::logRequests);
  Add(again, Line("2008-05-02", "new day"), cv::logRequests);
  again.Flush();
  EXPECT_EQ(FileLines("requests-2008-05-01.log").size(), day1.size() + 1) << "one more line saying so";
  EXPECT_EQ(FileLines("requests-2008-05-02.log"), std::vector<std::string>{Line("2008-05-02", "new day")});
}

TEST_F(FileLogTest, FilesOfThirtyDaysAgoAndOlderAreDeleted) {
  fs::create_directories(Dir / "log");
  const std::vector<std::string> names = {"requests-2008-04-01.log", "requests-2008-04-02.log",
                                          "engine-2008-03-01.log", "sends-2007-12-31.log", "notes-2008-01-01.log",
                                          "requests-2008-04-30.log"};
  for (const std::string& n : names) std::ofstream(Dir / "log" / n) << "x\n";
  cv::TFileLogWriter w((Dir / "log").string());
  Add(w, Line("2008-05-01", "today"), cv::logRequests);
  w.Flush();
  struct TCase {
    std::string Name;
    bool Kept;
  };
  for (const TCase& c : {TCase{"requests-2008-04-01.log", false}, TCase{"requests-2008-04-02.log", true},
                         TCase{"engine-2008-03-01.log", false}, TCase{"sends-2007-12-31.log", false},
                         TCase{"notes-2008-01-01.log", true}, TCase{"requests-2008-04-30.log", true}}) {
    EXPECT_EQ(fs::exists(Dir / "log" / c.Name), c.Kept) << c.Name;
  }
}

TEST_F(FileLogTest, AFullQueueDropsLinesAndSaysHowManyOnceItIsWritten) {
  cv::TFileLogOptions o;
  o.MaxQueuedBytes = 100;
  cv::TFileLogWriter w((Dir / "log").string(), o);
  int taken = 0;
  for (int i = 0; i < 10; ++i) taken += Add(w, Line("2008-05-01", "0123456789"), cv::logRequests) ? 1 : 0;
  EXPECT_EQ(taken, 2) << "each line is 36 bytes";
  EXPECT_EQ(w.Dropped(), 8u);
  w.Flush();
  EXPECT_EQ(FileLines("requests-2008-05-01.log").size(), 2u);
  const auto engine = FileLines("engine-2008-05-01.log");
  ASSERT_EQ(engine.size(), 1u);
  EXPECT_NE(engine[0].find("丢弃了8行"), std::string::npos) << engine[0];
  // Written lines give their room back.
  EXPECT_TRUE(Add(w, Line("2008-05-01", "again"), cv::logRequests));
}

// A file that cannot be opened (a folder that cannot be made) or written (a
// full disk, here /dev/full behind the file's name) costs its lines, is tried
// again a second later, and once it takes lines again, the first says how
// many were lost and why.
TEST_F(FileLogTest, LinesTheFileCouldNotTakeAreCountedAndToldOfOnceItWorks) {
  struct TCase {
    const char* Name;
    std::function<void()> Break, Mend;
    int Error;
  };
  const fs::path file = Dir / "log" / "requests-2008-05-01.log";
  const TCase cases[] = {
      {"a folder that cannot be made", [&] { std::ofstream(Dir / "log") << "in the way"; },
       [&] { fs::remove(Dir / "log"); }, ENOTDIR},
      {"a full disk",
       [&] {
         fs::create_directories(Dir / "log");
         fs::create_symlink("/dev/full", file);
       },
       [&] { fs::remove(file); }, ENOSPC},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(Dir / "log");
    c.Break();
    cv::TFileLogWriter w((Dir / "log").string());
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(Add(w, Line("2008-05-01", "lost " + std::to_string(i)), cv::logRequests));
      w.Flush();
    }
    c.Mend();
    EXPECT_TRUE(Add(w, Line("2008-05-01", "too soon"), cv::logRequests));
    w.Flush();
    EXPECT_FALSE(fs::exists(file)) << "not tried again within a second";
    Clock.Advance(1000);
    EXPECT_TRUE(Add(w, Line("2008-05-01", "kept"), cv::logRequests));
    w.Flush();
    EXPECT_TRUE(Add(w, Line("2008-05-01", "and on"), cv::logRequests));
    w.Flush();
    // Each line without its time: the note is dated when it is written.
    std::vector<std::string> texts;
    for (const std::string& l : FileLines("requests-2008-05-01.log")) texts.push_back(l.substr(l.find("\xEF\xBC\x9A") + 3));
    const std::string note = std::string("日志文件写入失败（") + std::strerror(c.Error) + "），丢失了4行";
    EXPECT_EQ(texts, (std::vector<std::string>{note, "kept", "and on"}));
  }
}

// An outage during which more lines are tried than the day's cap holds: the
// lost lines do not count toward the cap, so once the file works its next
// line is the note of them, and the lines after it are written.
TEST_F(FileLogTest, AnOutageLongerThanTheCapIsToldOfAndTheLinesGoOn) {
  cv::TFileLogOptions o;
  o.DailyCapBytes = 300;
  const fs::path file = Dir / "log" / "requests-2008-05-01.log";
  fs::create_directories(Dir / "log");
  fs::create_symlink("/dev/full", file);
  cv::TFileLogWriter w((Dir / "log").string(), o);
  for (int i = 0; i < 20; ++i) {
    Add(w, Line("2008-05-01", "lost " + std::to_string(i)), cv::logRequests);
    w.Flush();
  }
  fs::remove(file);
  Clock.Advance(1000);
  Add(w, Line("2008-05-01", "kept"), cv::logRequests);
  Add(w, Line("2008-05-01", "and on"), cv::logRequests);
  w.Flush();
  std::vector<std::string> texts;
  for (const std::string& l : FileLines("requests-2008-05-01.log")) texts.push_back(l.substr(l.find("\xEF\xBC\x9A") + 3));
  EXPECT_EQ(texts, (std::vector<std::string>{std::string("日志文件写入失败（") + std::strerror(ENOSPC) + "），丢失了20行",
                                             "kept", "and on"}));
}

// Keeps the process's file size limit at Bytes for its lifetime; a write past
// it fails (EFBIG, its signal ignored) after writing what fits.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &Old_);
    OldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit l = Old_;
    l.rlim_cur = Bytes;
    Ok = setrlimit(RLIMIT_FSIZE, &l) == 0;
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Old_);
    std::signal(SIGXFSZ, OldSignal_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
  bool Ok = false;

 private:
  rlimit Old_{};
  void (*OldSignal_)(int) = SIG_DFL;
};

// A write that fails half-way leaves a line cut short in the file: the note
// of the lost lines starts a line of its own all the same.
TEST_F(FileLogTest, TheNoteAfterALineCutShortStandsOnALineOfItsOwn) {
  cv::TFileLogWriter w((Dir / "log").string());
  Add(w, Line("2008-05-01", "whole"), cv::logRequests);
  w.Flush();
  const auto before = fs::file_size(Dir / "log" / "requests-2008-05-01.log");
  {
    TFileSizeLimit limit(before + 20);
    ASSERT_TRUE(limit.Ok);
    Add(w, Line("2008-05-01", "a line the disk cuts short"), cv::logRequests);
    w.Flush();
  }
  ASSERT_EQ(fs::file_size(Dir / "log" / "requests-2008-05-01.log"), before + 20) << "the cut part is in the file";
  Clock.Advance(1000);
  Add(w, Line("2008-05-01", "kept"), cv::logRequests);
  w.Flush();
  const std::vector<std::string> lines = FileLines("requests-2008-05-01.log");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], Line("2008-05-01", "whole"));
  EXPECT_EQ(lines[1], Line("2008-05-01", "a line the disk cuts short").substr(0, 20));
  EXPECT_EQ(lines[2].substr(0, 10), "2008-05-01") << lines[2];
  EXPECT_NE(lines[2].find(std::string("日志文件写入失败（") + std::strerror(EFBIG) + "），丢失了1行"), std::string::npos)
      << lines[2];
  EXPECT_EQ(lines[3], Line("2008-05-01", "kept"));
}

// Noise takes its share of the day's cap and no more: one line says so, its
// further lines are dropped, and the business lines have the rest of the cap.
// A file of the day that an earlier run wrote counts as noise.
TEST_F(FileLogTest, NoiseTakesItsShareOfTheCapAndTheBusinessLinesKeepTheRest) {
  cv::TFileLogOptions o;
  o.DailyCapBytes = 2000;
  o.NoisePercent = 50;
  const std::string noise = Line("2008-05-01", "a refused call, again");
  {
    cv::TFileLogWriter w((Dir / "log").string(), o);
    for (int i = 0; i < 100; ++i) Add(w, noise, cv::logRequests | cv::logNoise);
    for (int i = 0; i < 10; ++i) Add(w, Line("2008-05-01", "purchase " + std::to_string(i)), cv::logRequests);
    for (int i = 0; i < 100; ++i) Add(w, noise, cv::logRequests | cv::logNoise);
    w.Flush();
  }
  std::vector<std::string> lines = FileLines("requests-2008-05-01.log");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), noise), static_cast<long>(1000 / (noise.size() + 1)))
      << "as many as fit in half the cap";
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("由外部连接引起的记录已达1000字节") != std::string::npos; }),
            1);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Line("2008-05-01", "purchase " + std::to_string(i))), 1) << i;

  // A restart on the same day: the earlier run's lines count as noise, so the
  // new run's noise finds its share taken, and its business lines go on.
  cv::TFileLogWriter again((Dir / "log").string(), o);
  Add(again, noise, cv::logRequests | cv::logNoise);
  Add(again, Line("2008-05-01", "purchase after restart"), cv::logRequests);
  again.Flush();
  const std::vector<std::string> after = FileLines("requests-2008-05-01.log");
  ASSERT_EQ(after.size(), lines.size() + 2);
  EXPECT_NE(after[lines.size()].find("由外部连接引起的记录已达1000字节"), std::string::npos) << after[lines.size()];
  EXPECT_EQ(after.back(), Line("2008-05-01", "purchase after restart"));
}

// A writer that cannot keep up finds its queue full for noise at half its
// bound, so noise cannot crowd a business line out of it.
TEST_F(FileLogTest, NoiseFindsTheQueueFullAtHalfItsBound) {
  cv::TFileLogOptions o;
  o.MaxQueuedBytes = 100;
  cv::TFileLogWriter w((Dir / "log").string(), o);
  const std::string line = Line("2008-05-01", "0123456789");  // 36 bytes
  int noise = 0;
  for (int i = 0; i < 10; ++i) noise += Add(w, line, cv::logEngine | cv::logNoise) ? 1 : 0;
  EXPECT_EQ(noise, 1) << "the queue holds at most 50 bytes of noise";
  EXPECT_TRUE(Add(w, line, cv::logRequests)) << "a business line finds room beside it";
  EXPECT_FALSE(Add(w, line, cv::logRequests)) << "up to the whole bound";
  EXPECT_EQ(w.Dropped(), 10u);
}

TEST_F(FileLogTest, EchoWritesEachLineToStderrWithItsChannel) {
  cv::TFileLogOptions o;
  o.EchoToStderr = true;
  cv::TFileLogWriter w((Dir / "log").string(), o);
  Add(w, Line("2008-05-01", "seen"), cv::logEngine);
  testing::internal::CaptureStderr();
  w.Flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[engine] " + Line("2008-05-01", "seen") + "\n");
}

TEST_F(FileLogTest, AnInstalledProgramLogTakesWriteLogUntilItGoes) {
  {
    const auto log = cv::InstallProgramLog(Dir.string());
    EXPECT_EQ(cv::LogWriter().get(), &log->Writer());
    EXPECT_TRUE(cv::LogEnabled(cv::logRequests));
    EXPECT_FALSE(cv::LogEnabled(cv::logCompressedSends));
    EXPECT_TRUE(WriteLog("有机器连上服务端，其Socket句柄=1000", cv::logRequests));
  }
  EXPECT_EQ(cv::LogWriter(), nullptr);
  EXPECT_FALSE(WriteLog("after", cv::logRequests));
  EXPECT_EQ(FileLines("requests-2008-05-01.log"),
            std::vector<std::string>{"2008-05-01 09:30:15:042\xEF\xBC\x9A有机器连上服务端，其Socket句柄=1000"});
}

}  // namespace
