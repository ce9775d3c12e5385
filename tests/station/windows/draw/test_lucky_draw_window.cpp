// The lucky draw as the operator runs it: candidates (online seats, member cards), the checks
// before a draw, the roll and its automatic stop, manual stops, the winners stored, listed and
// spoken, the volumes, the tune, closing, and a database that refuses a winner.
#include "tests/station/windows/draw/lucky_draw_fixture.h"

#include <QDialog>
#include <QSlider>

#include <memory>
#include <utility>

#include "base/log.h"

namespace drawtest {
namespace {

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------- candidates

TEST_F(TLuckyDrawTest, OnlineSeatsAreASnapshotOfTheSeatsLoggedIn) {
  // The seats are logged in before the window opens, yet opening lists none: the count label reads
  // "共0台机器" until the operator runs the load.
  Online("A018", "19:02");
  Online("VIP-08", "19:45");
  Open();
  EXPECT_EQ(Window->windowTitle(), "网吧抽奖");
  EXPECT_EQ(Window->Label7->text(), "共0台机器");
  EXPECT_EQ(Window->LabelButton1->Caption(), "加载在线机器");
  LoadCandidates();
  // The test expects the rows in the order the seats went online, A018 then VIP-08, and the third
  // column holds the delete link text on every row.
  EXPECT_EQ(Column(Window->GrdCom, 0), Strings({"A018", "VIP-08"}));
  EXPECT_EQ(Column(Window->GrdCom, 1), Strings({"19:02", "19:45"}));
  EXPECT_EQ(Column(Window->GrdCom, 2), Strings({"删除", "删除"}));
  EXPECT_EQ(Window->Label7->text(), "共2台机器");
  Online("B102", "20:00");  // logs in later: not listed until the next load
  EXPECT_EQ(Window->GrdCom->DataRowCount(), 2);
  // A second load reads the logged-in seats again, so the count becomes 3: the two listed before
  // plus B102.
  LoadCandidates();
  EXPECT_EQ(Window->Label7->text(), "共3台机器");
}

TEST_F(TLuckyDrawTest, DeleteLinkRemovesASeatFromTheListOnlyPastTheClickGuard) {
  Online("A018", "19:02");
  Online("A019", "19:03");
  Open();
  LoadCandidates();
  // Clicks the centre of the "删除" link's hit area in column 2 of the given row, through the
  // viewport so the grid receives a real mouse click; row 1 is the first data row.
  auto clickDelete = [&](int Row) {
    const QPoint at = Window->GrdCom->ActionHitArea(2, Row, QStringLiteral("删除")).center();
    QTest::mouseClick(Window->GrdCom->viewport(), Qt::LeftButton, {}, at);
  };
  // The first click removes A018, so row 1 then holds A019.
  clickDelete(1);
  EXPECT_EQ(Column(Window->GrdCom, 0), Strings({"A019"}));
  EXPECT_EQ(Window->Label7->text(), "共1台机器");
  // 799 ms on the fake clock keeps the next click inside the guard, so it is ignored; one more
  // millisecond reaches 800 and the third click removes A019.
  Clock->Advance(799);
  clickDelete(1);
  EXPECT_EQ(Window->GrdCom->DataRowCount(), 1) << "within 800 ms of the last removal";
  Clock->Advance(1);
  clickDelete(1);
  EXPECT_TRUE(Window->GrdCom->IsEmptyList());
  EXPECT_EQ(Window->Label7->text(), "共0台机器");
  // Seats is locked while its list is read; removing rows from the grid leaves the logged-in list
  // with both seats.
  cv::TLockGuard lock(Seats);
  EXPECT_EQ(Seats.List.Count(), 2) << "the seats stay logged in";
}

// CR LF, empty lines in the middle and at the end, tab- and blank-separated lines, a name in
// GB18030: only the card numbers are taken, and the empty lines are not counted.
TEST_F(TLuckyDrawTest, MemberFileGivesOneNumberedRowPerCard) {
  Open();
  // Choosing member cards hides the seat grid, shows the card grid, and changes both the load
  // button caption and the count label to card wording.
  ChooseCards();
  EXPECT_FALSE(Window->GrdCom->isVisible());
  EXPECT_TRUE(Window->GrdCard->isVisible());
  EXPECT_EQ(Window->LabelButton1->Caption(), "加载会员卡号");
  EXPECT_EQ(Window->Label7->text(), "共0张卡号");
  // Three lines hold text: the first field of each, up to a tab or blank, is taken, except the
  // quoted field, which keeps its inner blank as "10 03"; the blank-only line is not a card.
  WriteMemberFile("1001\t\xd5\xc5\xc8\xfd\r\n\r\n1002 \xc0\xee\xcb\xc4 13800000000\r\n  \r\n\"10 03\"\tx\r\n\r\n");
  LoadCandidates();
  // Column 0 numbers the cards from 1 in file order, skipping the empty lines, so it reads 1, 2, 3
  // and not the lines' places in the file.
  EXPECT_EQ(Column(Window->GrdCard, 0), Strings({"1", "2", "3"}));
  EXPECT_EQ(Column(Window->GrdCard, 1), Strings({"1001", "1002", "10 03"}));
  EXPECT_EQ(Window->Label7->text(), "共3张卡号");
  // A file with at least one card is accepted without any box.
  EXPECT_TRUE(Boxes.empty());
  // Going back to online seats shows their own count, 0 because none were loaded; going back to
  // cards shows the three again.
  Click(Window->RadioButton1);
  EXPECT_EQ(Window->Label7->text(), "共0台机器");
  ChooseCards();
  EXPECT_EQ(Window->Label7->text(), "共3张卡号") << "the cards stay loaded";
}

TEST_F(TLuckyDrawTest, MemberFileWithoutACardIsRefusedAndTheCardsStay) {
  Open();
  ChooseCards();
  // A valid file first loads card 2001, so the refusals below can be checked against cards already
  // in the grid.
  WriteMemberFile("2001\r\n");
  LoadCandidates();
  // An empty file and one holding only line breaks, blanks and a tab both have no card, and each
  // is refused with the same information box.
  for (const char* bytes : {"", "\r\n\r\n \t\r\n"}) {
    WriteMemberFile(bytes);
    LoadCandidates();
  }
  EXPECT_EQ(BoxTexts(), Strings(2, "无效的会员文件，请重新加载！"));
  EXPECT_EQ(Boxes.back().Flags, cv::MB_ICONINFORMATION);
  EXPECT_EQ(Column(Window->GrdCard, 1), Strings({"2001"}));
  MemberFile.clear();  // the operator cancels the chooser
  // With no path chosen the load does nothing: no third box, and card 2001 stays.
  LoadCandidates();
  EXPECT_EQ(Boxes.size(), 2u);
}

TEST_F(TLuckyDrawTest, PrizesComeFromThePrizeFile) {
  // GB18030, CR LF, a blank line.
  std::ofstream(ProgramDir() / "奖品.txt", std::ios::binary) << "\xcd\xf8\xb7\xd1\x35\x30\xd4\xaa\r\n\r\nU\xc5\xcc\r\n";
  Open();
  EXPECT_TRUE(Boxes.empty());
  // The blank line in the file gives no item, so the list holds two prizes.
  ASSERT_EQ(Window->ComboBox3->count(), 2);
  EXPECT_EQ(Window->ComboBox3->itemText(0), "网费50元");
  EXPECT_EQ(Window->ComboBox3->itemText(1), "U盘");
  EXPECT_EQ(Window->ComboBox3->currentText(), "") << "the prize is chosen by the operator";
  // A prize from the list may be longer than the 3 bytes the operator may type: a Chinese
  // character counts two.
  Window->ComboBox3->setCurrentIndex(0);
  EXPECT_EQ(Window->ComboBox3->currentText(), "网费50元");
  // Typed text is cut at 3 bytes with a Chinese character counting two: "移动硬盘" keeps only "移" (2
  // bytes; the next character would make 4), while "U盘" is 1 + 2 = 3 bytes and fits whole.
  TypePrize("移动硬盘");
  EXPECT_EQ(Window->ComboBox3->currentText(), "移");
  TypePrize("U盘");
  EXPECT_EQ(Window->ComboBox3->currentText(), "U盘");
}

// A prize list that is missing or cannot be read is reported, and the window opens all the
// same with an empty list: the prize is typed.
TEST_F(TLuckyDrawTest, AMissingOrUnreadablePrizeFileIsReportedAndTheListIsEmpty) {
  // The prize file's full path, built from the program folder, appears unchanged in the error box.
  const std::filesystem::path file = ProgramDir() / "奖品.txt";
  const std::pair<const char*, const char*> cases[] = {{"missing", "文件不存在"}, {"a folder", "这是一个文件夹"}};
  Online("A018", "19:02");
  // Each case starts clean: remove_all deletes whatever the previous case left, file or folder,
  // and Window.reset() at the end closes the window so the next Open makes a new one.
  for (const auto& [what, cause] : cases) {
    SCOPED_TRACE(what);
    std::filesystem::remove_all(file);
    if (std::string(what) == "a folder") std::filesystem::create_directory(file);
    Boxes.clear();
    Open();
    ASSERT_EQ(Boxes.size(), 1u);
    // The box quotes the path between Chinese quotation marks and gives the cause after a
    // full-width colon.
    EXPECT_EQ(Boxes[0].Text, "无法读取文件“" + file.string() + "”：" + cause);
    EXPECT_EQ(Boxes[0].Flags, cv::MB_ICONERROR);
    EXPECT_EQ(Window->ComboBox3->count(), 0);
    LoadCandidates();
    // With an empty list the prize must be typed; "茶" is 2 bytes, within the limit of 3.
    TypePrize("茶");
    Start();
    EXPECT_TRUE(Window->Drawing()) << "the draw runs with the typed prize";
    Window.reset();
  }
}

// ---------------------------------------------------------------- checks before a draw

TEST_F(TLuckyDrawTest, StartChecksSayWhatIsMissingAndStartNothing) {
  // Each case names itself, prepares the window after the prize is typed, and gives the one box
  // that Start must show.
  struct TCase {
    const char* What;
    std::function<void()> Arrange;
    const char* Message;
  };
  const TCase cases[] = {
      {"no seats loaded", [] {}, "没有在线机器，不能抽奖！"},
      {"no cards loaded", [this] { ChooseCards(); }, "请先加载会员卡号，然后抽奖！"},
      {"count not a number", [this] { LoadCandidates(), TypeCount("a"); }, "请设置奖项对应的名额！"},
      {"count 0", [this] { LoadCandidates(), TypeCount("0"); }, "请设置奖项对应的名额！"},
      {"count empty", [this] { LoadCandidates(), TypeCount(""); }, "请设置奖项对应的名额！"},
      {"prize blank", [this] { LoadCandidates(), TypePrize("   "); }, "请先设置奖品！"},
  };
  Online("A018", "19:02");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Boxes.clear();
    Open();
    // A valid prize is typed before Arrange so that each case fails only on its own check; the
    // blank-prize case overwrites it with three spaces.
    TypePrize("茶");
    // The "no seats loaded" case arranges nothing: a seat is online but never loaded, so the seat
    // grid is empty.
    c.Arrange();
    Start();
    EXPECT_EQ(BoxTexts(), Strings({c.Message}));
    EXPECT_EQ(Boxes.back().Flags, cv::MB_ICONINFORMATION);
    // A refused start changes nothing: not drawing, settings enabled, no volume lowered and no
    // tune rendered.
    EXPECT_FALSE(Window->Drawing());
    EXPECT_TRUE(SettingsEnabled());
    EXPECT_TRUE(VolumeLog.empty());
    EXPECT_TRUE(Tune->Rendered().empty());
  }
}

// ---------------------------------------------------------------- the roll

// A draw in automatic mode stops by itself after exactly the number of 25 ms ticks drawn from
// the seeded generator (840 .. 2519), and not one tick earlier.
TEST_F(TLuckyDrawTest, AutomaticStopComesAfterExactlyTheDrawnNumberOfTicks) {
  Online("A018", "19:02");
  Online("A019", "19:03");
  Online("B102", "19:10");
  // Each seed gets its own window, and T14 is emptied at the end of each pass so the next pass
  // finds only its own winner.
  for (uint64_t seed : {1u, 20261214u}) {
    SCOPED_TRACE(seed);
    Open(seed);
    LoadCandidates();
    TypePrize("茶");
    Start();
    // The expected count is worked out separately from the same seeded generator and the 25 ms
    // interval; 840 to 2519 ticks is 21 000 to 62 975 ms, about 21 to 63 seconds.
    const int expected = cv::AutoStopTicksFor(cv::SeededRandom(seed), TfrmLuckDraw::RollIntervalMs);
    ASSERT_GE(expected, 840);
    ASSERT_LE(expected, 2519);
    EXPECT_EQ(Window->Roll().AutoStopTicks(), expected);
    EXPECT_TRUE(Window->Drawing());
    EXPECT_FALSE(Window->PNGStop->isEnabled()) << "automatic mode";
    // The timer fires only once a full 25 ms has passed on the fake clock: at 24 ms Poll reports
    // no tick, at 25 ms it does.
    Clock->Advance(24);
    EXPECT_FALSE(Window->Timer1->Poll()) << "a tick every 25 ms";
    Clock->Advance(1);
    EXPECT_TRUE(Window->Timer1->Poll());
    EXPECT_FALSE(Window->Panel1->text().isEmpty()) << "the display rolls";
    // One tick has already run, so expected - 2 more leave the roll one tick short of its stop;
    // the following Roll(1) is the winning tick.
    Roll(expected - 2);
    EXPECT_TRUE(Window->Drawing());
    EXPECT_TRUE(Winners().empty());
    Roll(1);
    EXPECT_FALSE(Window->Drawing());
    ASSERT_EQ(Winners().size(), 1u);
    EXPECT_EQ(Winners()[0][1], Window->Panel1->text().toStdString()) << "the display stops on the winner";
    EXPECT_EQ(Column(Window->GrdWinner, 1), Strings({Winners()[0][1]}));
    EXPECT_TRUE(SettingsEnabled());
    Window.reset();
    // T14 holds the stored winners; emptying it lets the next seed's pass count a single winner.
    Exec("DELETE FROM T14");
  }
}

TEST_F(TLuckyDrawTest, WithOneOnlineSeatEveryWinnerIsThatSeat) {
  Online("A018", "19:02");
  Open();
  LoadCandidates();
  TypeCount("4");
  TypePrize("茶");
  Start();
  // Each winner of the award restarts the roll with the same drawn tick count, so each pass steps
  // each - 1 ticks with the display on the only seat, then one tick for the winner.
  const int each = Window->Roll().AutoStopTicks();
  for (int w = 0; w < 4; ++w) {
    Roll(each - 1);
    EXPECT_EQ(Window->Panel1->text(), "A018");
    Roll(1);
  }
  EXPECT_FALSE(Window->Drawing()) << "four winners, each after the same number of ticks";
  EXPECT_EQ(Column(Window->GrdWinner, 1), Strings(4, "A018"));
  for (const auto& row : Winners()) EXPECT_EQ(row[1], "A018");
  EXPECT_EQ(Winners().size(), 4u);
}

TEST_F(TLuckyDrawTest, AwardOfThreeInManualModeTakesThreeStops) {
  Online("A018", "19:02");
  Online("A019", "19:03");
  Open();
  LoadCandidates();
  SetAward("三等奖");
  TypeCount("3");
  TypePrize("U盘");
  ChooseManual();
  Start();
  // Manual mode draws no tick count: AutoStopTicks is 0 and only the stop button ends a roll.
  EXPECT_EQ(Window->Roll().AutoStopTicks(), 0);
  EXPECT_TRUE(Window->PNGStop->isEnabled());
  EXPECT_TRUE(SettingsDisabled());
  Roll(5000);
  EXPECT_TRUE(Winners().empty()) << "manual mode never stops by itself";
  for (int stop = 1; stop <= 3; ++stop) {
    SCOPED_TRACE(stop);
    // Each stop stores one winner; the third reaches the award's count of 3, so drawing ends and
    // the stop button is disabled.
    Stop();
    EXPECT_EQ(Winners().size(), size_t(stop));
    EXPECT_EQ(Window->Drawing(), stop < 3);
    EXPECT_EQ(Window->PNGStop->isEnabled(), stop < 3);
    if (stop < 3) {
      EXPECT_TRUE(SettingsDisabled());
    }
    Roll(3);
  }
  EXPECT_TRUE(SettingsEnabled());
  EXPECT_EQ(Window->Panel1->text().toStdString(), Winners()[2][1]) << "the display shows the last winner";
  // The times of the three stops on the fake clock: 5000 ticks after 20:00, then 3 ticks apart.
  const Strings times = {"2026-12-14 20:02:05:000", "2026-12-14 20:02:05:075", "2026-12-14 20:02:05:150"};
  // 5000 ticks of 25 ms are 125 s, hence 20:02:05:000; each Roll(3) between stops adds 3 × 25 = 75
  // ms, hence :075 and :150.
  ASSERT_EQ(Winners().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // Each stored row is award, winner, type, prize and time, and grid row i + 1 shows the same
    // fields, joined here by '|'.
    EXPECT_EQ(Winners()[i], Strings({"三等奖", Winners()[i][1], "在线机器", "U盘", times[i]}));
    EXPECT_EQ(Window->GrdWinner->RowValues(int(i) + 1).join(QLatin1Char('|')).toStdString(),
              "三等奖|" + Winners()[i][1] + "|在线机器|U盘|" + times[i]);
  }
}

// Two winners of an award are listed; raising its count to 5 draws the three still to come;
// then the award is complete until the window is opened again.
TEST_F(TLuckyDrawTest, ListedWinnersCountAgainstTheAwardUntilTheWindowIsOpenedAgain) {
  // With one seat every stop gives A018; no award is set, so the first award, "一等奖", is drawn, as
  // the winner column shows.
  Online("A018", "19:02");
  Open();
  LoadCandidates();
  TypeCount("2");
  TypePrize("茶");
  ChooseManual();
  Start();
  Stop();
  Stop();
  ASSERT_FALSE(Window->Drawing());
  // Raising the count to 5 with two winners already listed leaves 5 − 2 = 3 to draw.
  TypeCount("5");
  Start();
  EXPECT_EQ(Window->Roll().Remaining(), 3);
  Stop();
  Stop();
  EXPECT_TRUE(Window->Drawing());
  Stop();
  EXPECT_FALSE(Window->Drawing());
  EXPECT_EQ(Column(Window->GrdWinner, 0), Strings(5, "一等奖"));
  // All 5 of 5 are listed, so Start refuses with a box and starts no roll.
  Start();
  EXPECT_EQ(BoxTexts(), Strings({"一等奖已全部抽出，请设定其他奖项再抽！"}));
  EXPECT_FALSE(Window->Drawing());
  SetAward("二等奖");
  Start();
  EXPECT_TRUE(Window->Drawing()) << "another award may be drawn";
  // Five stops for the second award, whose count is still 5.
  Stop(), Stop(), Stop(), Stop(), Stop();
  EXPECT_FALSE(Window->Drawing());

  // A new window starts with an empty list, so the award may be drawn 5 times again, while T14
  // still holds all ten earlier winners.
  Window.reset();
  Open();
  LoadCandidates();
  TypeCount("5");
  TypePrize("茶");
  Start();
  EXPECT_TRUE(Window->Drawing()) << "the list starts empty in a new window; T14 keeps every winner";
  EXPECT_EQ(Winners().size(), 10u);
}

// ---------------------------------------------------------------- spoken winners

TEST_F(TLuckyDrawTest, SeatWinnerIsSpokenByNumberOrFullNameThenTheAward) {
  struct TCase {
    bool Full;
    Strings Files;
  };
  // For seat "A018B123" the short form speaks only 0, 1, 8 and nothing of "B123"; the full form
  // speaks every character; both end with the award's file.
  const TCase cases[] = {
      {false, {"0.wav", "1.wav", "8.wav", "一等奖.wav"}},
      {true, {"A.wav", "0.wav", "1.wav", "8.wav", "B.wav", "1.wav", "2.wav", "3.wav", "一等奖.wav"}},
  };
  Online("A018B123", "19:02");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Full);
    SpeakFull = c.Full;
    Open();
    LoadCandidates();
    TypePrize("茶");
    ChooseManual();
    Start();
    Stop();
    // VoiceQueue holds the full paths still to be spoken; SoundPaths builds them from the file
    // names.
    EXPECT_EQ(Window->VoiceQueue(), SoundPaths(c.Files));
  }
}

