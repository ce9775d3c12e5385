#include "station/audio/sound_chain.h"

#include <atomic>

namespace {
std::atomic<long> g_live{0};
}

TBasePlayAudio::TBasePlayAudio() { g_live.fetch_add(1, std::memory_order_relaxed); }

TBasePlayAudio::~TBasePlayAudio() { g_live.fetch_sub(1, std::memory_order_relaxed); }

long TBasePlayAudio::LiveCount() { return g_live.load(std::memory_order_relaxed); }

TBasePlayAudio* TBasePlayAudio::Clone() const {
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
  auto* p = new TBasePlayAudio;
  p->Tail = p;
  return p;
}

TPlayAudioFile* NewPlayAudioFile() {
  auto* p = new TPlayAudioFile;
  p->Tail = p;
  return p;
}

void FreeAudioChain(TBasePlayAudio* Item) {
  while (Item != nullptr) {
    TBasePlayAudio* next = Item->Next;
    delete Item;
    Item = next;
  }
}
