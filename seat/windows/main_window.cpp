/*
 * Builds and runs the seat's main window: a skinned, borderless, fixed-size window whose three
 * buttons switch among a service panel, a goods panel and a song panel that share one rectangle.
 * TSeatWindowContext carries everything the window uses from outside (runtime collections, send
 * and connect calls, URL opener, random source, tray icon). The constructor fills missing
 * callbacks with defaults, builds the panels, loads the skin and welcome text, and only then
 * connects the message sink. Closing hides the window to the tray unless the session is ending,
 * and list-arrival messages come in through event().
 */
#include "seat/windows/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QWindow>

#include <random>

#include "base/open_url.h"
#include "base/program_version.h"
#include "controls/label_button.h"
#include "controls/page_strips.h"
#include "controls/skin_pictures.h"
#include "desktop/error_boundary.h"
#include "desktop/session_end.h"
#include "desktop/text_file.h"
#include "base/window_messages.h"
#include "seat/core/seat_protocol.h"
#include "seat/core/seat_runtime.h"
#include "seat/windows/client_skin.h"
#include "seat/windows/header_bar.h"
#include "seat/windows/picture_button.h"
#include "seat/windows/roll_label.h"
#include "seat/windows/seat_pictures.h"
#include "seat/windows/service_menu.h"
#include "seat/windows/string_grid.h"

namespace cv {

uint32_t Darken(uint32_t Color, int Step) {
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  // The colour is in $00BBGGRR order, red in the low byte, and green loses two less than the
  // others: Step 10 on RGB(230, 230, 230) gives 220, 222, 220, that is 14474972. Each channel is
  // clamped to 0..255, so a negative Step brightens up to 255.
  const int r = clamp(static_cast<int>(Color & 0xFF) - Step);
  const int g = clamp(static_cast<int>((Color >> 8) & 0xFF) - (Step - 2));
  const int b = clamp(static_cast<int>((Color >> 16) & 0xFF) - Step);
  return static_cast<uint32_t>(r | (g << 8) | (b << 16));
}

std::string MoneyText(TCurrency Value) {
  // Ten-thousandths to hundredths, half away from zero.
  const int64_t raw = Value.Raw;
  const int64_t mag = raw < 0 ? -raw : raw;
  // Adding 50 before dividing rounds the halfway case away from zero: Raw 123456 gives 1235
  // hundredths, "12.35"; Raw -12345 gives "-1.23".
  const int64_t cents = (mag + 50) / 100;
  std::string s = std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
  // No minus when the value rounds to zero: Raw -49 gives "0.00".
  return raw < 0 && cents != 0 ? "-" + s : s;
}

std::string SafeFileName(const std::string& Name) {
  // An empty result means refused: names that are empty, dot or dot-dot, or that hold either slash
  // or a NUL, do not name a plain file within one folder.
  if (Name.empty() || Name == "." || Name == ".." || Name.find_first_of("/\\") != std::string::npos ||
      Name.find('\0') != std::string::npos)
    return "";
  return Name;
}

}  // namespace cv

namespace {

constexpr const char* kDefaultWelcome = "CorvaneVessamo---欢迎您！祝您上网愉快！";
// The window's caption; the application's title (its boxes, its pop-ups) stays CltAppTitle.
constexpr const char* kCaption = "CorvaneVessamo";
// All three panels take this same rectangle; only one is shown at a time.
constexpr int kPanelLeft = 8, kPanelTop = 84, kPanelWidth = 684, kPanelHeight = 328;
const QColor kPanelColor(230, 230, 230);

QFont SeatFont(int Pixels, bool Bold = false) {
  QFont f(QStringLiteral("WenQuanYi Micro Hei"));
  // Pixel size, not point size, so the text matches the fixed pixel layout.
  f.setPixelSize(Pixels);
  f.setBold(Bold);
  return f;
}

QLabel* PlainLabel(QWidget* Parent, const QString& Text = QString()) {
  auto* l = new QLabel(Text, Parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QFrame* Panel(QWidget* Parent) {
  auto* p = new QFrame(Parent);
  p->setGeometry(kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, kPanelColor);
  p->setPalette(pal);
  return p;
}

QToolButton* SpeedButton(QWidget* Parent, const QString& Text, const QRect& R) {
  auto* b = new QToolButton(Parent);
  b->setText(Text);
  b->setAutoRaise(true);
  b->setGeometry(R);
  // No focus, so clicking a panel switch leaves the keyboard focus where it was.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral(
      "QToolButton { color: white; border: 1px solid rgba(255,255,255,90); border-radius: 3px; }"
      "QToolButton:hover { background: rgba(255,255,255,50); }"
      "QToolButton:pressed { background: rgba(0,0,0,40); }"));
  return b;
}

}  // namespace

