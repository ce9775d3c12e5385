#pragma once
// Sound chains: the short lists of sound files that one player plays one after
// the other (a prompt, the characters of a seat name and a closing prompt; a
// song with its announcement; a timed announcement).
//
// Ownership: a chain is a TAudioChain (its head, owning) from its making to
// its end: its maker holds it, hands it on by moving it (AddAnnouncement,
// AddSong), the queue holds it, then the player that took it, which frees each
// item after starting it. Every item owns the item behind it (Next), so a
// chain that goes, whatever way it goes (an error between its making and its
// queuing included), goes whole; an item taken off the front leaves the rest
// of the chain behind (its Next moved out) before it goes on its own.
//
// Thread contract: a chain is used by one thread at a time; it crosses
// threads only through a locked queue. The live-instance counter is atomic.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/locked_lists.h"

// One item of a chain. The chain's head carries Tail (its last item) so that
// Append is constant-time; every other item has Tail == nullptr.
class TBasePlayAudio {
 public:
  TBasePlayAudio();
  // Frees the items behind this one (one by one, never by recursion).
  virtual ~TBasePlayAudio();
  TBasePlayAudio(const TBasePlayAudio&) = delete;
  TBasePlayAudio& operator=(const TBasePlayAudio&) = delete;

  TBasePlayAudio* Tail = nullptr;  // on the head: the last item (not owned)
  std::string Name;      // the announcement's title for schedule items
  std::string FileName;  // full path of the file this item plays
  // On a chain's head, not copied by Clone: the seat whose request it speaks or plays (empty when
  // none), and for a seat's voice prompt what it says (see QueuePrompt).
  std::string Seat;
  std::string Kind;
  int Level = -1;        // 100 for schedule items; carried along by Clone
  bool Flag = false;     // carried along by Clone
  std::unique_ptr<TBasePlayAudio> Next;  // the rest of the chain

  // Returns a new TPlayAudioFile with this item's Name, FileName, Level and
  // Flag; its Next and Tail are empty. Callers take a clone of a chain's head
  // as the next item and set its FileName.
  virtual std::unique_ptr<TBasePlayAudio> Clone() const;

  // Called on a chain head: links Item behind the last item; the chain owns
  // it from now on. Item becomes the last item: its Next and Tail are cleared
  // (what was behind it goes).
  virtual void Append(std::unique_ptr<TBasePlayAudio> Item);

  // Items alive in the process; lets tests prove that chains are freed.
  static long LiveCount();
};

// An item that can be due at a time: the items of the daily schedule and
// every Clone.
class TPlayAudioFile : public TBasePlayAudio {
 public:
  std::string Time;      // "yyyy-mm-dd hh:mm": when the item is due
  bool Daily = false;    // due every day in the minute of Time
  bool SayTime = false;  // speak the time of day before the item's own file
};

// A whole chain held by its head.
using TAudioChain = std::unique_ptr<TBasePlayAudio>;
// Chains waiting for a player, owned by the list; the schedule's items (each
// alone, never linked).
using TAudioQueue = TSyncObjectList<TBasePlayAudio>;
using TAudioSchedule = TSyncObjectList<TPlayAudioFile>;

// Voice prompts of the seats (QueuePrompt) that may wait in an announcement queue at once.
inline constexpr int MAX_WAITING_PROMPTS = 32;

// Appends Copies, the chains of one voice prompt of Seat (the prompt and its repeats), to Queue
// under its lock, each head marked with Seat and Kind (what the prompt says), unless a prompt of
// the same Seat and Kind still waits there (a repeat is heard once) or MAX_WAITING_PROMPTS prompts
// of any seat wait. Returns whether they were queued; when not, they go.
bool QueuePrompt(TAudioQueue& Queue, const std::string& Seat, const std::string& Kind,
                 std::vector<TAudioChain> Copies);

// A new chain head: Tail is the item itself, everything else as declared.
TAudioChain NewBasePlayAudio();
// The same as a TPlayAudioFile with empty Time and Daily, SayTime false.
std::unique_ptr<TPlayAudioFile> NewPlayAudioFile();

// A chain that plays Files in order: the head made by NewBasePlayAudio, every
// further item a Clone of the head with its own file; empty when Files is.
TAudioChain MakeAudioChain(const std::vector<std::string>& Files);

// The files that speak Text one character at a time: Folder (with its
// trailing separator), the character and ".wav", one per character (a whole
// UTF-8 sequence, not a byte). A character that holds a byte that could lead
// out of the folder (a separator) or names no file (a control character) has
// no file.
std::vector<std::string> CharacterSoundFiles(const std::string& Folder, std::string_view Text);
