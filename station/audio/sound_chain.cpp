#include "station/audio/sound_chain.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

#include "base/lock_guard.h"

namespace {

std::atomic<long> g_live{0};

// Frees Item and every item behind it, one by one: each is cut from the rest before it goes, so
// its own destructor finds nothing behind it and a long chain costs no deep recursion.
void FreeAudioChain(TAudioChain Item) {
  while (Item != nullptr) {
    TAudioChain after = std::move(Item->Next);
    Item = std::move(after);
  }
}

}  // namespace

TBasePlayAudio::TBasePlayAudio() { g_live.fetch_add(1, std::memory_order_relaxed); }

TBasePlayAudio::~TBasePlayAudio() {
  FreeAudioChain(std::move(Next));
  g_live.fetch_sub(1, std::memory_order_relaxed);
}

long TBasePlayAudio::LiveCount() { return g_live.load(std::memory_order_relaxed); }

std::unique_ptr<TBasePlayAudio> TBasePlayAudio::Clone() const {
  auto c = std::make_unique<TPlayAudioFile>();
  c->Name = Name;
  c->FileName = FileName;
  c->Level = Level;
  c->Flag = Flag;
  return c;
}

void TBasePlayAudio::Append(std::unique_ptr<TBasePlayAudio> Item) {
  // A clone that is used as a head has no Tail yet: find the end by walking,
  // rather than dereferencing nothing.
  TBasePlayAudio* last = Tail;
  if (last == nullptr) {
    last = this;
    while (last->Next != nullptr) last = last->Next.get();
  }
  FreeAudioChain(std::move(Item->Next));
  Item->Tail = nullptr;
  Tail = Item.get();
  last->Next = std::move(Item);
}

TAudioChain NewBasePlayAudio() {
  auto p = std::make_unique<TBasePlayAudio>();
  p->Tail = p.get();
  return p;
}

std::unique_ptr<TPlayAudioFile> NewPlayAudioFile() {
  auto p = std::make_unique<TPlayAudioFile>();
  p->Tail = p.get();
  return p;
}

TAudioChain MakeAudioChain(const std::vector<std::string>& Files) {
  if (Files.empty()) return nullptr;
  TAudioChain head = NewBasePlayAudio();
  head->FileName = Files.front();
  for (size_t i = 1; i < Files.size(); ++i) {
    TAudioChain item = head->Clone();
    item->FileName = Files[i];
    head->Append(std::move(item));
  }
  return head;
}

bool QueuePrompt(TAudioQueue& Queue, const std::string& Seat, const std::string& Kind,
                 std::vector<TAudioChain> Copies) {
  cv::TLockGuard lock(Queue);
  // A prompt waits while any of its repeats does; each waits as one, however many repeats it has.
  std::set<std::pair<std::string, std::string>> waiting;
  for (int i = 0; i < Queue.Count(); ++i) {
    const TBasePlayAudio* head = Queue.Get(i);
    if (!head->Kind.empty()) waiting.emplace(head->Seat, head->Kind);
  }
  if (waiting.count({Seat, Kind}) != 0 || static_cast<int>(waiting.size()) >= MAX_WAITING_PROMPTS) return false;
  for (TAudioChain& c : Copies) {
    if (c == nullptr) continue;
    c->Seat = Seat;
    c->Kind = Kind;
    Queue.Add(std::move(c));
  }
  return true;
}

std::vector<std::string> CharacterSoundFiles(const std::string& Folder, std::string_view Text) {
  std::vector<std::string> files;
  for (size_t i = 0; i < Text.size();) {
    const unsigned char lead = static_cast<unsigned char>(Text[i]);
    size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    n = std::min(n, Text.size() - i);
    const std::string_view c = Text.substr(i, n);
    i += n;
    // Every byte is looked at: in a text that is not well-formed UTF-8 a separator may stand
    // inside what a stray lead byte makes one character.
    const bool named = std::none_of(c.begin(), c.end(), [](char b) {
      const unsigned char u = static_cast<unsigned char>(b);
      return u < 0x20 || u == 0x7F || u == '/' || u == '\\';
    });
    if (named) files.push_back(Folder + std::string(c) + ".wav");
  }
  return files;
}
