// The inbox's turns, taken as the data thread takes them: a lane gives its
// packets by what they cost, and a lane whose packet is still in hand gives
// none until it is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "net/packet_inbox.h"
#include "protocol/commands.h"

namespace {

constexpr int64_t kTurn = 8 * 1024;

std::unique_ptr<TNetRecvData> Packet(int ClientId, size_t DataLen) {
  TPacketHeader h;
  InitPacketHeader(h);
  h.Command = cmdHeartbeat;
  const std::string data(DataLen, 'x');
  return std::make_unique<TNetRecvData>(h, data.data(), static_cast<int>(data.size()), ClientId, "127.0.0.1");
}

// Opens the lane of ClientId in Inbox (its connect notice is its first packet).
TInboxLane* OpenLane(TPacketInbox& Inbox, int ClientId) {
  Inbox.Open(ClientId, Packet(ClientId, 0));
  return Inbox.Find(ClientId);
}

// One round taken from Inbox, each packet handled before the next round, as
// the data thread does; returns the client ids in the order they were handed
// out, and appends the holds handed back to Resume.
std::vector<int> HandleRound(TPacketInbox& Inbox, std::vector<TClientRef>& Resume) {
  TObjectChain taken;
  Inbox.TakeRound(taken);
  std::vector<int> ids;
  while (!taken.Empty()) {
    std::unique_ptr<TNetRecvData> p = taken.PopFrontAs<TNetRecvData>();
    ids.push_back(p->ClientId);
    Inbox.Done(*p, Resume);
  }
  return ids;
}

class PacketInboxTest : public ::testing::Test {
 protected:
  TInboxLane* Open(int ClientId) { return OpenLane(inbox, ClientId); }
  std::vector<int> Round() {
    std::vector<TClientRef> resume;
    return HandleRound(inbox, resume);
  }

