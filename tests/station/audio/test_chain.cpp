// Sound chains, number words and the spoken time.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "station/audio/announcement_schedule.h"
#include "station/audio/sound_chain.h"

namespace {

std::vector<std::string> Files(const TBasePlayAudio* chain) {
  std::vector<std::string> r;
  for (; chain != nullptr; chain = chain->Next.get()) r.push_back(chain->FileName);
  return r;
}

TEST(Chain, NewHeadIsItsOwnTail) {
  const long before = TBasePlayAudio::LiveCount();
  TAudioChain h = NewBasePlayAudio();
  EXPECT_EQ(h->Tail, h.get());
  EXPECT_EQ(h->Next, nullptr);
  EXPECT_EQ(h->Level, -1);
  EXPECT_FALSE(h->Flag);
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before + 1);
  h.reset();
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before);
}

TEST(Chain, AppendBuildsInOrderAndTheChainGoesWhole) {
  const long before = TBasePlayAudio::LiveCount();
  TAudioChain h = NewBasePlayAudio();
  h->FileName = "p.wav";
  for (const char* f : {"1.wav", "2.wav"}) {
    TAudioChain c = h->Clone();
    c->FileName = f;
    h->Append(std::move(c));
  }
  EXPECT_EQ(Files(h.get()), (std::vector<std::string>{"p.wav", "1.wav", "2.wav"}));
  EXPECT_EQ(h->Tail, h->Next->Next.get());
  EXPECT_EQ(h->Next->Tail, nullptr);
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before + 3);
  h.reset();
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before);
  // An item appended with a chain of its own behind it becomes the last item: what was behind it
  // goes.
  TAudioChain head = NewBasePlayAudio();
  head->Append(MakeAudioChain({"x.wav", "y.wav", "z.wav"}));
  EXPECT_EQ(Files(head.get()), (std::vector<std::string>{"", "x.wav"}));
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before + 2);
  head.reset();
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before);
}

// A chain belongs to whoever holds its head: letting the head go frees every item, however long
// the chain (one by one, not by recursion), and an item taken off the front goes alone.
TEST(Chain, AChainHeldByItsHeadGoesWhole) {
  const long before = TBasePlayAudio::LiveCount();
  {
    TAudioChain chain = MakeAudioChain({"a.wav", "b.wav", "c.wav"});
    EXPECT_EQ(TBasePlayAudio::LiveCount(), before + 3);
    TAudioChain first = std::move(chain);
    chain = std::move(first->Next);
    first.reset();
    EXPECT_EQ(TBasePlayAudio::LiveCount(), before + 2);
    EXPECT_EQ(Files(chain.get()), (std::vector<std::string>{"b.wav", "c.wav"}));
  }
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before);
  {
    TAudioQueue queue;
    std::lock_guard lock(queue);
    TAudioChain longOne = NewBasePlayAudio();
    for (int i = 0; i < 200000; ++i) longOne->Append(NewBasePlayAudio());
    queue.Add(std::move(longOne));
    queue.Add(MakeAudioChain({"x.wav", "y.wav"}));
    EXPECT_EQ(TBasePlayAudio::LiveCount(), before + 200003);
  }
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before);
  EXPECT_EQ(MakeAudioChain({}), nullptr);
}

TEST(Chain, CloneCopiesTheItemButNotTheLinksOrTheSchedule) {
  const long before = TBasePlayAudio::LiveCount();
  std::unique_ptr<TPlayAudioFile> s = NewPlayAudioFile();
  s->Name = "开门";
  s->FileName = "/x/开门.wav";
  s->Level = 100;
  s->Flag = true;
  s->Time = "2026-01-01 08:00";
  s->Daily = true;
  s->SayTime = true;
  s->Append(NewBasePlayAudio());
  TAudioChain c = s->Clone();
  const auto* file = dynamic_cast<const TPlayAudioFile*>(c.get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Name, "开门");
  EXPECT_EQ(file->FileName, "/x/开门.wav");
  EXPECT_EQ(file->Level, 100);
  EXPECT_TRUE(file->Flag);
  EXPECT_EQ(file->Time, "");
  EXPECT_FALSE(file->Daily);
  EXPECT_FALSE(file->SayTime);
  EXPECT_EQ(file->Next, nullptr);
  EXPECT_EQ(file->Tail, nullptr);
  s.reset();
  // A clone used as a head before its Tail is set still appends at its end.
  TAudioChain x = NewBasePlayAudio();
  x->FileName = "b";
  c->Append(std::move(x));
  EXPECT_EQ(Files(c.get()), (std::vector<std::string>{"/x/开门.wav", "b"}));
  c.reset();
  EXPECT_EQ(TBasePlayAudio::LiveCount(), before);
}

