// The seat's protocol client without a network: joining parts, merging the
// lists, the posts to the main window and the answers' pop-ups.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/seat/core/seat_test_util.h"
#include "tests/seat/station_lists.h"
#include "protocol/commands.h"
#include "protocol/packet.h"
#include "base/log.h"
#include "base/message_box.h"
#include "protocol/string_list.h"

using namespace seattest;

namespace {

// ------------------------------------------------------------- reassembly

struct TPart {
  // Parts sharing a MsgID belong to one message; a new MsgID starts another.
  const char* MsgID;
  // Copied into the header as they stand, including the inconsistent values some cases use.
  uint32_t TotalLen, PartCount, PartIndex;
  // From and Len pick bytes of Message(); substr clamps, so a slice reaching past 70000 bytes is
  // shorter than Len.
  int From, Len;  // slice of the case's message bytes
};

// One scenario: its parts in arrival order and the lengths of the pop-ups expected from them.
struct TJoinCase {
  const char* Name;
  std::vector<TPart> Parts;
  // Empty means the parts must produce no pop-up at all.
  std::vector<int> Popups;  // lengths (in wire bytes) of the messages shown, in order
};

// With T = 70000, three parts hold 30720, 30720 and 70000 - 61440 = 8560 bytes.
constexpr int P = 30720;  // the station's part size
constexpr int T = 70000;  // a message of three parts

// T wire bytes of GBK text whose double-byte characters are cut by the part
// boundaries at P and 2P, so that only the joined text decodes cleanly.
std::string Message() {
  // The leading 'a' puts every two-byte character at an odd offset, so the even boundaries 30720
  // and 61440 fall between a character's first and second byte.
  std::string m = "a";
  const std::string pair = cv::Utf8ToGbk("点");
  while (m.size() < T - 1) m += pair;
  // The size stays odd, so the loop stops at exactly 69999; with the final 'b' the message is
  // 70000 bytes.
  m.resize(T - 1);
  m += 'b';
  return m;
}

// Four cases expect one whole 70000-byte pop-up: one part, three clean parts, a message whose
// oversized second slice (30720 to 70000, so 39280 bytes) is followed by a clean second message,
// and an abandoned M1 followed by a complete M2. The rest expect nothing: a first part beyond
// TotalLen, parts out of order, a start at part 2, an index beyond the count, a TotalLen near 4
// GiB, parts joining to only 61440 bytes, and a PartCount of zero.
const TJoinCase kJoinCases[] = {
    {"one part", {{"", T, 1, 1, 0, T}}, {T}},
    {"three parts", {{"M1", T, 3, 1, 0, P}, {"M1", T, 3, 2, P, P}, {"M1", T, 3, 3, 2 * P, T - 2 * P}}, {T}},
    {"second part overflows",
     {{"M1", T, 3, 1, 0, P}, {"M1", T, 3, 2, P, P + 9000}, {"M1", T, 3, 3, 2 * P, T - 2 * P},
      {"M2", T, 3, 1, 0, P}, {"M2", T, 3, 2, P, P}, {"M2", T, 3, 3, 2 * P, T - 2 * P}},
     {T}},
    {"new MsgID in the middle",
     {{"M1", T, 3, 1, 0, P}, {"M1", T, 3, 2, P, P},
      {"M2", T, 3, 1, 0, P}, {"M2", T, 3, 2, P, P}, {"M2", T, 3, 3, 2 * P, T - 2 * P}},
     {T}},
    {"first part longer than TotalLen", {{"M1", P + 10, 2, 1, 0, P + 100}, {"M1", P + 10, 2, 2, 0, 0}}, {}},
    {"parts out of order",
     {{"M1", T, 3, 1, 0, P}, {"M1", T, 3, 3, 2 * P, T - 2 * P}, {"M1", T, 3, 2, P, P}}, {}},
    {"message starting at part 2", {{"M1", T, 3, 2, P, P}, {"M1", T, 3, 3, 2 * P, T - 2 * P}}, {}},
    {"PartIndex beyond PartCount", {{"M1", T, 2, 1, 0, P}, {"M1", T, 2, 3, P, T - P}}, {}},
    {"TotalLen beyond the bound", {{"M1", 0xFFFFFFF0u, 3, 1, 0, P}, {"M1", 0xFFFFFFF0u, 3, 2, P, P}}, {}},
    {"too short when complete", {{"M1", T, 2, 1, 0, P}, {"M1", T, 2, 2, P, P}}, {}},
    {"PartCount zero", {{"M1", T, 0, 0, 0, P}}, {}},
};

class Reassembly : public ::testing::TestWithParam<TJoinCase> {};

TEST_P(Reassembly, DispatchesOnlyWholeMessages) {
  const TJoinCase& c = GetParam();
  // Installed before any part arrives and removed at the end of the test, so exactly this case's
  // pop-ups are recorded.
  TPopupRecorder popups;
  TSeatLists lists;
  TTestClient client(lists);
  const std::string msg = Message();
  for (const TPart& p : c.Parts) {
    TPacketHeader h;
    InitPacketHeader(h);
    // The test shows the text of a cmdCallService answer in a pop-up, so each whole message
    // becomes one recorded call.
    h.Command = cmdCallService;
    h.TotalLen = p.TotalLen;
    h.PartCount = p.PartCount;
    h.PartIndex = p.PartIndex;
    cv::SetMsgID(h, p.MsgID);
    client.ReceivePart(h, msg.substr(static_cast<size_t>(p.From), static_cast<size_t>(p.Len)));
  }
  auto calls = popups.Snapshot();
  ASSERT_EQ(calls.size(), c.Popups.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    // Converted once, after joining: the cut characters come out whole.
    const std::string want = cv::GbkToUtf8(msg.substr(0, static_cast<size_t>(c.Popups[i]))) + "\r\n";
    EXPECT_EQ(calls[i].Body, want);
    // Message() holds no '?' of its own, so any '?' here could only come from the conversion.
    EXPECT_EQ(calls[i].Body.find('?'), std::string::npos);
  }
}

// Case names contain blanks; anything not a letter or digit becomes '_' so gtest accepts the name.
INSTANTIATE_TEST_SUITE_P(Table, Reassembly, ::testing::ValuesIn(kJoinCases), [](const auto& info) {
  std::string n = info.param.Name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// ------------------------------------------------------------- list merges

std::string ListText(const char* Section, const std::vector<std::string>& Rows) {
  return cv::BuildListText(Section, Rows);
}

// The client posts its list notices to Sink through Handle and merges into Lists, which tests read
// under each list's lock.
class ListMerge : public ::testing::Test {
 protected:
  ListMerge() { Client.Handle = &Sink; }

  // Every list once, so that later messages are announced by their kind.
  void CompleteTheSet() {
    // One of each of the six kinds completes the set; Take then drops the posts so tests start
    // with an empty record.
    Client.Receive(cmdNotices, ListText(cv::secNotices, {"n"}));
    Client.Receive(cmdMusics, ListText(cv::secMusics, {}));
    Client.Receive(cmdGoods, ListText(cv::secGoods, {}));
    Client.Receive(cmdServices, ListText(cv::secServices, {}));
    Client.Receive(cmdCltOpts, ListText(cv::secCltOpts, {}));
    Client.Receive(cmdSongs, ListText(cv::secSongs, {}));
    Sink.Take();
  }
  static std::string GoodsRow(const std::string& Code, const std::string& Name, const std::string& Price,
                              const std::string& Category = "饮料", const std::string& Promo = "") {
    // Field order: barcode, name, unit, price, category, promotion, as the goods test checks them
    // on TGood.
    return cv::JoinCommaText({Code, Name, "瓶", Price, Category, Promo});
  }
  std::vector<std::string> GoodsNames() {
    // Held while reading, as the lists are shared objects that take a lock.
    std::lock_guard lk(Lists.Goods);
    std::vector<std::string> r;
    for (int i = 0; i < Lists.Goods.Count(); ++i) r.push_back(Lists.Goods.Get(i)->Name);
    return r;
  }

  TRecordingSink Sink;
  TSeatLists Lists;
  TTestClient Client{Lists};
};

TEST_F(ListMerge, FirstCompleteSetPostsKindZeroOnly) {
  Client.Receive(cmdNotices, ListText(cv::secNotices, {"a"}));
  Client.Receive(cmdMusics, ListText(cv::secMusics, {}));
  Client.Receive(cmdGoods, ListText(cv::secGoods, {}));
  Client.Receive(cmdServices, ListText(cv::secServices, {}));
  Client.Receive(cmdCltOpts, ListText(cv::secCltOpts, {}));
  Client.Receive(cmdNotices, ListText(cv::secNotices, {"b"}));
  // Five kinds and a repeated notices list: no post until the sixth kind has arrived once.
  EXPECT_TRUE(Sink.Take().empty()) << "nothing is announced before the set is complete";
  Client.Receive(cmdSongs, ListText(cv::secSongs, {}));
  // The first complete set is announced once with WParam 0; later posts carry the kind (1 notices,
  // 2 musics, 3 goods, 4 services, 5 options, 6 songs) and 1 or 0 for changed or not.
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 0, 6}}));
  Client.Receive(cmdSongs, ListText(cv::secSongs, {}));
  // The same empty song list again still reports 1, unlike goods.
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 6, 1}})) << "the song queue always reports a change";
}

