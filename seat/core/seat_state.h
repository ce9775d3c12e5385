#pragma once
// The seat's process-wide state: the station's address, this computer's
// name, the lists received from the station and the connection object; the
// address file CltCfg.dat; SendCommand for the windows' requests; and the two
// outside pieces the windows provide (the pop-up notice and the address
// dialog), installed as replaceable functions.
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
#include "base/sync.h"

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

// Reads CltCfg.dat of ProgramDir into CltStationIP and CltStationPort. A
// missing, empty or damaged file, or one without an address, counts as no
// address: then the address dialog asks and the file is written anew.
// False only when the dialog was cancelled (or none is installed).
bool LoadClientConfig(const std::string& ProgramDir);
// The same for the program folder (cv::ClientProgramDir()).
bool LoadClientConfig();

// Fills CltComputerName, makes the lists and CltNetClient (not started). The
// caller adds the station as target and starts the thread.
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

// The station address dialog: shown modally with the current values; false
// when cancelled. IP and Port hold what was typed on return.
using TAddressDialogFunc = std::function<bool(std::string& IP, std::string& Port)>;
void SetAddressDialog(TAddressDialogFunc Func);

// The program folder of the seat, with a trailing separator: the environment
// variable CV_HOME when set, else the executable's folder.
std::string ClientProgramDir();

// This computer's name (host part), empty when it cannot be read.
std::string LocalComputerName();

// Text of CltCfg.dat: the zlib stream of IP CR LF port CR LF.
std::string BuildClientConfig(const std::string& IP, uint16_t Port);
// Reads the first 100 bytes of a CltCfg.dat image. False (IP empty, Port
// 7788) when they do not hold a complete zlib stream.
bool ParseClientConfig(const std::string& Bytes, std::string& IP, uint16_t& Port);

}  // namespace cv