TEST_F(TLuckyDrawTest, CardWinnerIsCongratulatedAndEveryCharacterSpoken) {
  Open();
  ChooseCards();
  // Only the card number A0705 is taken from the line; a card winner's queue starts with the
  // congratulation file, then each character of the number, then the award.
  WriteMemberFile("A0705\t\xd5\xc5\xc8\xfd\r\n");
  LoadCandidates();
  SetAward("幸运奖");
  TypePrize("茶");
  ChooseManual();
  Start();
  Stop();
  EXPECT_EQ(Window->VoiceQueue(),
            SoundPaths({"恭喜会员卡号为.wav", "A.wav", "0.wav", "7.wav", "0.wav", "5.wav", "幸运奖.wav"}));
  ASSERT_EQ(Winners().size(), 1u);
  EXPECT_EQ(Winners()[0][1], "A0705");
  // The type column names a member card here, not an online seat.
  EXPECT_EQ(Winners()[0][2], "会员卡号");
  EXPECT_EQ(Column(Window->GrdWinner, 2), Strings({"会员卡号"}));
}

// The voice queue speaks one file after the other: a missing file is skipped, the next file
// follows the end of the one before (or its failure part-way).
TEST_F(TLuckyDrawTest, VoiceQueuePlaysFileAfterFileAndSkipsMissingOnes) {
  // Only two sound files exist, each holding nothing but "RIFF"; the fake Voice records the paths
  // it is asked to render.
  std::filesystem::create_directories(ProgramDir() / "其它播音");
  for (const char* f : {"1.wav", "一等奖.wav"}) std::ofstream(ProgramDir() / "其它播音" / f) << "RIFF";
  Online("A12", "19:02");  // "1" exists, "2" does not
  Open();
  LoadCandidates();
  TypePrize("茶");
  ChooseManual();
  Start();
  Stop();
  // One step moves the fake clock by one voice interval and polls the voice timer once.
  auto step = [&] {
    Clock->Advance(TfrmLuckDraw::VoiceIntervalMs);
    Window->Timer2->Poll();
  };
  step();
  EXPECT_EQ(Voice->Rendered(), Strings({SoundPath("1.wav")}));
  // While 1.wav still plays, a step starts nothing.
  step();
  EXPECT_EQ(Voice->Rendered().size(), 1u) << "nothing follows until the file ends";
  Voice->Complete();
  // After Complete, this step passes over the missing 2.wav and the next step renders the award's
  // file.
  step();  // "2.wav" is missing
  step();
  EXPECT_EQ(Voice->Rendered(), Strings({SoundPath("1.wav"), SoundPath("一等奖.wav")}));
  // A failure during playback ends that file; the timer stays on, and the queue is empty because
  // the award's file was the last.
  Voice->FailWhilePlaying();
  EXPECT_TRUE(Window->Timer2->Enabled()) << "a failure part-way does not stop the queue";
  EXPECT_TRUE(Window->VoiceQueue().empty());
}

