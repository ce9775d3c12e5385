#pragma once
// TfrmMainClient: the only window of the seat. It lives hidden behind the
// tray icon, connects to the station when it is made and shows itself when
// the station's lists have arrived for the first time. Three panels: notices
// and service calls, goods with the cart, songs. The station's lists reach it
// as WM_LISTARRIVED events (desktop/window_message_sink.h); the customer's
// requests leave through SendCommand. Closing only hides it (to the tray, or
// minimised where there is no tray host); the program ends with the session.
//
// User-interface thread only. The window works on the seat's objects handed
// to it in its context (the program's runtime, or a test's); it reads no
// global. It reads each of the seat's lists under the list's own lock and
// never holds two at once. The connection it starts (Context.Connect) posts
// to the window's sink, so its owner stops that connection before the window
// goes.

#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/window_message_sink.h"
#include "protocol/currency.h"
#include "protocol/records.h"
#include "seat/core/seat_state.h"
#include "seat/windows/tray_icon.h"

class QLabel;
class QLineEdit;
class QFrame;
class QToolButton;
class TLabelButton;
class TRollLabel;
class TServiceMenu;
class TStringGrid;
class TXWCltSkinForm;
class TXWSkinTab;
class TPictureButton;
class TSeatRuntime;
struct TGridDrawState;

// What the main window works with: the seat runtime's objects in the
// program, a test's own in tests. The lists must outlive the window.
struct TSeatWindowContext {
  // Program folder (Welcome.txt, Sub.bmp, the skin, Pic/, the badges).
  std::string ProgramDir;
  // This seat's name (sCom of its requests, the requesting seat of its songs).
  std::string ComputerName;
  // The lists the station sends, as the connection keeps them.
  TSyncStringList* Notices = nullptr;
  TMusicList* Musics = nullptr;
  TGoodList* Goods = nullptr;
  TServiceList* Services = nullptr;
  TCltOptList* Options = nullptr;
  TSyncStringList* AdUrls = nullptr;
  TMusicList* Songs = nullptr;
  // Sends a request to the station: > 0 queued, <= 0 the station is unreachable.
  std::function<int(uint16_t Cmd, const std::string& Text)> Send;
  // Starts the connection, posting to the window's sink; empty: none is started.
  std::function<void(cv::IMessageSink& Sink)> Connect;
  // The tray icon; nullptr: the desktop's.
  std::unique_ptr<ITrayIcon> Tray;
  // Opens an advertisement address; empty: OpenURL (http and https only, no shell).
  std::function<void(const std::string& Url)> OpenUrl;
  // A random number from 0 to N - 1; empty: a random generator of its own.
  std::function<int(int N)> Random;

  // The runtime's lists, name, sends and connection (the station as its one
  // target, reconnect after 5 s, heartbeat every 25 s), the desktop's tray.
  static TSeatWindowContext FromRuntime(TSeatRuntime& Runtime, const std::string& ProgramDir);
};

