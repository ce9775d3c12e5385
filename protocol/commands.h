#pragma once
// The application protocol between the station and its seats: command codes,
// payload sections and keys, goods lines and list payloads, used by both
// programs. Texts here are UTF-8; they are converted to the wire code page as
// a whole when sent. The station's answer texts are in answers.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint16_t cmdHeartbeat = 10100;
inline constexpr uint16_t cmdDisconnected = 10101;  // queued inside one program only
inline constexpr uint16_t cmdConnected = 10102;     // queued inside one program only
inline constexpr uint16_t cmdLogin = 10201;
inline constexpr uint16_t cmdBuyGoods = 10202;
inline constexpr uint16_t cmdRequestSong = 10203;
inline constexpr uint16_t cmdCallService = 10204;
inline constexpr uint16_t cmdSongs = 10301;
inline constexpr uint16_t cmdNotices = 10302;
inline constexpr uint16_t cmdMusics = 10303;
inline constexpr uint16_t cmdGoods = 10304;
inline constexpr uint16_t cmdServices = 10305;
inline constexpr uint16_t cmdCltOpts = 10306;

namespace cv {

// Whether a code is one the receivers handle (others are ignored).
bool IsKnownCommand(uint16_t Command);

// Sections. The information section is passed with its brackets, so its
// header line on the wire reads "[[Inf]]"; list sections are passed bare.
inline constexpr const char* secInf = "[Inf]";
inline constexpr const char* secGoods = "Goods";
inline constexpr const char* secSongs = "Songs";
inline constexpr const char* secNotices = "Notices";
inline constexpr const char* secMusics = "Musics";
inline constexpr const char* secServices = "Services";
inline constexpr const char* secCltOpts = "CltOpts";

// Keys of the information section (compared without letter case).
inline constexpr const char* keyCom = "sCom";
inline constexpr const char* keyNum = "iNum";
inline constexpr const char* keyIP = "sIP";
inline constexpr const char* keyAdUrl = "AdUrl";  // the seat reads it as "AdURL": same key
inline constexpr const char* keyCheckMny = "cCheckMny";
inline constexpr const char* keyCheckMnyReal = "cCheckMnyReal";
inline constexpr const char* keySongName = "sName";
inline constexpr const char* keySongFile = "sFile";
inline constexpr const char* keySongType = "sType";
inline constexpr const char* keyCallType = "iType";
inline constexpr const char* keyMemo = "sMemo";

// Call types of cmdCallService.
inline constexpr int ctAdministrator = 0;
inline constexpr int ctWaiter = 1;
inline constexpr int ctTechnician = 2;

// One goods line of a purchase: a comma text of 8 fields.
struct TGoodsLine {
  std::string Barcode, Name, Unit, Price, Quantity, Amount, Category, Promotion;

  std::string ToCommaText() const;
  // Missing fields read as empty; extra fields are ignored.
  static TGoodsLine FromCommaText(std::string_view Text);
};

// An INI payload of a list: iNum in the information section, then the rows
// as keys "0".."n-1" of Section (no Section at all when Rows is empty).
std::string BuildListText(const std::string& Section, const std::vector<std::string>& Rows);
// Rows "0".."iNum-1" of a list payload, a missing row read as "". iNum is
// capped at MaxRows so a hostile count cannot make a huge vector.
std::vector<std::string> ReadListRows(const std::string& Text, const std::string& Section, int MaxRows = 100000);

}  // namespace cv