// ---------------------------------------------------------------- volumes and the tune

TEST_F(TLuckyDrawTest, VolumesAreZeroDuringADrawAndComeBackAfterIt) {
  // The main window's volumes are percentages and the players get them times 100: 70 gives 7000
  // and 40 gives 4000.
  SongVolume = 40;
  AnnounceVolume = 70;
  Online("A018", "19:02");
  Open();
  EXPECT_EQ(Voice->Volume(), 7000);
  EXPECT_EQ(Tune->Volume(), 4000);
  LoadCandidates();
  TypePrize("茶");
  Start();
  // Start sets both main window volumes to 0, the song first and then the announcements, as the
  // log records.
  EXPECT_EQ(VolumeLog, Strings({"song 0", "announce 0"}));
  EXPECT_EQ(Tune->Rendered(), Strings({SoundPath("抽奖.wav")})) << "missing here: the draw goes on silently";
  Roll(Window->Roll().AutoStopTicks());
  EXPECT_FALSE(Window->Drawing());
  // After the winning tick the volumes are back to their values before Start.
  EXPECT_EQ(SongVolume, 40);
  EXPECT_EQ(AnnounceVolume, 70);
}

TEST_F(TLuckyDrawTest, WithVolumesAtZeroTheTunePlaysAtHalfAndTheVoicesAtFull) {
  // With both at 0 the tune plays at 5000, half of the 10000 scale, and the voice at the full
  // 10000 rather than silent.
  SongVolume = 0;
  AnnounceVolume = 0;
  Open();
  EXPECT_EQ(Tune->Volume(), 5000);
  EXPECT_EQ(Voice->Volume(), 10000);
}