TEST_F(ListMerge, GoodsChangedRemovedUnchanged) {
  CompleteTheSet();
  std::vector<std::string> five;
  // Five rows with barcodes 690 to 694 and names 货0 to 货4.
  for (int i = 0; i < 5; ++i) five.push_back(GoodsRow("69" + std::to_string(i), "货" + std::to_string(i), "3.5"));
  Client.Receive(cmdGoods, ListText(cv::secGoods, five));
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 3, 1}}));
  const std::vector<std::string> three(five.begin(), five.begin() + 3);
  Client.Receive(cmdGoods, ListText(cv::secGoods, three));
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 3, 1}})) << "two removed";
  EXPECT_EQ(GoodsNames(), (std::vector<std::string>{"货0", "货1", "货2"}));
  Client.Receive(cmdGoods, ListText(cv::secGoods, three));
  // The same three rows again report 0.
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 3, 0}})) << "unchanged";
}

TEST_F(ListMerge, MovedGoodsRowTakesEveryField) {
  CompleteTheSet();
  Client.Receive(cmdGoods, ListText(cv::secGoods, {GoodsRow("111", "可乐", "3"), GoodsRow("222", "红茶", "2.5")}));
  // The two rows swap places and row 222 gains a category and promotion; the moved record must
  // carry all of them.
  Client.Receive(cmdGoods,
                 ListText(cv::secGoods, {GoodsRow("222", "红茶", "2.5", "茶饮", "特价"), GoodsRow("111", "可乐", "x")}));
  std::lock_guard lk(Lists.Goods);
  ASSERT_EQ(Lists.Goods.Count(), 2);
  const TGood& g0 = *Lists.Goods.Get(0);
  EXPECT_EQ(g0.Barcode, "222");
  EXPECT_EQ(g0.Name, "红茶");
  EXPECT_EQ(g0.Unit, "瓶");
  // 2.5 is raw 25000, so prices are held with four decimal places.
  EXPECT_EQ(g0.Price, cv::TCurrency::FromRaw(25000));
  EXPECT_EQ(g0.Category, "茶饮");
  EXPECT_EQ(g0.Promotion, "特价");
  EXPECT_EQ(Lists.Goods.Get(1)->Price, cv::TCurrency()) << "a price that is not a number reads as 0";
}

