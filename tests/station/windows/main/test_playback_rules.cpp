// The rules behind the song panel and the right-hand panel that need no window: vs.dat, the
// files of a song's, a staff call's and a free-machine announcement's chain, the machine number
// keys, and where a chosen recording lies.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "station/audio/sound_chain.h"
#include "station/db/station_settings.h"
#include "station/windows/main/recordings.h"
#include "station/windows/main/song_playback.h"
#include "station/windows/main/staff_calls.h"
#include "station/windows/main/volume_file.h"
#include "tests/station/db/db_fixture.h"

namespace {

namespace fs = std::filesystem;

// What the lines of vs.dat give, and how a rewrite treats them.
TEST(VolumeFile, LinesGiveTheVolumes) {
  // Each case pairs the lines of vs.dat with the song and call volumes that VolumesFromLines must
  // give.
  struct TCase {
    std::vector<std::string> Lines;
    cv::TVolumes Want;
  };
  // The first line is the song volume and the second the call volume. A missing or non-numeric
  // line keeps its default of 50 or 100, and values clamp into 0..100, so 150 becomes 100 and -3
  // becomes 0. Spaces around a number are accepted, but "7.5" is not read as a volume, and a third
  // line is ignored.
  const TCase cases[] = {
      {{}, {50, 100}},
      {{"70"}, {70, 100}},
      {{"abc", "x"}, {50, 100}},
      {{"", "40"}, {50, 40}},
      {{"150", "-3"}, {100, 0}},
      {{" 20 ", "7.5"}, {20, 100}},
      {{"20", "30", "99"}, {20, 30}},
  };
  for (const TCase& c : cases) {
    const cv::TVolumes v = cv::VolumesFromLines(c.Lines);
    // A failing case prints the lines that produced it.
    EXPECT_EQ(v.Song, c.Want.Song) << ::testing::PrintToString(c.Lines);
    EXPECT_EQ(v.Call, c.Want.Call) << ::testing::PrintToString(c.Lines);
  }
}

TEST(VolumeFile, RewriteKeepsTheOtherLines) {
  cv::test::TTempProgramDir dir;
  const std::string home = dir.Path().string();
  cv::WriteVolumeLine(home, 1, 40);
  EXPECT_EQ(cv::ReadVolumeFile(home), (cv::TVolumes{50, 40}));
  // The file is replaced with LF-ended lines, including a non-number, an empty line and a last
  // line with no line break.
  std::ofstream(dir.Path() / "vs.dat", std::ios::binary) << "1\n2\nthird\n\nfifth";
  cv::WriteVolumeLine(home, 0, 9);
  std::ifstream f(dir.Path() / "vs.dat", std::ios::binary);
  // The whole file is read as raw bytes so the line endings are compared too.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()),
            "9\r\n2\r\nthird\r\n\r\nfifth\r\n");
}


TEST(SongChain, PromptsNameTheSeatByCharacters) {
  TStationSettings s;
  // Slot 7 is played before the spoken seat and slot 8 after it, as the expected chains show.
  s.WavFiles[7] = "/p/提示.wav";
  s.WavFiles[8] = "/p/号机.wav";
  // With voice prompts off, the chain is the song alone, and the prompt files are not used.
  EXPECT_EQ(cv::SongChainFiles(s, "/home", "A018", "/m/a.mp3"), (std::vector<std::string>{"/m/a.mp3"}))
      << "voice prompts off";
  s.VoiceEnabled = true;
  struct TCase {
    const char* Seat;
    bool Full;
    std::vector<std::string> Spoken;
  };
  // Without the full name, only the digits of the seat are spoken, so "PCX" adds nothing between
  // the two prompts. With the full name, every character is spoken, Chinese ones included, one
  // file per character.
  const TCase cases[] = {
      {"A018", false, {"0", "1", "8"}},
      {"A018", true, {"A", "0", "1", "8"}},
      {"PCX", false, {}},
      {"网吧07号", false, {"0", "7"}},
      {"网吧07号", true, {"网", "吧", "0", "7", "号"}},
  };
  for (const TCase& c : cases) {
    s.SpeakFullSeatName = c.Full;
    std::vector<std::string> want{"/p/提示.wav"};
    // Each spoken character maps to a file of that name under the program's 其它播音 folder.
    for (const std::string& ch : c.Spoken) want.push_back("/home/其它播音/" + ch + ".wav");
    want.push_back("/p/号机.wav");
    want.push_back("/m/a.mp3");
    EXPECT_EQ(cv::SongChainFiles(s, "/home", c.Seat, "/m/a.mp3"), want) << c.Seat << " full " << c.Full;
  }
}