  TPacketInbox inbox{1000, 64 << 20, 1 << 30, kTurn};
};

struct TTurnCase {
  const char* Name;
  size_t HeavyData;  // the data of each packet of the heavy lane
  int MostHeavyTurns;  // while the light lane gives its 20
  int LeastHeavyTurns;
  friend void PrintTo(const TTurnCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class HeavyLaneTurns : public PacketInboxTest, public ::testing::WithParamInterface<TTurnCase> {};

// A lane gives a packet of up to a turn's worth every round, a heavier one
// as often as its cost allows; a light request that comes meanwhile goes in
// the next round.
TEST_P(HeavyLaneTurns, ALaneOfHeavyPacketsGetsFewerTurns) {
  const TTurnCase& c = GetParam();
  TInboxLane* heavy = Open(1);
  TInboxLane* light = Open(2);
  TInboxLane* seat = Open(3);
  EXPECT_EQ(Round().size(), 3u) << "the connect notices";
  for (int i = 0; i < 40; ++i) inbox.Push(heavy, Packet(1, c.HeavyData));
  for (int i = 0; i < 20; ++i) inbox.Push(light, Packet(2, 100));
  std::map<int, int> turns;
  int rounds = 0;
  while (turns[2] < 20) {
    ASSERT_LT(++rounds, 100);
    const std::vector<int> ids = Round();
    for (int id : ids) ++turns[id];
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 1) << "the light lane gives one packet every round";
    // A seat's request behind both backlogs: taken in the very next round.
    if (rounds == 10) inbox.Push(seat, Packet(3, 1000));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 3), rounds == 11 ? 1 : 0);
  }
  EXPECT_LE(turns[1], c.MostHeavyTurns);
  EXPECT_GE(turns[1], c.LeastHeavyTurns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeavyLaneTurns,
    ::testing::Values(
        // Inflated to 64 KiB: a turn every ninth round.
        TTurnCase{"Inflated64KiB", 64 * 1024, 3, 1},
        // A quarter of that: about every third round.
        TTurnCase{"Inflated16KiB", 16 * 1024, 10, 6},
        // Light enough for a turn's worth: every round, like the light lane.
        TTurnCase{"WithinATurn", 4 * 1024, 20, 20}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A packet costs its lane the memory it takes: its data, in a block of the
// shared store from 16 KiB on, and the object around it.
TEST_F(PacketInboxTest, APacketCostsTheMemoryItsDataTakes) {
  const auto object = static_cast<int64_t>(sizeof(TNetRecvData));
  struct TCase {
    size_t Data;
    int64_t Cost;
  };
  for (const TCase& c : {TCase{0, object}, TCase{100, object + 100}, TCase{16 * 1024 - 1, object + 16 * 1024 - 1},
                         TCase{16 * 1024, object + 16 * 1024}, TCase{16 * 1024 + 1, object + 32 * 1024},
                         TCase{40000, object + 64 * 1024}, TCase{64 * 1024, object + 64 * 1024}}) {
    std::unique_ptr<TNetRecvData> p = Packet(1, c.Data);
    EXPECT_EQ(TPacketInbox::Cost(*p), c.Cost) << c.Data;
    EXPECT_EQ(p->Text(), std::string(c.Data, 'x'));
  }
  TPacketHeader h;
  InitPacketHeader(h);
  h.DataLen = 200;
  EXPECT_EQ(TPacketInbox::WorstCost(h, true), object + 64 * 1024) << "200 bytes may inflate to 64 KiB";
  EXPECT_EQ(TPacketInbox::WorstCost(h, false), object + 200);
  h.DataLen = 10;
  EXPECT_EQ(TPacketInbox::WorstCost(h, true), object + 10 * 1032);
}

// Only heavy packets waiting: a round still gives one, however many passes
// it takes to earn the credit.
TEST_F(PacketInboxTest, ARoundOfHeavyPacketsOnlyStillGivesOne) {
  TInboxLane* heavy = Open(1);
  EXPECT_EQ(Round().size(), 1u);
  for (int i = 0; i < 3; ++i) inbox.Push(heavy, Packet(1, 64 * 1024));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Round(), std::vector<int>{1});
  EXPECT_EQ(inbox.Packets(), 0);
}

// The pool hands a round out before its packets are handled: a lane whose
// packet is still in a worker's hands has no turn until it is done, so its
// next packet can never overtake it.
TEST_F(PacketInboxTest, ALaneWhosePacketIsInHandHasNoTurnUntilItIsDone) {
  TInboxLane* a = Open(1);
  TInboxLane* b = Open(2);
  for (int i = 0; i < 3; ++i) {
    inbox.Push(a, Packet(1, 10));
    inbox.Push(b, Packet(2, 10));
  }
  TObjectChain first;
  inbox.TakeRound(first);  // both notices, in hand
  std::unique_ptr<TNetRecvData> a0 = first.PopFrontAs<TNetRecvData>();
  std::unique_ptr<TNetRecvData> b0 = first.PopFrontAs<TNetRecvData>();
  ASSERT_TRUE(a0 && b0);
  EXPECT_EQ(a0->ClientId, 1);
  EXPECT_TRUE(first.Empty());
  std::vector<TClientRef> resume;
  inbox.Done(*b0, resume);
  TObjectChain second;
  inbox.TakeRound(second);  // only b's next: a's notice is still in hand
  std::unique_ptr<TNetRecvData> b1 = second.PopFrontAs<TNetRecvData>();
  ASSERT_TRUE(b1);
  EXPECT_EQ(b1->ClientId, 2);
  EXPECT_TRUE(second.Empty());
  EXPECT_FALSE(inbox.Wait(0)) << "nothing to take while both lanes' packets are in hand";
  inbox.Done(*a0, resume);
  EXPECT_TRUE(inbox.Wait(0));
  TObjectChain third;
  inbox.TakeRound(third);
  std::unique_ptr<TNetRecvData> a1 = third.PopFrontAs<TNetRecvData>();
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1->ClientId, 1);
  EXPECT_TRUE(third.Empty());
  inbox.Done(*b1, resume);
  inbox.Done(*a1, resume);
  EXPECT_TRUE(resume.empty());
}

// A pause says what made its lane full, as the lane stood when it filled:
// its own bound, though a packet of it was handled before it paused; or the
// bound shrunk by what all the lanes hold, though the lane is far below its
// own. Each line once: the lane's once per lane, the total's once while the
// lanes hold more than half of their bound.
TEST(PacketInbox, APauseSaysWhatMadeItsLaneFull) {
  constexpr int kPackets = 4;
  constexpr int64_t kTotal = 1 << 20;
  TPacketInbox inbox{kPackets, 256 * 1024, kTotal, kTurn};
  TInboxLane* own = OpenLane(inbox, 1);
  TInboxLane* shrunk = OpenLane(inbox, 2);
  TInboxLane* big = OpenLane(inbox, 3);
  std::vector<TClientRef> resume;
  while (!HandleRound(inbox, resume).empty()) {
  }
  TClientRef none;
  TPacketInbox::TNote note = TPacketInbox::TNote::None;

  for (int i = 1; i < kPackets; ++i) EXPECT_FALSE(inbox.Push(own, Packet(1, 100))) << i;
  EXPECT_TRUE(inbox.Push(own, Packet(1, 100))) << "full at its packet bound";
  EXPECT_EQ(HandleRound(inbox, resume), std::vector<int>{1}) << "one handled before it pauses";
  ASSERT_EQ(inbox.Pause(*own, none, 0, note), TPacketInbox::TPause::Paused);
  EXPECT_EQ(note, TPacketInbox::TNote::Lane);

  // Past half the total bound a lane's byte bound shrinks: the second lane
  // fills with a fraction of its own bound.
  for (int i = 0; i < 4; ++i) inbox.Push(big, Packet(3, 200 * 1024));
  ASSERT_GT(inbox.TotalBytes(), kTotal / 2);
  for (int pushed = 1; !inbox.Push(shrunk, Packet(2, 60 * 1024)); ++pushed) ASSERT_LT(pushed, kPackets - 1);
  int64_t bytes = 0;
  inbox.Paused(2, bytes);
  ASSERT_LT(bytes, 256 * 1024);
  ASSERT_EQ(inbox.Pause(*shrunk, none, 0, note), TPacketInbox::TPause::Paused);
  EXPECT_EQ(note, TPacketInbox::TNote::Total);
}

// Room that handled packets make goes to the connections waiting for it in
// turn, those whose packets have cost least so far first: each is granted
// what its next packet may cost, reserved for it there and then (no one
// else can take it), as far as the room goes; the rest wait on. Room
// reserved and not used goes on to the next in the same way.
TEST(PacketInbox, RoomIsGrantedInTurnAsFarAsItGoes) {
  constexpr int64_t kTotal = 1 << 20;
  constexpr int kWaiting = 50;
  TPacketInbox inbox{1000, 64 << 20, kTotal, kTurn};
  TInboxLane* flooder = OpenLane(inbox, 1);
  std::vector<TInboxLane*> waiting;
  for (int i = 0; i < kWaiting; ++i) waiting.push_back(OpenLane(inbox, 100 + i));
  std::vector<TClientRef> resume;
  // The first half has had a request handled: they have cost more so far.
  for (int i = 0; i < kWaiting / 2; ++i) inbox.Push(waiting[i], Packet(100 + i, 1000));
  while (!HandleRound(inbox, resume).empty()) {
  }
  ASSERT_TRUE(resume.empty());

  TPacketHeader h;
  InitPacketHeader(h);
  h.DataLen = 200;
  const int64_t need = TPacketInbox::WorstCost(h, true);  // what a packet that inflates to 64 KiB may cost
  ASSERT_EQ(need, TPacketInbox::Cost(*Packet(1, 64 * 1024)));
  // The flooder's packets fill the lanes to less than one more packet's room.
  for (int64_t i = 0; i < kTotal / need; ++i) inbox.Push(flooder, Packet(1, 64 * 1024));
  const int64_t full = inbox.TotalBytes();
  ASSERT_GT(full + need, kTotal);
  TClientRef none;
  TPacketInbox::TNote note = TPacketInbox::TNote::None;
  for (TInboxLane* lane : waiting) ASSERT_EQ(inbox.Pause(*lane, none, need, note), TPacketInbox::TPause::Paused);

  // Each handled packet makes room for one: one is granted, the least
  // served that asked first; the room it was granted stays taken.
  std::vector<int> granted;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(HandleRound(inbox, resume), std::vector<int>{1});
    EXPECT_EQ(resume.size(), static_cast<size_t>(k + 1)) << "one packet's room, one connection";
    EXPECT_EQ(inbox.TotalBytes(), full);
  }
  for (int i = 0; i < kWaiting; ++i)
    if (inbox.TakeGrant(*waiting[i]) == need) granted.push_back(i);
  EXPECT_EQ(granted, (std::vector<int>{25, 26, 27}));
  EXPECT_FALSE(inbox.Reserve(kTotal - full + 1)) << "granted room is no one else's";

  // A granted connection whose packet was not cut gives the room back: it
  // goes to the next in turn.
  inbox.Release(need, resume);
  EXPECT_EQ(resume.size(), 4u);
  EXPECT_EQ(inbox.TakeGrant(*waiting[28]), need);
  EXPECT_EQ(inbox.TotalBytes(), full);
}

}  // namespace