TEST_F(ListMerge, SongQueueKeepsSeatOfAnUnchangedSong) {
  CompleteTheSet();
  // The name contains a blank, so JoinCommaText writes it quoted.
  Client.Receive(cmdSongs, ListText(cv::secSongs, {cv::JoinCommaText({"月亮 代表", "A001", "流行"})}));
  Client.Receive(cmdSongs, ListText(cv::secSongs, {cv::JoinCommaText({"月亮 代表", "B002", "流行"})}));
  {
    std::lock_guard lk(Lists.Songs);
    ASSERT_EQ(Lists.Songs.Count(), 1);
    EXPECT_EQ(Lists.Songs.Get(0)->Name, "月亮 代表") << "a quoted name with a blank arrives whole";
    // The same song arriving with B002 keeps its earlier A001.
    EXPECT_EQ(Lists.Songs.Get(0)->Computer, "A001");
  }
  // A different song in that place takes the new computer, B002.
  Client.Receive(cmdSongs, ListText(cv::secSongs, {cv::JoinCommaText({"童年", "B002", "流行"})}));
  std::lock_guard lk(Lists.Songs);
  EXPECT_EQ(Lists.Songs.Get(0)->Computer, "B002");
}

TEST_F(ListMerge, NoticesServicesMusicsAndMissingCount) {
  CompleteTheSet();
  // A notice with a comma inside stays one item; notices rows are not split.
  Client.Receive(cmdNotices, ListText(cv::secNotices, {"欢迎光临, 本店", "第二条"}));
  // The second service row "x,y" has a non-numeric call type.
  Client.Receive(cmdServices, ListText(cv::secServices, {cv::JoinCommaText({"2", "电脑 坏了"}), "x,y"}));
  Client.Receive(cmdMusics, ListText(cv::secMusics, {cv::JoinCommaText({"童年", "校园", "D:\\歌\\童年.mp3"})}));
  // One post per receive, in order: notices (1), services (4), musics (2), each marked changed.
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 1, 1}, {WM_LISTARRIVED, 4, 1}, {WM_LISTARRIVED, 2, 1}}));
  {
    std::lock_guard lk(Lists.Notices);
    EXPECT_EQ(Lists.Notices.Items, (std::vector<std::string>{"欢迎光临, 本店", "第二条"}));
  }
  {
    std::lock_guard lk(Lists.Services);
    ASSERT_EQ(Lists.Services.Count(), 2);
    EXPECT_EQ(Lists.Services.Get(0)->CallType, 2);
    EXPECT_EQ(Lists.Services.Get(0)->Text, "电脑 坏了");
    EXPECT_EQ(Lists.Services.Get(1)->CallType, 0) << "not a number reads as 0";
  }
  {
    std::lock_guard lk(Lists.Musics);
    ASSERT_EQ(Lists.Musics.Count(), 1);
    EXPECT_EQ(Lists.Musics.Get(0)->FileName, "D:\\歌\\童年.mp3");
  }
  // A text with no iNum at all counts as an empty list.
  Client.Receive(cmdNotices, "[[Inf]]\r\n");
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 1, 1}}));
  std::lock_guard lk(Lists.Notices);
  EXPECT_EQ(Lists.Notices.Count(), 0) << "no iNum empties the list";
}