TEST(SongChain, EveryItemAfterTheFirstIsACloneOfIt) {
  // LiveCount is taken first so that the end of the test can show the chain freed every item it
  // made.
  const long live = TBasePlayAudio::LiveCount();
  TAudioChain chain = MakeAudioChain({"a", "b", "c"});
  ASSERT_NE(chain, nullptr);
  EXPECT_FALSE(chain->Flag);
  // The head's Tail points at the last item, here the third, without walking the list.
  EXPECT_EQ(chain->Tail, chain->Next->Next.get());
  std::vector<std::string> files;
  for (const TBasePlayAudio* p = chain.get(); p; p = p->Next.get()) files.push_back(p->FileName);
  EXPECT_EQ(files, (std::vector<std::string>{"a", "b", "c"}));
  // The second item must be a TPlayAudioFile, the type the test's name calls a clone of the first.
  EXPECT_NE(dynamic_cast<TPlayAudioFile*>(chain->Next.get()), nullptr);
  chain.reset();
  // An empty file list gives no chain at all.
  EXPECT_EQ(MakeAudioChain({}), nullptr);
  EXPECT_EQ(TBasePlayAudio::LiveCount(), live);
}

TEST(StaffCalls, ChainsOfACallAndOfFreeMachines) {
  const std::string f = "/s/";
  // The call kind picks the opening file: 0 gives 请网管到 and 5 gives 请清洁工到. Each character of the
  // machine number then gets its own file, and 号机 closes the chain.
  EXPECT_EQ(cv::StaffCallFiles(f, 0, "12"), (std::vector<std::string>{"/s/请网管到.wav", "/s/1.wav", "/s/2.wav", "/s/号机.wav"}));
  EXPECT_EQ(cv::StaffCallFiles(f, 5, "A7"), (std::vector<std::string>{"/s/请清洁工到.wav", "/s/A.wav", "/s/7.wav", "/s/号机.wav"}));
  // A separator never leads out of the sound folder, also behind a stray lead byte of a text that
  // is not UTF-8.
  EXPECT_EQ(cv::StaffCallFiles(f, 3, "1/\\"), (std::vector<std::string>{"/s/请主管到.wav", "/s/1.wav", "/s/号机.wav"}));
  // Of these bytes, only '2' yields a file. The stray lead byte, the separator, the dot and the
  // control byte give none.
  EXPECT_EQ(CharacterSoundFiles(f, "\xE0/.2\x01"), (std::vector<std::string>{"/s/2.wav"}));

  // The text is split at dots, and empty entries and repeats are dropped while first-seen order is
  // kept.
  EXPECT_EQ(cv::FreeMachineNumbers(QStringLiteral("12..15.12")), (QStringList{"12", "15"}));
  // Repeats are found without regard to case, and the first spelling is the one kept.
  EXPECT_EQ(cv::FreeMachineNumbers(QStringLiteral("a3.A3.b4.")), (QStringList{"a3", "b4"}));
  EXPECT_TRUE(cv::FreeMachineNumbers(QStringLiteral(".")).isEmpty());
  EXPECT_TRUE(cv::FreeMachineNumbers(QString()).isEmpty());
  // With the opening, the chain starts with 要上网的朋友请到, puts 播音间隔 between machines, and ends with
  // 号机.
  EXPECT_EQ(cv::FreeMachineFiles(f, {"12", "15"}, true),
            (std::vector<std::string>{"/s/要上网的朋友请到.wav", "/s/1.wav", "/s/2.wav", "/s/播音间隔.wav", "/s/1.wav",
                                      "/s/5.wav", "/s/号机.wav"}));
  // Without the opening, the machines are followed by 号机是空机 alone.
  EXPECT_EQ(cv::FreeMachineFiles(f, {"7"}, false), (std::vector<std::string>{"/s/7.wav", "/s/号机是空机.wav"}));
}