TEST_F(TLuckyDrawTest, TuneLoopsDuringTheDrawAndStopsForGoodAtItsEnd) {
  std::filesystem::create_directories(ProgramDir() / "其它播音");
  // With the tune file present each Complete ends one play and the tune is rendered again, so two
  // ends give three renders.
  std::ofstream(ProgramDir() / "其它播音" / "抽奖.wav") << "RIFF";
  Online("A018", "19:02");
  Open();
  LoadCandidates();
  TypePrize("茶");
  ChooseManual();
  Start();
  EXPECT_EQ(Tune->State(), cv::gsPlaying);
  Tune->Complete();
  Tune->Complete();
  EXPECT_EQ(Tune->Rendered().size(), 3u);
  // The award's count is one, so this stop ends the draw: the tune stops, FilterGraph1Tag is 1,
  // and the render count stays at three.
  Stop();
  EXPECT_NE(Tune->State(), cv::gsPlaying);
  EXPECT_EQ(Window->FilterGraph1Tag, 1);
  EXPECT_EQ(Tune->Rendered().size(), 3u);
}

// The main window's volume controls are found by their names when the draw uses them.
TEST_F(TLuckyDrawTest, VolumesOfTheMainWindowAreItsSlidersOfThoseNames) {
  // With no named sliders on the main window both volumes read 0 and setting them does nothing.
  QWidget main;
  TLuckDrawVolumes none = TLuckDrawVolumes::OfMainWindow(&main);
  EXPECT_EQ(none.SongVolume(), 0);
  none.SetSongVolume(30);  // no control: nothing happens
  // The sliders are found by object name, EdClockVol for the song and TrackBar1 for announcements,
  // so OfMainWindow is called again once they exist.
  auto* song = new QSlider(&main);
  song->setObjectName(QStringLiteral("EdClockVol"));
  song->setRange(0, 100);
  song->setValue(45);
  auto* announce = new QSlider(&main);
  announce->setObjectName(QStringLiteral("TrackBar1"));
  announce->setRange(0, 100);
  announce->setValue(90);
  TLuckDrawVolumes v = TLuckDrawVolumes::OfMainWindow(&main);
  EXPECT_EQ(v.SongVolume(), 45);
  EXPECT_EQ(v.AnnounceVolume(), 90);
  int moved = -1;
  // Setting through TLuckDrawVolumes moves the slider itself, so its valueChanged signal fires as
  // a user's move would.
  QObject::connect(song, &QSlider::valueChanged, [&](int V) { moved = V; });
  v.SetSongVolume(0);
  v.SetAnnounceVolume(0);
  EXPECT_EQ(moved, 0) << "the main window's change handler runs";
  EXPECT_EQ(announce->value(), 0);
}