TEST(NumberWords, Table) {
  const struct {
    int n;
    std::vector<std::string> files;
  } cases[] = {
      {0, {"0.wav"}},
      {7, {"7.wav"}},
      {10, {"10.wav"}},
      {11, {"10.wav", "1.wav"}},
      {19, {"10.wav", "9.wav"}},
      {20, {"2.wav", "10.wav"}},
      {25, {"2.wav", "10.wav", "5.wav"}},
      {59, {"5.wav", "10.wav", "9.wav"}},
      {-1, {}},
      {100, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberWordFiles(c.n), c.files) << c.n;
}

TEST(SayTime, FullHourAndMinutes) {
  TPlayAudioFile item;
  item.Name = "开门";
  item.FileName = "/p/定时播音/开门.wav";
  item.Level = 100;
  const std::string f = "/p/其它播音/";
  TAudioChain a = MakeSayTimeChain(item, f, 8, 0);
  EXPECT_EQ(Files(a.get()), (std::vector<std::string>{f + "提示.wav", f + "现在时间.wav", f + "8.wav",
                                                f + "点.wav", f + "整.wav", item.FileName}));
  EXPECT_EQ(a->Tail->FileName, item.FileName);
  EXPECT_EQ(a->Level, 100);
  TAudioChain b = MakeSayTimeChain(item, f, 14, 25);
  EXPECT_EQ(Files(b.get()), (std::vector<std::string>{f + "提示.wav", f + "现在时间.wav", f + "10.wav",
                                                f + "4.wav", f + "点.wav", f + "2.wav",
                                                f + "10.wav", f + "5.wav", f + "分.wav",
                                                item.FileName}));
}

TEST(SoundFolder, IsBelowTheProgramFolder) {
  EXPECT_EQ(SoundFolderOf("/opt/cv/"), "/opt/cv/其它播音/");
  EXPECT_EQ(SoundFolderOf("/opt/cv"), "/opt/cv/其它播音/");
}

// One voice prompt of a seat, said Copies times.
std::vector<TAudioChain> Prompt(int Copies = 1) {
  std::vector<TAudioChain> c;
  for (int i = 0; i < Copies; ++i) c.push_back(MakeAudioChain({"/s/请服务员到.wav", "/s/7.wav", "/s/号机.wav"}));
  return c;
}

int Waiting(TAudioQueue& Q) {
  std::lock_guard lock(Q);
  return Q.Count();
}

// A seat's prompt is queued once while it waits, with its repeats; other seats and other words
// are not held back by it; once the player has taken it, the seat's next one is queued again.
TEST(PromptQueue, ASeatsPromptWaitsOnceWithItsRepeats) {
  const long live = TBasePlayAudio::LiveCount();
  {
    TAudioQueue q;
    EXPECT_TRUE(QueuePrompt(q, "A018", "buy", Prompt(2)));
    EXPECT_EQ(Waiting(q), 2);
    {
      std::lock_guard lock(q);
      EXPECT_EQ(q.Get(0)->Seat, "A018");
      EXPECT_EQ(q.Get(1)->Kind, "buy");
    }
    EXPECT_FALSE(QueuePrompt(q, "A018", "buy", Prompt(2))) << "a repeat while it waits";
    EXPECT_EQ(Waiting(q), 2);
    EXPECT_TRUE(QueuePrompt(q, "A018", "call", Prompt()));
    EXPECT_TRUE(QueuePrompt(q, "B007", "buy", Prompt()));
    {
      std::lock_guard lock(q);
      q.Add(MakeAudioChain({"/s/开门.wav"}));  // the operator's own announcement is never a prompt
      q.Delete(0);                             // the player took the first repeat: the prompt still waits
    }
    EXPECT_FALSE(QueuePrompt(q, "A018", "buy", Prompt()));
    {
      std::lock_guard lock(q);
      q.Delete(0);
    }
    EXPECT_TRUE(QueuePrompt(q, "A018", "buy", Prompt())) << "taken whole: the next one waits";
  }
  EXPECT_EQ(TBasePlayAudio::LiveCount(), live) << "a refused prompt goes";
}

// However many seats there are, MAX_WAITING_PROMPTS prompts wait at most, each counted once
// whatever its repeats; announcements that are not prompts are not counted.
TEST(PromptQueue, TheQueueHoldsAtMostItsCapOfPrompts) {
  TAudioQueue q;
  for (int i = 0; i < MAX_WAITING_PROMPTS; ++i) ASSERT_TRUE(QueuePrompt(q, "S" + std::to_string(i), "buy", Prompt(2)));
  {
    std::lock_guard lock(q);
    q.Add(MakeAudioChain({"/s/开门.wav"}));
  }
  EXPECT_FALSE(QueuePrompt(q, "new", "buy", Prompt()));
  EXPECT_EQ(Waiting(q), 2 * MAX_WAITING_PROMPTS + 1);
  {
    std::lock_guard lock(q);
    q.Delete(0);
    q.Delete(0);
  }
  EXPECT_TRUE(QueuePrompt(q, "new", "buy", Prompt()));
}

}  // namespace