TEST(StaffCalls, MachineNumberKeys) {
  // Digits, letters, the ASCII run from '[' to '`' and backspace are accepted whatever the second
  // argument is.
  for (char c : std::string("09AZaz[\\]^_`\b")) EXPECT_TRUE(cv::MachineNumberKey(QLatin1Char(c), false)) << int(c);
  // Other ASCII punctuation and space are refused even when the second argument is true.
  for (char c : std::string(" -/:@{~")) EXPECT_FALSE(cv::MachineNumberKey(QLatin1Char(c), true)) << c;
  EXPECT_FALSE(cv::MachineNumberKey(QLatin1Char('.'), false));
  // A dot is accepted only when the second argument is true.
  EXPECT_TRUE(cv::MachineNumberKey(QLatin1Char('.'), true));
  // Characters outside ASCII are refused.
  EXPECT_FALSE(cv::MachineNumberKey(QChar(0x4E2D), true));  // 中
}

// Only a regular file really inside the program's sound folder, with no '\\' in its names, is a
// recording; its stored path and title keep the backslash form whatever the depth.
TEST(Recordings, APlaceOnlyInsideTheSoundFolder) {
  using cv::TSoundFileCheck;
  cv::test::TTempProgramDir dir;
  const fs::path home = dir.Path();
  fs::create_directories(home / "其它播音" / "sub");
  // A folder whose own name holds a backslash lets the check be tested on a directory part of the
  // path.
  fs::create_directories(home / "其它播音" / "a\\b");
  fs::create_directories(home / "其它播音2");
  for (const fs::path& p : {home / "其它播音" / "开门.wav", home / "其它播音" / "sub" / "关门.wav",
                            home / "其它播音2" / "x.wav", home / "y.wav", home / "其它播音" / "a.b.mp3",
                            home / "其它播音" / "AC\\DC.wav", home / "其它播音" / "a\\b" / "c.wav"})
    std::ofstream(p) << "x";
  // A symlink inside the folder that points at a file outside it.
  fs::create_symlink(home / "y.wav", home / "其它播音" / "link.wav");
  // A FIFO is a file that exists but is not regular.
  ASSERT_EQ(mkfifo((home / "其它播音" / "pipe.wav").c_str(), 0600), 0);
  struct TCase {
    fs::path Chosen;
    TSoundFileCheck Check;
    const char* File;
    const char* Title;
  };
  // A title is the path below the folder without its last extension, so "a.b.mp3" gives "a.b". A
  // ".." is resolved before the check. A sibling folder whose name merely starts like the sound
  // folder is outside, and so is a link leading out, a missing file or the folder itself.
  const TCase cases[] = {
      {home / "其它播音" / "开门.wav", TSoundFileCheck::Stored, "\\其它播音\\开门.wav", "开门"},
      {home / "其它播音" / "sub" / "关门.wav", TSoundFileCheck::Stored, "\\其它播音\\sub\\关门.wav", "sub\\关门"},
      {home / "其它播音" / "a.b.mp3", TSoundFileCheck::Stored, "\\其它播音\\a.b.mp3", "a.b"},
      {home / "其它播音" / "sub" / ".." / "开门.wav", TSoundFileCheck::Stored, "\\其它播音\\开门.wav", "开门"},
      {home / "其它播音2" / "x.wav", TSoundFileCheck::Outside, "", ""},
      {home / "其它播音" / ".." / "y.wav", TSoundFileCheck::Outside, "", ""},
      {home / "其它播音" / "link.wav", TSoundFileCheck::Outside, "", ""},
      {home / "y.wav", TSoundFileCheck::Outside, "", ""},
      {home / "其它播音" / "none.wav", TSoundFileCheck::Outside, "", ""},
      {home / "其它播音", TSoundFileCheck::Outside, "", ""},
      // Stored as "\其它播音\AC\DC.wav" it would name the file DC.wav of a folder AC.
      {home / "其它播音" / "AC\\DC.wav", TSoundFileCheck::Backslash, "", ""},
      {home / "其它播音" / "a\\b" / "c.wav", TSoundFileCheck::Backslash, "", ""},
      {home / "其它播音" / "pipe.wav", TSoundFileCheck::NotRegular, "", ""},
  };
  for (const TCase& c : cases) {
    cv::TRecordingPlace place;
    ASSERT_EQ(cv::RecordingPlaceOf(home.string(), c.Chosen.string(), place), c.Check) << c.Chosen;
    // The stored path and title are only checked for an accepted file.
    if (c.Check != TSoundFileCheck::Stored) continue;
    EXPECT_EQ(place.File, c.File);
    EXPECT_EQ(place.Title, c.Title);
  }
}

}  // namespace