TSeatWindowContext TSeatWindowContext::FromRuntime(TSeatRuntime& Runtime, const std::string& ProgramDir) {
  TSeatWindowContext c;
  c.ProgramDir = ProgramDir;
  c.ComputerName = Runtime.ComputerName();
  c.Notices = &Runtime.Notices();
  c.Musics = &Runtime.Musics();
  c.Goods = &Runtime.Goods();
  c.Services = &Runtime.Services();
  c.Options = &Runtime.Options();
  c.AdUrls = &Runtime.AdUrls();
  c.Songs = &Runtime.Songs();
  // Both calls capture Runtime by reference, and the collection pointers point into it, so the
  // runtime must outlive the context and any window holding it.
  c.Send = [&Runtime](uint16_t Cmd, const std::string& Text) { return Runtime.SendCommand(Cmd, Text); };
  c.Connect = [&Runtime](cv::IMessageSink& Sink) { Runtime.Connect(Sink); };
  return c;
}

TfrmMainClient::TfrmMainClient(TSeatWindowContext Context) : QWidget(nullptr), Ctx_(std::move(Context)), Sink_(this) {
  // A trailing '/' lets ProgramFile and the file names appended below join ProgramDir directly.
  if (!Ctx_.ProgramDir.empty() && Ctx_.ProgramDir.back() != '/') Ctx_.ProgramDir += '/';
  // Missing callbacks get defaults so the rest of the window calls them without checks; the
  // default Send does nothing and returns 0.
  if (!Ctx_.Send) Ctx_.Send = [](uint16_t, const std::string&) { return 0; };
  if (!Ctx_.OpenUrl) Ctx_.OpenUrl = [](const std::string& Url) { OpenURL(Url); };
  if (!Ctx_.Random) {
    // The generator sits in a shared_ptr so every copy of the std::function draws from one
    // sequence; N of 0 or 1 always gives 0, and N of 5 gives 0 to 4.
    auto gen = std::make_shared<std::mt19937>(std::random_device{}());
    Ctx_.Random = [gen](int N) { return N <= 1 ? 0 : std::uniform_int_distribution<int>(0, N - 1)(*gen); };
  }
  if (!Ctx_.Tray) Ctx_.Tray = cv::CreateSystemTrayIcon();

  setWindowTitle(QString::fromUtf8(kCaption));
  setFont(SeatFont(12));
  setFixedSize(699, 440);
  XWCltSkinForm1 = new TXWCltSkinForm(this);
  Image4 = cv::SeatPicture(QStringLiteral("gridhead.bmp"));
  Image7 = cv::SeatPicture(QStringLiteral("playing.bmp"));

  // The order matters: BuildSongPanel writes the headers of GrdSale, which BuildGoodsPanel
  // creates, and pmService must exist before its MenuBitmap is set below.
  BuildTop();
  BuildServicePanel();
  BuildGoodsPanel();
  BuildSongPanel();
  SetUpGridPainting();

  // Welcome text: the first line of Welcome.txt, when it has one.
  const std::vector<std::string> welcome = cv::ReadTextFileLines(Ctx_.ProgramDir + "Welcome.txt");
  Label1->setText(welcome.empty() ? QString::fromUtf8(kDefaultWelcome) : QString::fromStdString(welcome[0]));
  Label1->adjustSize();
  Ctx_.Tray->SetHint(Label1->text());
  Ctx_.Tray->OnRestore = [this] { cv::Guarded([&] { ShowOrRestore(); }); };
  MenuBitmap = QImage(ProgramFile(QStringLiteral("Sub.bmp")));
  pmService->MenuBitmap = MenuBitmap;
  Label2->setText(QStringLiteral("V") + QString::fromStdString(cv::FormatVersionText(cv::ProgramVersion(), true)));
  // Without a readable CltSkin.bmp in the program folder the built-in skin stays. Lowering puts
  // the drag strip beneath the controls built above, so they stay clickable.
  XWCltSkinForm1->SetSkinPath(Ctx_.ProgramDir);
  XWCltSkinForm1->lower();

  for (const char* tab : {"饮料类", "副食类", "香烟类", "其它类", "快餐类", "点卡类"})
    XWSkinTab1->AddTab(QString::fromUtf8(tab));
  XWSkinTab1->SetTabChangeEvent([this](QObject*, int Index) { XWSkinTab1TabChangeEvent(Index); });
  RollLabel1->LineLeft = 20;
  RollLabel1->SetSize(4);
  // Image1 is one pixel larger than the roll label on every side and was created before it, so it
  // shows as a frame around it.
  Image1->setGeometry(RollLabel1->geometry().adjusted(-1, -1, 1, 1));
  // The window starts on the service panel.
  SpeedButton4Click(0);

  // Connected last, so messages reach a window whose widgets all exist.
  if (Ctx_.Connect) Ctx_.Connect(Sink_);
}

