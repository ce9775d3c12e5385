#include "station/audio/sound_chain.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<long> g_live{0};
}

TBasePlayAudio::TBasePlayAudio() { g_live.fetch_add(1, std::memory_order_relaxed); }

TBasePlayAudio::~TBasePlayAudio() {
  // Each item behind is unlinked before it goes, so its own destructor finds
  // nothing more to free: a long chain costs no deep recursion.
  TBasePlayAudio* item = Next;
  while (item != nullptr) {
    TBasePlayAudio* after = item->Next;
    item->Next = nullptr;
    delete item;  // owned through Next, a raw link that every caller walks
    item = after;
  }
  g_live.fetch_sub(1, std::memory_order_relaxed);
}

long TBasePlayAudio::LiveCount() { return g_live.load(std::memory_order_relaxed); }

TBasePlayAudio* TBasePlayAudio::Clone() const {
  // Raw, as every maker of chains here: a new item goes straight into a chain (Append), and
  // whole chains are handed over as raw heads (AddAnnouncement, AddSong) by the service and the
  // windows alike.
  auto* c = new TPlayAudioFile;
  c->Name = Name;
  c->FileName = FileName;
  c->Level = Level;
  c->Flag = Flag;
  return c;
}

void TBasePlayAudio::Append(TBasePlayAudio* Item) {
  // A clone that is used as a head has no Tail yet: find the end by walking,
  // rather than dereferencing nothing.
  TBasePlayAudio* last = Tail;
  if (last == nullptr) {
    last = this;
    while (last->Next != nullptr) last = last->Next;
  }
  last->Next = Item;
  Tail = Item;
  Item->Next = nullptr;
  Item->Tail = nullptr;
}

TBasePlayAudio* NewBasePlayAudio() {
  auto* p = new TBasePlayAudio;  // raw: a chain's head, owned by whoever it is handed to (see Clone)
  p->Tail = p;
  return p;
}

TPlayAudioFile* NewPlayAudioFile() {
  auto* p = new TPlayAudioFile;  // raw, as NewBasePlayAudio
  p->Tail = p;
  return p;
}

void FreeAudioChain(TBasePlayAudio* Item) {
  const TAudioChain chain(Item);  // the whole chain goes with it
}

TBasePlayAudio* MakeAudioChain(const std::vector<std::string>& Files) {
  if (Files.empty()) return nullptr;
  TAudioChain head(NewBasePlayAudio());
  head->FileName = Files.front();
  for (size_t i = 1; i < Files.size(); ++i) {
    TBasePlayAudio* item = head->Clone();
    item->FileName = Files[i];
    head->Append(item);
  }
  return head.release();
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
