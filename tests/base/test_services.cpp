/*
 * Checks process services one by one: message boxes through a replaceable back end, random id
 * text, version strings of a program file, opening web addresses through a helper program, the
 * processor count, and the log writer with its line escaping. The message box and log tests
 * install a back end or writer and remove it again, so that each test starts from the default. The
 * address tests use a small shell script in a per-process temporary directory as the opener, then
 * read back the arguments it appended to a file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "base/cpu_count.h"
#include "base/clock.h"
#include "base/message_box.h"
#include "base/guid.h"
#include "base/program_version.h"
#include "base/open_url.h"
#include "base/log.h"

namespace fs = std::filesystem;

namespace {

// ----------------------------------------------------------------- message box

struct SeenBox {
  std::string text, caption;
  std::uint32_t flags = 0;
};

// Replaces the message box back end with a lambda that records what it was handed and answers with
// answer. TearDown removes it and clears the title, so the tests without a fixture see the default
// back end.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cv::SetApplicationTitle("CVStation");
    cv::SetMessageBoxBackEnd([this](const std::string& t, const std::string& c, std::uint32_t f) {
      seen = {t, c, f};
      return answer;
    });
  }
  void TearDown() override {
    cv::SetMessageBoxBackEnd(nullptr);
    cv::SetApplicationTitle("");
  }
  SeenBox seen;
  int answer = cv::IDOK;
};

TEST_F(MessageBoxTest, EmptyCaptionTakesTheApplicationTitleAndBoxStaysOnTop) {
  EXPECT_EQ(ShowMessageBox("保存成功", 0x40), cv::IDOK);
  EXPECT_EQ(seen.text, "保存成功");
  EXPECT_EQ(seen.caption, "CVStation");
  // The given flags come out with 0x40000 added: 0x40 | 0x40000 = 0x40040.
  EXPECT_EQ(seen.flags, 0x40040u);
}

TEST_F(MessageBoxTest, GivenCaptionAndAnswerPassThrough) {
  answer = cv::IDNO;
  EXPECT_EQ(ShowMessageBox("删除?", 292, "提示"), cv::IDNO);
  EXPECT_EQ(seen.caption, "提示");
  EXPECT_EQ(seen.flags, 292u | 0x40000u);
}

TEST(MessageBoxDefault, AnswersWithTheDefaultButton) {
  struct Case {
    std::uint32_t flags;
    int want;
  } cases[] = {{64, cv::IDOK},
               {36, cv::IDYES},
               {292, cv::IDNO},
               {cv::MB_OKCANCEL | cv::MB_DEFBUTTON2, cv::IDCANCEL},
               {cv::MB_YESNOCANCEL | cv::MB_DEFBUTTON3, cv::IDCANCEL},
               {cv::MB_ABORTRETRYIGNORE | cv::MB_DEFBUTTON2, cv::IDRETRY},
               {cv::MB_YESNO | cv::MB_DEFBUTTON3, cv::IDYES}};
  // With no back end set, ShowMessageBox answers at once with the box's default button, as each
  // case lists.
  for (const auto& tc : cases) EXPECT_EQ(ShowMessageBox("x", tc.flags), tc.want) << tc.flags;
}

// ------------------------------------------------------------------------ GUID

TEST(GuidText, ShapeAndRandomness) {
  // The expected shape is 36 characters, with hyphens at 8, 13, 18 and 23 and upper-case hex
  // everywhere else.
  const std::string a = NewGUIDText(), b = NewGUIDText();
  ASSERT_EQ(a.size(), 36u);
  EXPECT_NE(a, b);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(a[i], '-') << i;
    } else {
      EXPECT_TRUE((a[i] >= '0' && a[i] <= '9') || (a[i] >= 'A' && a[i] <= 'F')) << a;
    }
  }
  EXPECT_EQ(a[14], '4');  // version 4
  // Position 19 holds the variant digit, which is one of 8, 9, A or B.
  EXPECT_NE(std::string("89AB").find(a[19]), std::string::npos);
}

// Ids come from a per-thread store of random bytes: many in a row, from
// several threads, and from a forked child never repeat.
TEST(GuidText, NoRepeatAcrossCallsThreadsAndFork) {
  std::set<std::string> seen;
  // ASSERT on each insert stops the test at the first duplicate and reports its index.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(seen.insert(NewGUIDText()).second) << i;
  std::vector<std::string> other(500);
  std::thread t([&] {
    for (auto& g : other) g = NewGUIDText();
  });
  t.join();
  for (const auto& g : other) ASSERT_TRUE(seen.insert(g).second);

  // The parent has drawn from its store; a child must not go on from the
  // same bytes as the parent.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child draws one id, writes it to the pipe and leaves with _exit, which skips the atexit
  // handlers and stream flushes that it shares with the parent's test runner.
  if (pid == 0) {
    const std::string g = NewGUIDText();
    _exit(write(fds[1], g.data(), g.size()) == static_cast<ssize_t>(g.size()) ? 0 : 1);
  }
  // The parent closes its write end so that read sees end of file once the child has exited.
  close(fds[1]);
  const std::string parentNext = NewGUIDText();
  char buf[64] = {};
  ssize_t n = 0, r;
  while ((r = read(fds[0], buf + n, sizeof buf - 1 - n)) > 0) n += r;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The child's id must differ both from the parent's next draw and from every id drawn before the
  // fork.
  ASSERT_EQ(n, 36);
  EXPECT_NE(std::string(buf, 36), parentNext);
  EXPECT_EQ(seen.count(std::string(buf, 36)), 0u);
}

// ---------------------------------------------------------------------- version

TEST(FileVersion, OwnProgramCarriesTheBuildVersion) {
  // The test binary's own path, read through /proc, must carry the version the build passed in as
  // CV_EXPECTED_VERSION. A missing file, a file with no version and an empty path all give an
  // empty string.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string want = cv::FormatVersionText(CV_EXPECTED_VERSION, true);
  EXPECT_EQ(cv::ProgramVersion(), want);
  EXPECT_EQ(GetFileVersionStr(self, true), want);
  EXPECT_EQ(GetFileVersionStr(self, false), cv::FormatVersionText(CV_EXPECTED_VERSION, false));
  EXPECT_EQ(GetFileVersionStr(self + ".missing", true), "");
  EXPECT_EQ(GetFileVersionStr(CV_SOURCE_DIR "/CMakeLists.txt", true), "");
  EXPECT_EQ(GetFileVersionStr("", true), "");
}

TEST(FileVersion, Formatting) {
  // Without the build part the fourth number is dropped; with it, a shorter version is padded with
  // zeros to four parts.
  EXPECT_EQ(cv::FormatVersionText("3.0.2.188", false), "3.0.2");
  EXPECT_EQ(cv::FormatVersionText("3.0.2.188", true), "3.0.2.188");
  EXPECT_EQ(cv::FormatVersionText("1.2", true), "1.2.0.0");
}

// ------------------------------------------------------------------------- URLs

TEST(OpenURL, OnlyWebAddressesAreOpened) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {{"http://example.com/ad", true},   {"HTTPS://example.com", true},
               {"https://", false},               {"ftp://example.com", false},
               {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
               {" http://example.com", false},    {"-http://x", false},
               {"http://a\nb", false},            {"", false}};
  for (const auto& tc : cases) EXPECT_EQ(cv::IsOpenableURL(tc.url), tc.ok) << tc.url;
}

class OpenURLWithTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Uses one directory per process id, so two runs of the test binary at once do not share
    // files, and empties it first.
    dir = fs::temp_directory_path() / ("cv_openurl_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    script = (dir / "opener").string();
    // Each start appends its one argument as a line (one small append: lines never mix).
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir / "got").string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The arguments the opener received, once Count whole lines are in (the process is detached,
  // so nobody can wait for it): waits up to 30 s.
  std::vector<std::string> Received(size_t Count) {
    std::vector<std::string> lines;
    // 3000 polls of 10 ms give the 30 s limit; on timeout the lines seen so far are returned and
    // the caller's comparison fails.
    for (int i = 0; i < 3000; ++i) {
      std::ifstream in(dir / "got");
      const std::string all(std::istreambuf_iterator<char>(in), {});
      // Lines are parsed only when the file ends in a newline, so a line still being written is
      // never taken as a whole one.
      if (!all.empty() && all.back() == '\n') {
        lines.clear();
        for (size_t b = 0, e; (e = all.find('\n', b)) != std::string::npos; b = e + 1) lines.push_back(all.substr(b, e - b));
        if (lines.size() >= Count) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
  }

  fs::path dir;
  std::string script;
};

TEST_F(OpenURLWithTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  // Command substitution, backticks and quotes: through a shell, pwned would be created in the
  // working directory and the script would see a changed argument.
  const std::string url = "http://example.com/?q=$(touch pwned);`id` 'x'";
  ASSERT_TRUE(cv::OpenURLWith(script, url));
  EXPECT_EQ(Received(1), std::vector<std::string>{url});
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenURLWithTest, RefusedAddressAndMissingProgramStartNothing) {
  EXPECT_FALSE(cv::OpenURLWith(script, "file:///etc/passwd"));
  // A refused scheme and a program that does not exist both return false.
  EXPECT_FALSE(cv::OpenURLWith((dir / "nothing").string(), "http://example.com"));
  // A start after the refused ones: what they had started would have begun before it, so it
  // would show beside the address of this one.
  const std::string marker = "http://example.com/after";
  ASSERT_TRUE(cv::OpenURLWith(script, marker));
  EXPECT_EQ(Received(1), std::vector<std::string>{marker});
}

TEST(CPUCount, MatchesTheOnlineProcessors) {
  EXPECT_GE(GetCPUCount(), 1);
  // The count is the number of online processors that sysconf reports.
  EXPECT_EQ(GetCPUCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

// -------------------------------------------------------------------------- log

TEST(WriteLog, NothingIsWrittenWithoutAWriter) {
  // With no writer set, both WriteLog and WriteLogBuffer return false.
  ASSERT_EQ(cv::LogWriter(), nullptr);
  EXPECT_FALSE(WriteLog("x", cv::logEngine));
  EXPECT_FALSE(WriteLogBuffer("x", 1, cv::logEngine));
}

TEST(WriteLog, LineFormatAndRefusals) {
  // The fake clock fixes the local time so that the timestamp of the line is known; its 42
  // milliseconds are written as 042.
  cv::TFakeClock clock(0, {2008, 5, 1, 9, 30, 15, 42, 4});
  cv::TClockOverride clockGuard(clock);
  // A writer with four logs: indexes 0 to 3 are accepted, while 4 and -1 are refused.
  auto writer = std::make_shared<cv::TMemoryLogWriter>(4);
  {
    cv::TLogWriterOverride guard(writer);
    EXPECT_TRUE(WriteLog("有机器连上服务端", cv::logRequests));
    EXPECT_FALSE(WriteLog("bad index", 4));
    EXPECT_FALSE(WriteLog("bad index", -1));
    // A zero length or a null buffer is refused, and so is any line while the writer is disabled.
    EXPECT_FALSE(WriteLogBuffer("abc", 0, cv::logEngine));
    EXPECT_FALSE(WriteLogBuffer(nullptr, 3, cv::logEngine));
    writer->SetEnabled(false);
    EXPECT_FALSE(WriteLog("disabled", cv::logEngine));
    writer->SetEnabled(true);
    // WriteLogBuffer stores the bytes as given, with no timestamp, as the expected raw line shows.
    EXPECT_TRUE(WriteLogBuffer("raw", 3, cv::logEngine));
  }
  // The end of the override puts the empty writer back.
  EXPECT_EQ(cv::LogWriter(), nullptr);
  EXPECT_EQ(writer->Lines(cv::logRequests), std::vector<std::string>{"2008-05-01 09:30:15:042\xEF\xBC\x9A有机器连上服务端"});
  EXPECT_EQ(writer->Lines(cv::logEngine), std::vector<std::string>{"raw"});
  EXPECT_TRUE(writer->Lines(2).empty());
  EXPECT_TRUE(writer->Contains(cv::logRequests, "连上"));
}

TEST(WriteLog, ManyThreadsHandOverEveryLine) {
  auto writer = std::make_shared<cv::TMemoryLogWriter>(2);
  cv::TLogWriterOverride guard(writer);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) WriteLog(std::to_string(t), cv::logRequests);
    });
  }
  for (auto& th : threads) th.join();
  // 4 threads × 200 lines = 800, so no line is lost under concurrent writes.
  EXPECT_EQ(writer->Lines(cv::logRequests).size(), 800u);
}

TEST(LogDataObject, CopiesTheBytesAndIsFreedThroughItsBase) {
  char buf[] = "abc";
  TDataObject* o = new TLogDataObject(buf, 3, 2);
  // Changing the caller's buffer afterwards leaves the object unchanged, because it holds its own
  // copy.
  buf[0] = 'X';
  auto* line = static_cast<TLogDataObject*>(o);
  EXPECT_EQ(std::string(line->Data.get(), line->Len), "abc");
  EXPECT_EQ(line->LogIndex, 2);
  // Deleted through the TDataObject pointer, so the derived destructor must be reached through the
  // base.
  delete o;
  TLogDataObject empty(buf, 0, 0);
  // A zero length leaves Data null.
  EXPECT_EQ(empty.Data, nullptr);
}

TEST(EscapeForLog, Table) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string want;
  } cases[] = {
      {"plain text", 256, "plain text"},
      {"a\r\nb\t", 256, "a\\r\\nb\\t"},
      {std::string("\x00\x01\x1B\x7F", 4), 256, "\\x00\\x01\\x1B\\x7F"},
      {"back\\slash", 256, "back\\\\slash"},
      {"中文", 256, "中文"},
      {"\xD6\xD0\xCE\xC4", 256, "\\xD6\\xD0\\xCE\\xC4"},  // GBK bytes are not UTF-8
      {"\xC0\xAF", 256, "\\xC0\\xAF"},                  // overlong
      {"\xED\xA0\x80", 256, "\\xED\\xA0\\x80"},          // surrogate
      {"\xE4\xB8", 256, "\\xE4\\xB8"},                  // cut sequence
      {std::string(300, 'a'), 10, "aaaaaaaaaa...(300 bytes)"},
      {"ab中", 4, "ab\\xE4\\xB8...(5 bytes)"},
      {"", 256, ""},
  };
  // Escaping turns \r, \n and \t into letter escapes and other control bytes and 0x7F into \xHH. A
  // backslash is doubled, well-formed UTF-8 stays, and each byte of a malformed sequence is
  // escaped. Past the limit the input is cut at that many bytes and the full length is added: 300
  // a's with limit 10 keep 10 and end in ...(300 bytes). The cut at 4 splits 中 in ab中, so its two
  // kept bytes are escaped.
  for (const auto& tc : cases) EXPECT_EQ(cv::EscapeForLog(tc.in, tc.max), tc.want) << tc.in;
}

}  // namespace