// ---------------------------------------------------------------- closing

TEST_F(TLuckyDrawTest, ClosingIsRefusedDuringADrawByEveryPath) {
  Online("A018", "19:02");
  Open();
  LoadCandidates();
  TypePrize("茶");
  ChooseManual();
  Start();
  // Each path is tried while the manual roll runs: Esc, close(), a press and release on the
  // caption's close box, and reject().
  QTest::keyClick(Window.get(), Qt::Key_Escape);
  EXPECT_TRUE(Window->isVisible()) << "Esc";
  EXPECT_FALSE(Window->close()) << "the desktop's close (Alt+F4)";
  // The close box is hit 13 px from the right edge and 12 px down, in the skin form's coordinates.
  const QPoint closeBox(Window->width() - 13, 12);
  QTest::mousePress(Window->XWSkinForm1, Qt::LeftButton, {}, closeBox);
  QTest::mouseRelease(Window->XWSkinForm1, Qt::LeftButton, {}, closeBox);
  EXPECT_TRUE(Window->isVisible()) << "the caption's close box";
  Window->reject();
  EXPECT_TRUE(Window->isVisible());
  EXPECT_TRUE(Window->Drawing());
  // The song volume stays at 0 because the draw still runs.
  EXPECT_EQ(SongVolume, 0);

  // The award's count of one means this stop ends the draw, after which Esc rejects the dialog.
  Stop();
  QTest::keyClick(Window.get(), Qt::Key_Escape);
  EXPECT_FALSE(Window->isVisible()) << "after the draw Esc closes";
  EXPECT_EQ(Window->result(), QDialog::Rejected);
}

