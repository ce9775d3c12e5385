#pragma once
// The seat's process-wide state: the station's address, this computer's
// name, the lists received from the station and the connection object;
// SendCommand for requests; and the pop-up notice the windows provide,
// installed as a replaceable function. The address file is in
// seat_config.h. The list and connection names only point at their objects:
// the seat runtime (seat_runtime.h) owns them, and the seat program owns the
// runtime. The windows never read these names: they get the runtime's
// objects handed to them.
//
// Thread contract: the names are set and cleared on the UI thread while the
// connection thread is not running (the runtime's Create before its start,
// Shutdown stops it first). Each list is read and written only under its own
// lock. SendCommand is for the UI thread (safe from any).

#include <cstdint>
#include <functional>
#include <string>

#include "protocol/currency.h"
#include "protocol/records.h"
#include "base/locked_lists.h"

class TNBCltNetClient;

// A goods item on sale.
struct TGood {
  std::string Barcode;
  std::string Name;
  std::string Unit;
  cv::TCurrency Price;
  std::string Category;
  std::string Promotion;
};

// A call problem offered to the customer.
struct TService {
  int CallType = 0;  // 0 network administrator, 1 waiter, 2 technician
  std::string Text;
};

// The record lists own their records.
using TMusicList = TSyncObjectList<TMusic>;
using TGoodList = TSyncObjectList<TGood>;
using TServiceList = TSyncObjectList<TService>;

// The station's settings: slot i holds setting id i + 1. Made with Size
// empty slots, so every slot below Size can be read and written by index.
class TCltOptList : public TSyncStringList {
 public:
  explicit TCltOptList(int Size);
  int Size;
};

inline constexpr int CltOptionSlots = 100;

extern std::string CltStationIP;
extern uint16_t CltStationPort;
extern std::string CltComputerName;
extern TSyncStringList* CltNotices;  // notice texts, the station's order
extern TMusicList* CltMusics;        // song library (Name, Category, FileName)
extern TGoodList* CltGoods;
extern TServiceList* CltServices;
extern TCltOptList* CltOptions;      // CltOptionSlots slots
extern TSyncStringList* CltAdUrls;   // advertisement addresses of the login answer
extern TMusicList* CltSongs;         // the station's song queue (Name, Computer, Category)
extern TNBCltNetClient* CltNetClient;

// Sends one request to the station over CltNetClient. > 0: queued; 0: the
// station is not connected (or no connection object); -1: the text could not
// be compressed.
int SendCommand(uint16_t Cmd, const std::string& Text);

// The pop-up notice of the outside library: title, a second text (nullptr
// here), body, the three lengths in bytes and the display time in ms. Called
// on the connection thread; must return without waiting for the user.
int PopupForm(const char* Title, const char* Text2, const char* Body, int TitleLen, int Text2Len, int BodyLen,
              int TimeMs);

namespace cv {

using TPopupFormFunc = std::function<int(const char* Title, const char* Text2, const char* Body, int TitleLen,
                                         int Text2Len, int BodyLen, int TimeMs)>;
// Installs the pop-up window; an empty function restores the default, which
// shows nothing. Safe from any thread.
void SetPopupForm(TPopupFormFunc Func);

// This computer's name (host part), empty when it cannot be read.
std::string LocalComputerName();

// SendCommand over Client (nullptr: 0, as without a connection object).
int SendCommandTo(TNBCltNetClient* Client, uint16_t Cmd, const std::string& Text);

}  // namespace cv
