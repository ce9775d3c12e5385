#pragma once
// The rows of the main window's request lists: the columns of a purchase line, a service call,
// a song and an announcement, what a request text from the service becomes, and the small
// text rules they share. Rows are the values of one grid row, shown columns first, then the
// values that ride along unseen.
//
// Used by the main window (start-up loading, arrivals, operator actions). Pure functions, safe
// from any thread, except TakeArrivedRequests, which works on the lists the service shares.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "protocol/records.h"

class TSyncStringList;
template <class T>
class TSyncObjectList;

namespace cv {

// GrdAskGood: one row per goods line of an order.
enum TPurchaseColumn : int {
  pcSeat, pcGoods, pcQuantity, pcAmount, pcTime, pcMemo, pcPaid, pcCancel,  // shown
  pcRowId,      // T1.F0, "0" for a line that arrived while the window ran
  pcBarcode, pcUnit, pcPrice, pcCategory, pcPromotion,
  pcOrderTime,  // the order's full time (T1.F10)
  pcStoreError, // why the order was not stored; empty for a stored one
  PurchaseValues
};
// GrdAskService: one row per service call.
enum TServiceColumn : int {
  scSeat, scTime, scType, scMemo, scHandled,  // shown
  scRowId,     // T5.F0, "0" for a call that arrived while the window ran
  scCallTime,  // the call's full time (T5.F1)
  ServiceValues
};
// GrdSong: one row per requested song.
enum TSongColumn : int {
  sgName, sgFolder, sgTime, sgSeat, sgCancel,  // shown
  sgFile,   // full path of the song file
  sgState,  // "" waiting, "1" playing, "2" paused
  SongValues
};
// GrdBroadcase: one row per recording of T9.
enum TAnnouncementColumn : int {
  anPlay, anTitle,  // shown
  anFile,           // sound file relative to the program folder, "\其它播音\..."
  AnnouncementValues
};

inline constexpr const char* kWordPaid = "已付款";
inline constexpr const char* kWordCancel = "撤消";
inline constexpr const char* kWordHandled = "已处理";
inline constexpr const char* kWordCancelSong = "取消";
inline constexpr const char* kWordPlay = "点击广播";
// The memo of a purchase line that was not stored begins so, followed by why.
inline constexpr const char* kNotStoredMemo = "未保存：";

// "hh:mm" of a time text "yyyy-mm-dd hh:mm:ss:zzz": characters 1 to 5 of its last 12.
std::string HourMinuteOf(std::string_view Time);
// 0 "呼叫网管", 1 "呼叫服务员", 2 "呼叫技术员"; any other type gives "".
std::string CallTypeText(int Type);
// The name of the folder that holds a song file (the last element of its directory); the path
// may be written with '\' or '/'.
std::string SongFolderOf(std::string_view File);

// Rows of T1, T5 and T9 as the start-up selects them (fields in the order of the columns the
// statements name: T1 F0..F11, T5 F0..F4, T9 F1, F2).
QStringList PurchaseRowFromRecord(const std::vector<std::string>& T1);
QStringList ServiceRowFromRecord(const std::vector<std::string>& T5);
QStringList AnnouncementRowFromRecord(const std::string& Title, const std::string& File);

// What one request text of the service adds to the window.
struct TArrivedRequest {
  int Cmd = -1;                     // 10202, 10203, 10204; anything else is dropped
  std::vector<QStringList> Rows;    // purchase lines, or the one song or service row
  TMusic Song;                      // a song request's queue entry
};
// Reads a request text. A purchase gives one row per goods line (at most MaxLines); a goods line
// with missing fields reads them as empty; a purchase the service could not store carries why
// (its memo says it, and pcStoreError holds it). An unknown Cmd gives no rows.
TArrivedRequest ReadRequestText(const std::string& Text, int MaxLines);

// What one WM_REQUESTARRIVED adds to each list of the main window, in the order of arrival.
struct TArrivedRows {
  std::vector<QStringList> Purchases, Songs, Calls;
};
// The main window's handling of WM_REQUESTARRIVED up to its grids: takes every text waiting in
// Texts at once (its lock held only to swap the list out), reads each, and appends the songs to
// SongQueue (its lock held only for that; nullptr: they are not queued) in the order of their
// rows, so that song row r of the list plays queue entry r - 1. No lock is held while a text is
// read or when it returns, and never two at once. Runs on the thread that owns the lists' rows
// (the station's user-interface thread); the service's data thread fills Texts meanwhile.
// MaxLines as for ReadRequestText.
TArrivedRows TakeArrivedRequests(TSyncStringList& Texts, TSyncObjectList<TMusic>* SongQueue, int MaxLines);

}  // namespace cv