TEST_F(ListMerge, CltOptsFillsAtMostHundredSlots) {
  CompleteTheSet();
  {
    std::lock_guard lk(Lists.Options);
    // Slot 99 is preset so the next message can be seen overwriting it.
    Lists.Options.Put(99, "old");
  }
  std::vector<std::string> rows;
  for (int i = 0; i < 120; ++i) rows.push_back("v" + std::to_string(i));
  // 120 rows arrive; only rows 0 to 99 fit the 100 slots.
  Client.Receive(cmdCltOpts, ListText(cv::secCltOpts, rows));
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 5, 1}}));
  {
    std::lock_guard lk(Lists.Options);
    ASSERT_EQ(Lists.Options.Count(), 100);
    EXPECT_EQ(Lists.Options.Get(0), "v0");
    EXPECT_EQ(Lists.Options.Get(99), "v99");
  }
  // Two rows overwrite slots 0 and 1 only; the count stays 100.
  Client.Receive(cmdCltOpts, ListText(cv::secCltOpts, {"x", "y"}));
  std::lock_guard lk(Lists.Options);
  EXPECT_EQ(Lists.Options.Get(1), "y");
  EXPECT_EQ(Lists.Options.Get(2), "v2") << "slots the message does not reach keep their values";
  EXPECT_EQ(Lists.Options.Count(), 100);
}