TfrmMainClient::~TfrmMainClient() {
  // Detached first, so no message reaches the window while it is torn down; the tray callback
  // captured this, so it is cleared too.
  Sink_.Detach();
  RequestHistory_.clear();
  Ctx_.Tray->SetVisible(false);
  Ctx_.Tray->OnRestore = nullptr;
}

QString TfrmMainClient::ProgramFile(const QString& Name) const {
  return QString::fromStdString(Ctx_.ProgramDir) + Name;
}

void TfrmMainClient::BuildTop() {
  PNGClose = new TPictureButton(cv::SeatPicture("close.bmp"), cv::SeatPicture("close_hot.bmp"), this);
  PNGClose->setGeometry(671, 10, 18, 16);
  PNGClose->setToolTip(QStringLiteral("关闭"));
  cv::GuardedConnect(PNGClose, &QAbstractButton::clicked, this, &TfrmMainClient::PNGCloseClick);
  PNGMin = new TPictureButton(cv::SeatPicture("min.bmp"), cv::SeatPicture("min_hot.bmp"), this);
  PNGMin->setGeometry(645, 10, 18, 16);
  PNGMin->setToolTip(QStringLiteral("最小化"));
  cv::GuardedConnect(PNGMin, &QAbstractButton::clicked, this, &TfrmMainClient::PNGMinClick);

  Label1 = PlainLabel(this);
  Label1->setFont(SeatFont(21, true));
  Label1->setStyleSheet(QStringLiteral("color: white;"));
  Label1->move(16, 13);
  // Presses on the welcome text fall through to the skin's drag strip beneath it.
  Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
  Label2 = PlainLabel(this);
  Label2->setStyleSheet(QStringLiteral("color: white;"));
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label2->setGeometry(500, 418, 188, 16);

  SpeedButton2 = SpeedButton(this, QStringLiteral("呼叫服务"), QRect(8, 53, 80, 26));
  SpeedButton3 = SpeedButton(this, QStringLiteral("购买商品"), QRect(104, 53, 80, 26));
  SpeedButton4 = SpeedButton(this, QStringLiteral("点播歌曲"), QRect(200, 53, 80, 26));
  cv::GuardedConnect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton4Click(0); });
  cv::GuardedConnect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton4Click(1); });
  cv::GuardedConnect(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(2); });
}

void TfrmMainClient::BuildServicePanel() {
  pnlAskService = Panel(this);
  auto* notices =
      new THeaderBar(pnlAskService, QStringLiteral(" 网吧公告"), QStringLiteral("各种优惠信息，尽在网吧公告"), Image4);
  notices->setGeometry(0, 0, kPanelWidth, 24);
  Image1 = new QLabel(pnlAskService);
  RollLabel1 = new TRollLabel(pnlAskService);
  RollLabel1->setFont(SeatFont(12));
  RollLabel1->setGeometry(1, 26, 680, 40);
  auto* bar = new THeaderBar(pnlAskService, QStringLiteral(" 呼叫服务"), QStringLiteral("任何问题，请您直接呼叫服务"),
                             Image4);
  bar->setGeometry(0, 146, kPanelWidth, 24);
  SpeedButton1 = new QToolButton(pnlAskService);
  SpeedButton1->setText(QStringLiteral("呼叫服务"));
  SpeedButton1->setIcon(QIcon(QPixmap::fromImage(cv::SeatPicture("callbell.png"))));
  SpeedButton1->setIconSize(QSize(72, 72));
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  SpeedButton1->setFont(SeatFont(16, true));
  SpeedButton1->setGeometry(24, 178, 142, 141);
  SpeedButton1->setCursor(Qt::PointingHandCursor);
  SpeedButton1->setStyleSheet(QStringLiteral(
      "QToolButton { color: #204080; background: #f4f4f4; border: 1px solid #b0b8c8; border-radius: 6px; }"
      "QToolButton:hover { background: #ffffff; border-color: #4a7ec0; }"));
  cv::GuardedConnect(SpeedButton1, &QToolButton::clicked, this, &TfrmMainClient::SpeedButton1Click);
  pmService = new TServiceMenu(this);
  pmService->setFont(SeatFont(12));
  cv::GuardedConnect(pmService, &QMenu::triggered, this, [this](QAction* A) { AskServiceClick(A->data().toInt()); });
}