class TfrmMainClient : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmMainClient(TSeatWindowContext Context);
  ~TfrmMainClient() override;

  // The window's sink for the connection thread's posts.
  cv::IMessageSink& Sink() { return Sink_; }

  // Panels by tag: 0 notices and calls, 1 goods, 2 songs.
  void SpeedButton4Click(int Tag);
  void PNGMinClick();
  void PNGCloseClick();
  // Tray: shows the window, restored and in front.
  void ShowOrRestore();
  // A second start of the program asks for the window: shown as ShowOrRestore
  // once the station's lists have arrived; before that the window stays
  // hidden, so that nobody sees it empty.
  void ActivateRequested();
  // Hides to the tray, or minimises when there is no tray host now.
  void HideToTray();
  void XWSkinTab1TabChangeEvent(int Index);
  void ListArrived(int Kind);

  // Goods and cart.
  void GrdGoodClick();
  void GrdGoodDblClick();
  void LabelButton1Click();
  void GrdSaleMouseUp(Qt::MouseButton Button, QPoint Pos);
  void Edit1Change();
  void LabelButton2Click();

  // Calls and songs.
  void SpeedButton1Click();
  void AskServiceClick(int Position);
  void GrdSongListMouseUp(Qt::MouseButton Button, QPoint Pos);
  void GrdSongListDblClick();

  ITrayIcon& TrayIcon() { return *Ctx_.Tray; }
  const std::vector<std::unique_ptr<TMusic>>& RequestHistory() const { return RequestHistory_; }

  TXWCltSkinForm* XWCltSkinForm1;
  TPictureButton* PNGClose;
  TPictureButton* PNGMin;
  QLabel* Label1;
  QLabel* Label2;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton3;
  QToolButton* SpeedButton4;
  QFrame* pnlAskService;
  QFrame* pnlBuyGoods;
  QFrame* pnlSong;
  TRollLabel* RollLabel1;
  QLabel* Image1;
  QToolButton* SpeedButton1;
  TServiceMenu* pmService;
  TXWSkinTab* XWSkinTab1;
  TStringGrid* GrdGood;
  TStringGrid* GrdSale;
  TStringGrid* GrdSongList;
  TStringGrid* GrdSongPlay;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Image2;
  QLabel* Image3;
  QLabel* Label15;
  QLabel* Label16;
  QLineEdit* Edit1;
  TLabelButton* LabelButton1;
  TLabelButton* LabelButton2;

 protected:
  bool event(QEvent* E) override;
  void closeEvent(QCloseEvent* E) override;
  bool eventFilter(QObject* Watched, QEvent* E) override;

 private:
  void BuildTop();
  void BuildServicePanel();
  void BuildGoodsPanel();
  void BuildSongPanel();
  void SetUpGridPainting();
  QString ProgramFile(const QString& Name) const;

  void FillNotices();
  // The song library goes into its grid a slice at a time, each slice a turn
  // of the event loop, so that a library of 100,000 songs never holds the
  // window up; a new library starts the fill over.
  void FillSongLibrary();
  void FillSongLibrarySlice(int Fill, int First);
  void FillServiceMenu();
  void FillSongQueue();
  void PaintNoticeFrame();

  // Goods.
  // A copy of the good of that name (the last one in the list); false when none.
  bool FindGood(const QString& Name, TGood& Good) const;
  bool AddToCart(const QString& Name);
  void Totals();
  void ShowGoodPicture(const QString& Name, const QString& Promotion);
  void FocusPaidBox();
  void ClearCart();
  int CartLines() const;

  // Requests.
  void RequestSong(int Row);
  std::string OptionSlot(int Slot) const;
  int OptionInt(int Slot, int Default) const;

  void DrawGoodCell(QPainter& P, int Col, int Row, const QRect& R, const TGridDrawState& S);
  void DrawListCell(TStringGrid* Grid, QPainter& P, int Col, int Row, const QRect& R, const TGridDrawState& S);
  void UpdateCursor(TStringGrid* Grid, QPoint Pos);
  bool OverCentredText(TStringGrid* Grid, int Col, int Row, QPoint Pos) const;

  // One action per grid per 800 ms, whatever mix of presses, releases and
  // double clicks brings it: a double click is also two releases, and a
  // triple click one more.
  struct TGestureGuard {
    std::optional<uint32_t> Last;
    // False within 800 ms of the last accepted action; else takes this one.
    bool Accept();
  };

  TSeatWindowContext Ctx_;
  cv::TWindowMessageSink Sink_;
  QImage MenuBitmap;
  QImage Image4;  // header background of the grids
  QImage Image7;  // mark of the song now playing
  // Tick of the last accepted call of each menu position; none at start, so
  // the first call is never refused.
  std::array<std::optional<uint32_t>, 100> LastCallTick{};
  std::vector<std::unique_ptr<TMusic>> RequestHistory_;
  TGestureGuard SaleGuard_;      // "删除" of GrdSale
  TGestureGuard SongListGuard_;  // "点播" and the double click of GrdSongList
  // The first complete set of lists has arrived (and the window was shown).
  bool ListsArrived_ = false;
  int LibraryFill_ = 0;  // number of the song library fill under way
};

namespace cv {

// Darker by Step in red and blue and Step - 2 in green, each kept in 0..255.
uint32_t Darken(uint32_t Color, int Step);
// An amount as "0.00" (rounded half away from zero).
std::string MoneyText(TCurrency Value);
// The file name a station text may give a picture: the text itself when it is
// one plain name (no separator, not "." or ".."), else empty.
std::string SafeFileName(const std::string& Name);

}  // namespace cv