TEST_F(ListMerge, HostileRowCountIsBounded) {
  CompleteTheSet();
  // iNum of two billion with a single row: the count is held to a bound and row 0 is still read.
  Client.Receive(cmdNotices, "[[Inf]]\r\niNum=2000000000\r\n[Notices]\r\n0=a\r\n");
  std::lock_guard lk(Lists.Notices);
  EXPECT_LE(Lists.Notices.Count(), 100000);
  EXPECT_EQ(Lists.Notices.Get(0), "a");
}

TEST_F(ListMerge, RowKeysAreReadAsTheIniReaderReadsThem) {
  CompleteTheSet();
  // Row 1 only under its plain number (trimmed); the first of two lines of
  // one key wins even when its value is empty; the next section ends the rows.
  Client.Receive(cmdNotices,
                 "[[Inf]]\r\niNum=5\r\n[Notices]\r\n01=zero one\r\n0=a\r\n 1 = c \r\n2=\r\n2=d\r\n+3=e\r\n"
                 "4=f\r\n4=g\r\n[Other]\r\n3=h\r\n");
  std::lock_guard lk(Lists.Notices);
  // Traced: "01" is not key 1; "0=a" is row 0; " 1 = c " trims to row 1 "c"; the empty first "2="
  // beats "2=d"; "+3" is not key 3, so row 3 is empty; "4=f" beats "4=g"; "3=h" under [Other] is
  // not read.
  EXPECT_EQ(Lists.Notices.Items, (std::vector<std::string>{"a", "c", "", "", "f"}));
}

TEST_F(ListMerge, LongListCutToAFewRowsKeepsTheFirst) {
  CompleteTheSet();
  // Index of the last row, CltMaxNotices - 1.
  const std::string last = std::to_string(CltMaxNotices - 1);
  // Only rows 0, 1 and the last are present; the others are empty, but the list still has
  // CltMaxNotices rows.
  Client.Receive(cmdNotices, "[[Inf]]\r\niNum=" + std::to_string(CltMaxNotices) + "\r\n[Notices]\r\n0=a\r\n1=b\r\n" +
                                 last + "=z\r\n");
  {
    std::lock_guard lk(Lists.Notices);
    ASSERT_EQ(Lists.Notices.Count(), CltMaxNotices);
    EXPECT_EQ(Lists.Notices.Get(CltMaxNotices - 1), "z");
  }
  Client.Receive(cmdNotices, ListText(cv::secNotices, {"a", "b2"}));
  // Both receives are announced, as notices 1 marked changed.
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 1, 1}, {WM_LISTARRIVED, 1, 1}}));
  std::lock_guard lk(Lists.Notices);
  // The long list shrinks to exactly the two new rows.
  EXPECT_EQ(Lists.Notices.Items, (std::vector<std::string>{"a", "b2"}));
}

// A station that sends more rows than any café has: each list keeps its
// first rows up to its cap, drops the rest and says so in one log line.
struct TCapCase {
  uint16_t Command;
  const char* Section;
  int Cap;
  // Reads the list's size under its lock.
  std::function<int(TSeatLists&)> Count;
  // Builds the text of row i for the list under test.
  std::function<std::string(int)> Row;
};