void TfrmMainClient::BuildGoodsPanel() {
  pnlBuyGoods = Panel(this);
  XWSkinTab1 = new TXWSkinTab(pnlBuyGoods);
  XWSkinTab1->setGeometry(4, 4, 676, 25);
  GrdGood = new TStringGrid(pnlBuyGoods);
  GrdGood->FixedRows = 0;
  GrdGood->SetColCount(2);
  GrdGood->ColWidths = {133, 133};
  GrdGood->SetRowCount(1);
  GrdGood->setGeometry(4, 34, 272, 290);
  cv::GuardedConnect(GrdGood, &TStringGrid::Clicked, this, &TfrmMainClient::GrdGoodClick);
  cv::GuardedConnect(GrdGood, &TStringGrid::DblClicked, this, &TfrmMainClient::GrdGoodDblClick);

  Image2 = new QLabel(pnlBuyGoods);
  Image2->setGeometry(286, 36, 110, 110);
  Image2->setScaledContents(true);
  Image2->setPixmap(QPixmap::fromImage(cv::SeatPicture("nopic.jpg")));
  Image3 = new QLabel(pnlBuyGoods);
  Image3->setGeometry(286, 152, 72, 22);
  Image3->hide();
  Label3 = PlainLabel(pnlBuyGoods);
  Label3->setFont(SeatFont(13, true));
  Label3->setGeometry(286, 180, 146, 18);
  Label4 = PlainLabel(pnlBuyGoods);
  Label4->setGeometry(286, 202, 146, 16);
  Label5 = PlainLabel(pnlBuyGoods);
  Label5->setStyleSheet(QStringLiteral("color: red;"));
  Label5->setGeometry(286, 222, 146, 16);
  LabelButton1 = new TLabelButton(pnlBuyGoods);
  LabelButton1->SetCaption(QStringLiteral("加入购物车"));
  LabelButton1->setGeometry(286, 250, 110, 26);
  cv::GuardedConnect(LabelButton1, &TLabelButton::OnClick, this, &TfrmMainClient::LabelButton1Click);

  GrdSale = new TStringGrid(pnlBuyGoods);
  GrdSale->SetColCount(9);
  GrdSale->ColWidths = {134, 46, 50};
  GrdSale->SetRowCount(2);
  GrdSale->setGeometry(442, 34, 236, 196);
  cv::GuardedConnect(GrdSale, &TStringGrid::MouseUp, this, &TfrmMainClient::GrdSaleMouseUp);

  auto* due = PlainLabel(pnlBuyGoods, QStringLiteral("应付金额："));
  due->move(442, 240);
  Label15 = PlainLabel(pnlBuyGoods, QStringLiteral("0.00"));
  Label15->setFont(SeatFont(13, true));
  Label15->setStyleSheet(QStringLiteral("color: red;"));
  Label15->setGeometry(506, 238, 80, 18);
  auto* paid = PlainLabel(pnlBuyGoods, QStringLiteral("实付金额："));
  paid->move(442, 266);
  Edit1 = new QLineEdit(pnlBuyGoods);
  Edit1->setGeometry(506, 263, 70, 21);
  Edit1->installEventFilter(this);
  // Pasted text too: digits and the decimal point only, cut at five.
  Edit1->setMaxLength(5);  // ASCII only: five characters are five bytes
  Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), Edit1));
  cv::GuardedConnect(Edit1, &QLineEdit::textChanged, this, &TfrmMainClient::Edit1Change);
  auto* change = PlainLabel(pnlBuyGoods, QStringLiteral("找零金额："));
  change->move(442, 293);
  Label16 = PlainLabel(pnlBuyGoods);
  Label16->setFont(SeatFont(13, true));
  Label16->setStyleSheet(QStringLiteral("color: blue;"));
  Label16->setGeometry(506, 291, 80, 18);
  LabelButton2 = new TLabelButton(pnlBuyGoods);
  LabelButton2->SetCaption(QStringLiteral("请送货过来"));
  LabelButton2->setGeometry(590, 262, 88, 48);
  cv::GuardedConnect(LabelButton2, &TLabelButton::OnClick, this, &TfrmMainClient::LabelButton2Click);
}

