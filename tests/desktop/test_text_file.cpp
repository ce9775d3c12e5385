// Legacy text files, the program folder and the message box's layout.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QMessageBox>

#include <filesystem>
#include <fstream>

#include "base/message_box.h"
#include "desktop/program_folder.h"
#include "desktop/qt_message_box.h"
#include "desktop/text_file.h"

namespace {

// One case of the legacy decoder: the raw bytes of a file and the UTF-8 text they must give, with
// a Name that identifies the case.
struct TDecodeCase {
  const char* Name;
  std::string Bytes;
  std::string Utf8;
};

// gtest calls PrintTo to show a parameter in its messages; printing only the name keeps raw bytes
// that may not be valid UTF-8 out of the output.
void PrintTo(const TDecodeCase& c, std::ostream* os) { *os << c.Name; }

class DecodeLegacyText : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(DecodeLegacyText, GivesUtf8) { EXPECT_EQ(cv::DecodeLegacyText(GetParam().Bytes), GetParam().Utf8); }

// The last argument names each instance after its Name, so every Name must be unique and made only
// of letters, digits and underscores. The cases show that a byte that cannot be decoded becomes
// '?', including a lead byte cut off at the end, while the text before it is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeLegacyText,
    ::testing::Values(TDecodeCase{"Ascii", "8000", "8000"},
                      TDecodeCase{"Utf8", "张三\r\n", "张三\r\n"},
                      TDecodeCase{"Utf8WithBom", "\xEF\xBB\xBF张三", "张三"},
                      // 张三 in GB18030 (the same bytes as in code page 936).
                      TDecodeCase{"Gb18030", "\xD5\xC5\xC8\xFD", "张三"},
                      // The first four-byte GB18030 sequence is U+0080.
                      TDecodeCase{"Gb18030FourBytes", "\x81\x30\x81\x30", "\xC2\x80"},
                      // C0 AF is an overlong UTF-8 '/', and 蜡 in GB18030.
                      TDecodeCase{"OverlongUtf8IsReadAsGb18030", "\xC0\xAF", "蜡"},
                      TDecodeCase{"NeitherUtf8NorGb18030", "\xFF", "?"},
                      TDecodeCase{"CutOffAtEnd", "A\xD5", "A?"},
                      TDecodeCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.Name; });

// The valid string mixes one-, three- and four-byte sequences. Each refused string breaks a
// different rule of well-formed UTF-8, so each is rejected even where a lenient decoder would map
// it to a character.
TEST(IsValidUtf8, RefusesOverlongSurrogatesAndCutSequences) {
  EXPECT_TRUE(cv::IsValidUtf8("a张\xF0\x9F\x98\x80"));
  EXPECT_FALSE(cv::IsValidUtf8("\xC0\xAF"));          // overlong '/'
  EXPECT_FALSE(cv::IsValidUtf8("\xE0\x80\xAF"));      // overlong '/'
  EXPECT_FALSE(cv::IsValidUtf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(cv::IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
  EXPECT_FALSE(cv::IsValidUtf8("\xE5\xBC"));          // cut off
}

// A line ends at LF, and a CR just before that LF is dropped. A CR at the very end of the text is
// dropped too, but a CR inside a line stays. A final ending adds no empty line, while an empty
// line between two endings is kept.
TEST(SplitTextLines, CrLfAndLfBothEndALine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(cv::SplitTextLines("8000\r\n"), V{"8000"});
  EXPECT_EQ(cv::SplitTextLines("a\nb\r\n\r\nc"), (V{"a", "b", "", "c"}));
  EXPECT_EQ(cv::SplitTextLines("a\r"), V{"a"});
  EXPECT_EQ(cv::SplitTextLines("a\rb\n"), V{"a\rb"});  // a lone CR inside a line stays
  EXPECT_TRUE(cv::SplitTextLines("").empty());
}

// The folder name carries the process id, so runs in other processes do not share it. opened tells
// a missing file from an empty one, since both give no lines.
TEST(ReadTextFileLines, ReadsGb18030FileAndTellsAMissingOne) {
  const auto dir = std::filesystem::temp_directory_path() / ("cv_text_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "员工.txt").string();
  // Writing in binary mode keeps the CR LF bytes exactly as they are.
  std::ofstream(path, std::ios::binary) << "\xD5\xC5\xC8\xFD\r\n\xC0\xEE\xCB\xC4\r\n";
  bool opened = false;
  EXPECT_EQ(cv::ReadTextFileLines(path, &opened), (std::vector<std::string>{"张三", "李四"}));
  EXPECT_TRUE(opened);
  EXPECT_TRUE(cv::ReadTextFileLines((dir / "none.txt").string(), &opened).empty());
  EXPECT_FALSE(opened);
  std::filesystem::remove_all(dir);
}

// The --home option wins over CV_HOME, which wins over the executable's folder. Both "--home dir"
// and "--home=dir" are read, and a trailing slash is dropped: "/srv/cafe/" gives "/srv/cafe".
TEST(ResolveProgramFolder, OptionThenEnvironmentThenExecutable) {
  char prog[] = "prog", home[] = "--home", dir[] = "/srv/cafe/", eq[] = "--home=/x";
  char* withOption[] = {prog, home, dir, nullptr};
  char* withEq[] = {prog, eq, nullptr};
  char* plain[] = {prog, nullptr};
  ::setenv("CV_HOME", "/env/home", 1);
  EXPECT_EQ(cv::ResolveProgramFolder(3, withOption), "/srv/cafe");
  EXPECT_EQ(cv::ResolveProgramFolder(2, withEq), "/x");
  EXPECT_EQ(cv::ResolveProgramFolder(1, plain), "/env/home");
  ::unsetenv("CV_HOME");
  EXPECT_EQ(cv::ResolveProgramFolder(1, plain),
            std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

// Each case pairs message-box flags with the buttons, default button and icon the Qt box must get.
// The second and third cases differ only in which button is the default.
TEST(QtMessageBox, FlagsGiveButtonsIconAndDefault) {
  struct TCase {
    unsigned Flags;
    int Buttons, Default, Icon;
  };
  using B = QMessageBox;
  const TCase cases[] = {
      {64, B::Ok, B::Ok, B::Information},
      {36, B::Yes | B::No, B::Yes, B::Question},
      {292, B::Yes | B::No, B::No, B::Question},
      {cv::MB_OKCANCEL | cv::MB_ICONWARNING, B::Ok | B::Cancel, B::Ok, B::Warning},
      {cv::MB_ICONERROR, B::Ok, B::Ok, B::Critical},
  };
  for (const TCase& c : cases) {
    const cv::TQtBoxLayout l = cv::QtBoxLayoutFor(c.Flags);
    EXPECT_EQ(l.Buttons, c.Buttons) << c.Flags;
    EXPECT_EQ(l.DefaultButton, c.Default) << c.Flags;
    EXPECT_EQ(l.Icon, c.Icon) << c.Flags;
  }
  // A box closed with no button, NoButton, answers IDCANCEL.
  EXPECT_EQ(cv::AnswerForButton(B::Yes), cv::IDYES);
  EXPECT_EQ(cv::AnswerForButton(B::No), cv::IDNO);
  EXPECT_EQ(cv::AnswerForButton(B::Ok), cv::IDOK);
  EXPECT_EQ(cv::AnswerForButton(B::NoButton), cv::IDCANCEL);
}

}  // namespace