TEST_F(ListMerge, EachListKeepsAtMostItsCapAndLogsOneLineForTheRest) {
  // Generic lambda, so one helper locks and counts any of the lists.
  auto count = [](auto& List) {
    std::lock_guard lk(List);
    return List.Count();
  };
  auto n = [](int i) { return std::to_string(i); };
  const TCapCase cases[] = {
      {cmdNotices, cv::secNotices, CltMaxNotices, [&](TSeatLists& L) { return count(L.Notices); }, n},
      {cmdMusics, cv::secMusics, CltMaxMusics, [&](TSeatLists& L) { return count(L.Musics); },
       [&](int i) { return "歌" + n(i) + ",流行,\\m\\" + n(i) + ".mp3"; }},
      {cmdGoods, cv::secGoods, CltMaxGoods, [&](TSeatLists& L) { return count(L.Goods); },
       [&](int i) { return GoodsRow(n(i), "可乐" + n(i), "3"); }},
      {cmdServices, cv::secServices, CltMaxServices, [&](TSeatLists& L) { return count(L.Services); },
       [&](int i) { return "1,要水" + n(i); }},
      {cmdSongs, cv::secSongs, CltMaxSongs, [&](TSeatLists& L) { return count(L.Songs); },
       [&](int i) { return "童年" + n(i) + ",B1,民谣"; }},
  };
  EXPECT_GE(CltMaxMusics, 2 * 50000) << "a song library of 50,000 is kept whole, twice over";
  for (const TCapCase& c : cases) {
    SCOPED_TRACE(c.Section);
    auto log = std::make_shared<cv::TMemoryLogWriter>();
    cv::TLogWriterOverride logs(log);
    // This ListText builds Cap rows from Row; exactly the cap fits with no log line.
    Client.Receive(c.Command, seattest::ListText(c.Section, c.Cap, c.Row));
    EXPECT_EQ(c.Count(Lists), c.Cap) << "a full list is kept whole";
    EXPECT_TRUE(log->Lines(cv::logRequests).empty());
    // Two rows over the cap: the list stays at the cap and one requests-log line gives both
    // figures.
    Client.Receive(c.Command, seattest::ListText(c.Section, c.Cap + 2, c.Row));
    EXPECT_EQ(c.Count(Lists), c.Cap);
    const std::vector<std::string> lines = log->Lines(cv::logRequests);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("有" + std::to_string(c.Cap + 2) + "行，只保留前" + std::to_string(c.Cap) + "行"),
              std::string::npos)
        << lines[0];
  }
  // A count far beyond what the message holds costs no more than its rows.
  Client.Receive(cmdSongs, "[[Inf]]\r\niNum=2000000000\r\n[Songs]\r\n0=童年,B1,民谣\r\n");
  std::lock_guard lk(Lists.Songs);
  // The declared count is held to the cap, and rows the message lacks read as empty, as row 1
  // shows.
  EXPECT_EQ(Lists.Songs.Count(), CltMaxSongs);
  EXPECT_EQ(Lists.Songs.Get(0)->Name, "童年");
  EXPECT_EQ(Lists.Songs.Get(1)->Name, "");
}

TEST_F(ListMerge, UnchangedRecordsStayTheSameObjects) {
  CompleteTheSet();
  const std::vector<std::string> rows = {cv::JoinCommaText({"2", "网管"}), cv::JoinCommaText({"1", "服务员"})};
  Client.Receive(cmdServices, ListText(cv::secServices, rows));
  // Kept only to compare addresses later.
  void* first;
  {
    std::lock_guard lk(Lists.Services);
    first = Lists.Services.Get(0);
  }
  // Row 1 now has no text: nothing of the row read before it may stay behind.
  Client.Receive(cmdServices, ListText(cv::secServices, {rows[0], "0"}));
  // Both receives report services (4) as changed.
  EXPECT_EQ(Sink.Take(), (std::vector<TPost>{{WM_LISTARRIVED, 4, 1}, {WM_LISTARRIVED, 4, 1}}));
  std::lock_guard lk(Lists.Services);
  ASSERT_EQ(Lists.Services.Count(), 2);
  // Row 0 is unchanged, so its record is the same object as before.
  EXPECT_EQ(Lists.Services.Get(0), first);
  EXPECT_EQ(Lists.Services.Get(0)->Text, "网管");
  EXPECT_EQ(Lists.Services.Get(1)->CallType, 0);
  // The text is empty, not the 服务员 left from the row read before.
  EXPECT_EQ(Lists.Services.Get(1)->Text, "");
}