void TfrmMainClient::BuildSongPanel() {
  pnlSong = Panel(this);
  GrdSongList = new TStringGrid(pnlSong);
  GrdSongList->SetColCount(4);
  GrdSongList->ColWidths = {220, 106, 74};
  GrdSongList->SetRowCount(2);
  GrdSongList->setGeometry(4, 4, 418, 320);
  cv::GuardedConnect(GrdSongList, &TStringGrid::MouseUp, this, &TfrmMainClient::GrdSongListMouseUp);
  cv::GuardedConnect(GrdSongList, &TStringGrid::DblClicked, this, &TfrmMainClient::GrdSongListDblClick);
  GrdSongPlay = new TStringGrid(pnlSong);
  GrdSongPlay->SetColCount(3);
  GrdSongPlay->ColWidths = {160, 92};
  GrdSongPlay->SetRowCount(2);
  GrdSongPlay->setGeometry(428, 4, 252, 320);
  GrdSongPlay->setEnabled(false);

  // Captions go into row 0 of each grid, one per column from column 0.
  const std::pair<TStringGrid*, std::vector<const char*>> headers[] = {
      {GrdSale, {"品名", "数量", "删除"}},
      {GrdSongList, {"待点歌曲", "类别", "点播"}},
      {GrdSongPlay, {"点播歌曲", "点歌人"}},
  };
  for (const auto& [grid, captions] : headers)
    for (size_t c = 0; c < captions.size(); ++c) grid->SetCell(static_cast<int>(c), 0, QString::fromUtf8(captions[c]));
}

void TfrmMainClient::SpeedButton4Click(int Tag) {
  // Tag 0, 1 and 2 pick the service, goods and song panels; any other Tag leaves the screen as it
  // is.
  QFrame* shown = Tag == 0 ? pnlAskService : Tag == 1 ? pnlBuyGoods : Tag == 2 ? pnlSong : nullptr;
  if (shown == nullptr) return;
  for (QFrame* p : {pnlAskService, pnlBuyGoods, pnlSong}) {
    if (p == shown) continue;
    p->hide();
  }
  shown->move(kPanelLeft, kPanelTop);
  shown->show();
  // Opening the goods panel puts the focus in the paid-amount box.
  if (Tag == 1) FocusPaidBox();
}

void TfrmMainClient::PNGMinClick() { showMinimized(); }

void TfrmMainClient::PNGCloseClick() {
  HideToTray();
  std::string url;
  {
    // The lock is held only while picking, so the URL opener runs outside it.
    std::lock_guard lk(*Ctx_.AdUrls);
    const int n = Ctx_.AdUrls->Count();
    // One URL is used as is; with several, one is picked at random; with none, url stays empty and
    // nothing opens.
    if (n == 1)
      url = Ctx_.AdUrls->Get(0);
    else if (n > 1)
      url = Ctx_.AdUrls->Get(Ctx_.Random(n));
  }
  // With a uniform Random, Random(5) is 0 one time in five, so about a fifth of closes with a URL
  // open it; Random is not called when url is empty.
  if (!url.empty() && Ctx_.Random(5) == 0) Ctx_.OpenUrl(url);
}

void TfrmMainClient::HideToTray() {
  // Without a tray host a hidden window could never come back.
  if (Ctx_.Tray->IsAvailable())
    hide();
  else
    showMinimized();
}

void TfrmMainClient::ShowOrRestore() {
  if (isVisible()) {
    // A visible window may be minimised, so its state is cleared and it is shown normally; a
    // hidden one is shown first, then cleared.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
  } else {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
  }
  raise();
  activateWindow();
}

void TfrmMainClient::ActivateRequested() {
  // Requests that come before ListsArrived_ is set are dropped.
  if (ListsArrived_) ShowOrRestore();
}

void TfrmMainClient::closeEvent(QCloseEvent* E) {
  if (cv::SessionEnding()) {
    E->accept();
    return;
  }
  // Outside session end the close box never closes the window: the close is ignored and the window
  // goes to the tray, or is minimised without one.
  E->ignore();
  cv::Guarded([&] { HideToTray(); });
}

bool TfrmMainClient::event(QEvent* E) {
  if (E->type() == static_cast<QEvent::Type>(WM_LISTARRIVED)) {
    // WParam carries which list arrived; the event is consumed so QWidget never handles this
    // custom type.
    const int kind = static_cast<int>(static_cast<cv::TWindowMessageEvent*>(E)->WParam);
    cv::Guarded([&] { ListArrived(kind); });
    return true;
  }
  if (E->type() == static_cast<QEvent::Type>(WM_STATIONLOST)) return true;  // nothing changes on screen
  return QWidget::event(E);
}
