#pragma once
// The seat's process-wide state: the station's address, this computer's
// name, the lists received from the station and the connection object;
// SendCommand for the windows' requests; and the pop-up notice the windows
// provide, installed as a replaceable function. The address file is in
// seat_config.h. The list and connection names only point at their objects:
// the seat runtime (seat_runtime.h) owns them.
//
// Thread contract: the globals are made and freed on the UI thread while the
// connection thread is not running (InitClientGlobals before its start,
// FreeClientGlobals stops it first). Each list is read and written only
// under its own lock. SendCommand is for the UI thread (safe from any).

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
extern TSyncList* CltMusics;         // TMusic*: song library (Name, Category, FileName)
extern TSyncList* CltGoods;          // TGood*
extern TSyncList* CltServices;       // TService*
extern TCltOptList* CltOptions;      // CltOptionSlots slots
extern TSyncStringList* CltAdUrls;   // advertisement addresses of the login answer
extern TSyncList* CltSongs;          // TMusic*: the station's song queue (Name, Computer, Category)
extern TNBCltNetClient* CltNetClient;

// Fills CltComputerName with this computer's name, makes the lists and
// CltNetClient (not started). The caller adds the station as target and
// starts the thread.
void InitClientGlobals();
// Frees CltNetClient first (stopping its thread and connection), then the
// lists and their records.
void FreeClientGlobals();

// Sends one request to the station. > 0: queued; 0: the station is not
// connected (or no connection object); -1: the text could not be compressed.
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

}  // namespace cv
