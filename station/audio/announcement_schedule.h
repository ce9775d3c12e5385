#pragma once
// The daily announcement schedule: which items are due in a minute, the
// spoken time of day, and loading the schedule from the database (T8).
//
// The schedule (TAudioSchedule) owns its TPlayAudioFile items; a queue
// (TAudioQueue) owns the chains it holds. No function holds two of these
// locks at once.

#include <string>
#include <vector>

#include "base/clock.h"
#include "station/audio/sound_chain.h"

class TBaseDataModule;

// The sound folder of a program folder: "<ProgramDir>/其它播音/", with its
// trailing separator.
std::string SoundFolderOf(const std::string& ProgramDir);

// File names (in the sound folder) that speak N for 0 <= N <= 99: "0.wav" to
// "10.wav" up to ten; "10.wav" and the units from 11 to 19; from 20 the tens,
// "10.wav" and the units unless they are 0 (25: 2, 10, 5; 20: 2, 10).
// Empty for any other N.
std::vector<std::string> NumberWordFiles(int N);

// The chain that speaks the time Hour:Minute before Item's own file: the
// prompt, "now it is", the hour, "o'clock", the minutes and "minutes" (or
// "sharp" at minute 0), all from Folder. Every item is a Clone of Item.
TAudioChain MakeSayTimeChain(const TPlayAudioFile& Item, const std::string& Folder, int Hour, int Minute);

// Queues a chain for every schedule item due at the clock's current minute,
// in schedule order: an item is due when its key ("hh:mm" for a daily item,
// "yyyy-mm-dd hh:mm" otherwise) occurs in its Time. A chain is one Clone of
// the item, or the spoken-time chain when the item's SayTime is set. Takes
// Schedule's lock, then (after releasing it) Queue's.
void CheckSchedule(const std::string& Folder, TAudioSchedule& Schedule, TAudioQueue& Queue);

// Rebuilds Schedule from T8 of Db: one daily item per row (Time: today's date
// and F1, Name F2, FileName the program file F3, Level 100, SayTime when F4 is
// 1). The rows are read under Db's lock, the schedule is rebuilt under its
// own. A database error propagates with both locks released and the schedule
// untouched.
void LoadScheduleFrom(TBaseDataModule& Db, const std::string& ProgramDir, TAudioSchedule& Schedule);