// ------------------------------------------------------ login, loss, answers

TEST(SeatAnswers, LoginReplyFillsAdvertisementAddresses) {
  TSeatLists lists;
  TTestClient client(lists);
  // AdUrl is a comma list; the quoted address with a blank arrives as one item.
  client.Receive(cmdLogin, "\r\n[[Inf]]\r\nsCom=A018\r\nsIP=192.168.1.10\r\nAdUrl=http://a.example/x,\"http://b.example/y z\"\r\n");
  {
    std::lock_guard lk(lists.AdUrls);
    EXPECT_EQ(lists.AdUrls.Items, (std::vector<std::string>{"http://a.example/x", "http://b.example/y z"}));
  }
  // An empty AdUrl empties the list.
  client.Receive(cmdLogin, "\r\n[[Inf]]\r\nsCom=A018\r\nsIP=192.168.1.10\r\nAdUrl=\r\n");
  std::lock_guard lk(lists.AdUrls);
  EXPECT_EQ(lists.AdUrls.Count(), 0);
}

TEST(SeatAnswers, StationAnswerIsShownWithTheApplicationTitle) {
  TPopupRecorder popups;
  // The title shown on pop-ups is taken from what the application sets here.
  cv::SetApplicationTitle(CltAppTitle);
  TSeatLists lists;
  TTestClient client(lists);
  client.Receive(cmdCallService, "已收到，马上就有工作人员过来为您服务！");
  TPacketHeader h;
  InitPacketHeader(h);
  // A heartbeat and an unknown command 12345 produce no pop-up; only the first answer is shown.
  h.Command = cmdHeartbeat;  // not an answer: ignored
  client.ReceivePart(h, "");
  h.Command = 12345;
  client.ReceivePart(h, "x");
  auto calls = popups.Snapshot();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Title, "Corvane客户端");
  // TitleLen counts UTF-8 bytes, not characters.
  EXPECT_EQ(calls[0].TitleLen, static_cast<int>(std::string("Corvane客户端").size()));
  EXPECT_EQ(calls[0].Body, "已收到，马上就有工作人员过来为您服务！\r\n");
  EXPECT_EQ(calls[0].TimeMs, 3000);
  // The pop-up gets no second text: a null pointer with length 0.
  EXPECT_TRUE(calls[0].Text2Null);
}

TEST(SeatAnswers, LossMarksTargetAndPostsStationLost) {
  TSeatLists lists;
  TRecordingSink sink;
  TTestClient client(lists, "192.168.1.10", 7788);
  // Without a Handle there would be nowhere to post the loss.
  client.Handle = &sink;
  // Same address and port as the client, so the loss notice finds this target.
  auto* target = new TNetClientObject({"192.168.1.10"}, 7788, 5, 25);
  ASSERT_TRUE(client.AddTarget(target));
  // Id 1001 is the one ReceivePart puts on every packet.
  target->SetConnected(1001);
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdDisconnected;
  client.ReceivePart(h, "");
  int id = 0;
  EXPECT_FALSE(target->GetState(id));
  // WParam is the address as inet_addr gives it, LParam the port.
  EXPECT_EQ(sink.Take(), (std::vector<TPost>{{WM_STATIONLOST, static_cast<intptr_t>(inet_addr("192.168.1.10")), 7788}}));
}

}  // namespace
