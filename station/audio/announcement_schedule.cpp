/*
 * Loads the announcement schedule from the database and decides, minute by minute, which items
 * play. LoadScheduleFrom fills the schedule. CheckSchedule matches each item's Time against the
 * current minute and queues a chain for each due item, building spoken-time chains from
 * NumberWordFiles. Due chains are gathered under the schedule's lock and appended only after it is
 * released.
 */
#include "station/audio/announcement_schedule.h"

#include "station/db/data_module.h"
#include "station/db/database_work.h"
#include "station/db/station_settings.h"

std::string SoundFolderOf(const std::string& ProgramDir) {
  return cv::ProgramFilePath(ProgramDir, "\\其它播音\\");
}

std::vector<std::string> NumberWordFiles(int N) {
  auto file = [](int n) { return std::to_string(n) + ".wav"; };
  if (N < 0 || N > 99) return {};
  if (N <= 10) return {file(N)};
  // From 11 to 19 the files are ten, then the units: 14 gives 10.wav, 4.wav; 30 gives 3.wav,
  // 10.wav.
  if (N < 20) return {file(10), file(N - 10)};
  std::vector<std::string> r{file(N / 10), file(10)};
  if (N % 10 != 0) r.push_back(file(N % 10));
  return r;
}

// At 9:05 the files are 提示, 现在时间, 9, 点, 5, 分, then Item's own file. An hour or minute outside
// 0..99 adds no number files.
TAudioChain MakeSayTimeChain(const TPlayAudioFile& Item, const std::string& Folder, int Hour, int Minute) {
  std::vector<std::string> files{Folder + "提示.wav", Folder + "现在时间.wav"};
  for (const auto& f : NumberWordFiles(Hour)) files.push_back(Folder + f);
  files.push_back(Folder + "点.wav");
  if (Minute == 0) {
    files.push_back(Folder + "整.wav");
  } else {
    for (const auto& f : NumberWordFiles(Minute)) files.push_back(Folder + f);
    files.push_back(Folder + "分.wav");
  }
  TAudioChain head = Item.Clone();
  // Tail starts at the head, as for a one-item chain, before anything is appended.
  head->Tail = head.get();
  head->FileName = files.front();
  for (size_t i = 1; i < files.size(); ++i) {
    TAudioChain next = Item.Clone();
    next->FileName = files[i];
    head->Append(std::move(next));
  }
  // This last clone keeps Item's FileName, so the announcement plays after the spoken time.
  head->Append(Item.Clone());  // the announcement itself, with its own file
  return head;
}

void CheckSchedule(const std::string& Folder, TAudioSchedule& Schedule, TAudioQueue& Queue) {
  const cv::TLocalTime now = cv::Now();
  const std::string shortKey = cv::FormatHourMinute(now);
  const std::string fullKey = cv::FormatDate(now) + " " + shortKey;
  std::vector<TAudioChain> due;
  {
    cv::TLockGuard lock(Schedule);
    for (int i = 0; i < Schedule.Count(); ++i) {
      const TPlayAudioFile* item = Schedule.Get(i);
      const std::string& key = item->Daily ? shortKey : fullKey;
      // The key may occur anywhere in Time, so the date prefix LoadScheduleFrom gives daily items
      // never stops a match. Nothing marks an item as played, so a second call in the same minute
      // queues it again.
      if (item->Time.find(key) == std::string::npos) continue;
      TAudioChain chain;
      if (item->SayTime) {
        chain = MakeSayTimeChain(*item, Folder, now.Hour, now.Minute);
      } else {
        chain = item->Clone();
        chain->Tail = chain.get();
      }
      due.push_back(std::move(chain));
    }
  }
  // With nothing due, the queue's lock is never taken.
  if (due.empty()) return;
  cv::TLockGuard lock(Queue);
  for (TAudioChain& chain : due) Queue.Add(std::move(chain));
}

void LoadScheduleFrom(TBaseDataModule& Db, const std::string& ProgramDir, TAudioSchedule& Schedule) {
  struct TRow {
    std::string Time, Title, File, Flag;
  };
  std::vector<TRow> rows;
  // The rows are copied out before the schedule's lock is taken, so a failing query leaves the
  // schedule as it was.
  for (const cv::TRecord& r : cv::ReadRecords(Db, "Select F1, F2, F3, F4 from T8"))
    rows.push_back({r[0], r[1], r[2], r[3]});
  const std::string today = cv::FormatDate(cv::Now());
  cv::TLockGuard lock(Schedule);
  Schedule.Clear();
  for (const TRow& row : rows) {
    std::unique_ptr<TPlayAudioFile> item(NewPlayAudioFile());
    item->Time = today + " " + row.Time;
    item->Daily = true;
    item->Level = 100;
    item->FileName = cv::ProgramFilePath(ProgramDir, row.File);
    // Only the exact text "1" sets SayTime; "01" or " 1" does not.
    item->SayTime = row.Flag == "1";
    item->Name = row.Title;
    Schedule.Add(std::move(item));
  }
}
