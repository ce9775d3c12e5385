#pragma once
// The application protocol between the station and its seats: command codes,
// payload sections and keys, goods lines and list payloads, used by both
// programs. Texts here are UTF-8; they are converted to the wire code page as
// a whole when sent. The station's answer texts are in answers.h.

#include <cstddef>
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
// Whether a code is one a program queues for itself only (the notices of a
// connection set up or ended): one that arrives on the wire is refused.
bool IsInProcessCommand(uint16_t Command);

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
// Added by the station to a purchase's request text for its main window: why the order was not
// stored (the database's message). Absent or empty: it was stored.
inline constexpr const char* keyStoreError = "sErr";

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

// Most songs of the library a seat keeps; the station sends no more.
inline constexpr int MaxLibrarySongs = 100000;

// An INI payload of a list: iNum in the information section, then the rows
// as keys "0".."n-1" of Section (no Section at all when Rows is empty). The
// bytes are those of writing iNum and then each row with TIniFile32, built in
// one pass (TListTextBuilder). Section is a list section, never the
// information section.
std::string BuildListText(const std::string& Section, const std::vector<std::string>& Rows);

// A list payload built row by row in one pass, as BuildListText builds it,
// and cut, when asked, to what a receiver with bounds on rows and bytes
// accepts whole. The rows are written as they are added (no copy of them is
// kept), each line's end noted, so that a cut costs no second pass.
// Thread contract: one thread at a time.
class TListTextBuilder {
 public:
  explicit TListTextBuilder(std::string Section);
  // Room for Rows rows whose values take about Bytes in all.
  void Reserve(size_t Rows, size_t Bytes);
  void Add(std::string_view Row);
  size_t Count() const { return Ends_.size(); }
  // Text := the payload of the first rows that make a text of at most
  // MaxRows rows taking at most MaxWireBytes bytes in the wire code page (all
  // rows by default). Returns how many rows it holds; the builder is empty after.
  size_t Take(std::string& Text, size_t MaxRows = SIZE_MAX, size_t MaxWireBytes = SIZE_MAX);

 private:
  // The text before the rows: the information section with iNum = Rows,
  // and the list section's header when there are rows.
  std::string Head(size_t Rows) const;

  std::string Section_;
  size_t Gap_;  // room left at the front of Text_ for the longest head
  std::string Text_;
  std::vector<size_t> Ends_;  // where each row's line ends in Text_
};

// Rows "0".."iNum-1" of a list payload, a missing row read as "". iNum is
// capped at MaxRows so a hostile count cannot make a huge vector.
std::vector<std::string> ReadListRows(const std::string& Text, const std::string& Section, int MaxRows = 100000);

}  // namespace cv