// The window goes during a draw (the session ends: the event loop stops past the refusals):
// the main window's volumes still come back.
TEST_F(TLuckyDrawTest, VolumesComeBackWhenTheWindowGoesDuringADraw) {
  Online("A018", "19:02");
  Open();
  LoadCandidates();
  TypePrize("茶");
  Start();
  ASSERT_EQ(SongVolume, 0);
  // Destroying the window in the middle of a draw brings back the starting volumes, 60 and 80.
  Window.reset();
  EXPECT_EQ(SongVolume, 60);
  EXPECT_EQ(AnnounceVolume, 80);
}

// ---------------------------------------------------------------- a database that refuses

TEST_F(TLuckyDrawTest, AWinnerThatCannotBeStoredEndsTheDrawWithOneBoxAndIsNotCounted) {
  // Log lines are kept in memory so the requests log can be checked below.
  auto log = std::make_shared<cv::TMemoryLogWriter>();
  cv::TLogWriterOverride installed(log);
  // The trigger makes every insert into T14 fail with the given message, as a full disk would.
  Exec("CREATE TRIGGER T14Full BEFORE INSERT ON T14 BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
  std::filesystem::create_directories(ProgramDir() / "其它播音");
  std::ofstream(ProgramDir() / "其它播音" / "抽奖.wav") << "RIFF";
  Online("A018", "19:02");
  Open();
  LoadCandidates();
  TypeCount("3");
  TypePrize("茶");
  ChooseManual();
  Start();
  ASSERT_EQ(Tune->State(), cv::gsPlaying);
  bool drawingAtBox = true, tunePlayingAtBox = true;
  // OnBox runs when the box is shown and records whether the roll and the tune were still going at
  // that moment.
  OnBox = [&](const TBox&) {
    drawingAtBox = Window->Drawing();
    tunePlayingAtBox = Tune->State() == cv::gsPlaying;
  };
  Stop();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "database or disk is full");
  EXPECT_EQ(Boxes[0].Flags, cv::MB_ICONERROR);
  EXPECT_FALSE(drawingAtBox) << "the roll is stopped before the box";
  EXPECT_FALSE(tunePlayingAtBox);
  EXPECT_FALSE(Window->Drawing());
  EXPECT_TRUE(SettingsEnabled());
  EXPECT_FALSE(Window->PNGStop->isEnabled());
  EXPECT_EQ(SongVolume, 60);
  EXPECT_EQ(AnnounceVolume, 80);
  // The refused winner is not counted: DrawnCount stays 0 and nothing is spoken or listed.
  EXPECT_EQ(Window->Roll().DrawnCount(), 0);
  EXPECT_TRUE(Window->VoiceQueue().empty()) << "not spoken";
  EXPECT_TRUE(Window->GrdWinner->IsEmptyList()) << "not listed";
  const Strings lines = log->Lines(cv::logRequests);
  ASSERT_EQ(lines.size(), 1u) << "the refused winner is in the log, with the engine's own words";
  EXPECT_NE(lines[0].find("database or disk is full"), std::string::npos) << lines[0];
  // Ten more ticks bring no second box.
  Roll(10);
  EXPECT_EQ(Boxes.size(), 1u);

  // With the trigger dropped, a new Start draws all 3 again, since the refused winner was never
  // counted.
  Exec("DROP TRIGGER T14Full");
  Start();
  EXPECT_EQ(Window->Roll().Remaining(), 3) << "the award is drawn anew";
}

}  // namespace
}  // namespace drawtest
