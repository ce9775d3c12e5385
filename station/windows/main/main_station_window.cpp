/*
 * Builds the main window by hand: a white content panel with the three request lists stacked in
 * the left column, one shown per tab, and the broadcast list on the right. BuildLayout creates
 * every widget and the song, staff-call and recording parts; FormCreate then reads the config,
 * starts the server, builds the toolbar and status bar, loads the lists and shows the first tab,
 * in that order and under one error guard. Arrival messages come in through event, closing goes
 * through a question in closeEvent, and the destructor detaches the message sink before releasing
 * the parts.
 */
#include "station/windows/main/main_station_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "base/clock.h"
#include "base/message_box.h"
#include "base/open_url.h"
#include "base/window_messages.h"
#include "controls/main_window_frame.h"
#include "controls/nav_bar.h"
#include "controls/page_strips.h"
#include "controls/status_bar.h"
#include "controls/toolbar_pages.h"
#include "desktop/error_boundary.h"
#include "desktop/session_end.h"
#include "desktop/window_message_sink.h"
#include "station/db/station_settings.h"
#include "station/service/station_globals.h"
#include "station/service/station_service.h"
#include "station/windows/common/file_dialogs.h"
#include "station/windows/common/list_grid.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/common/station_font.h"
#include "station/windows/common/station_pictures.h"
#include "station/windows/main/recordings.h"
#include "station/windows/main/request_rows.h"
#include "station/windows/main/song_playback.h"
#include "station/windows/main/staff_calls.h"

namespace {

constexpr int kFormWidth = 842;
constexpr int kFormHeight = 594;
constexpr int kContentTop = 133;     // below the page strip (25 + 108)
constexpr int kContentBottom = 30;   // the frame's bottom band, which carries the status bar
constexpr int kRightPanelWidth = 268;

// A layout of Owner's children stacked top to bottom, edge to edge.
QVBoxLayout* Stack(QWidget* Owner) {
  auto* l = new QVBoxLayout(Owner);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  return l;
}

// A list column, centred with indent 2 unless told otherwise.
cv::TListColumn Col(const char* Title, int Width, cv::TCellAlign Align = cv::TCellAlign::Center, int Indent = 2) {
  cv::TListColumn c;
  c.Title = QString::fromUtf8(Title);
  c.Width = Width;
  c.Align = Align;
  c.Indent = Indent;
  return c;
}

// Like Col, with Action set: the columns the operator acts on.
cv::TListColumn ActionCol(const char* Title, int Width, cv::TCellAlign Align = cv::TCellAlign::Center, int Indent = 2) {
  cv::TListColumn c = Col(Title, Width, Align, Indent);
  c.Action = true;
  return c;
}

// NotStored: whether the line of a row is an order the database refused.
cv::TListGridStyle PurchaseStyle(std::function<bool(int Row)> NotStored) {
  cv::TListGridStyle s;
  cv::TListColumn quantity = Col("数量", 38);
  quantity.Color = QColor(255, 0, 0);
  s.Columns = {Col("机器", 72),   Col("商品", 113), quantity,
               Col("金额", 40),   Col("时间", 41),  Col("备注", 130, cv::TCellAlign::Left, 2),
               ActionCol("已付款", 57), ActionCol("撤消", 67, cv::TCellAlign::Left, 20)};
  s.ValuesPerRow = cv::PurchaseValues;
  // Such a line cannot be paid: its word is greyed as a control that does nothing.
  s.ActionColor = [NotStored = std::move(NotStored)](int Col, int Row) {
    // Only the paid column of a refused line is greyed; every other cell gets an invalid QColor.
    return Col == cv::pcPaid && NotStored(Row) ? QColor(160, 160, 160) : QColor();
  };
  return s;
}

cv::TListGridStyle ServiceStyle() {
  cv::TListGridStyle s;
  s.Columns = {Col("机器名", 87), Col("时间", 60), Col("呼叫类型", 78), Col("备注", 224, cv::TCellAlign::Left, 2),
               ActionCol("操作", 93)};
  s.ValuesPerRow = cv::ServiceValues;
  return s;
}

// No row selection and no selection bar on the song list.
cv::TListGridStyle SongStyle() {
  cv::TListGridStyle s;
  const QColor black(0, 0, 0);
  s.Columns = {Col("点播歌曲", 177, cv::TCellAlign::Left, 5), Col("类别", 97), Col("点播时间", 75), Col("机器", 100),
               ActionCol("取消", 94)};
  // Indexes 0 to 3 are the four data columns before the cancel column, which keeps the style's own
  // colour.
  for (int c = 0; c < 4; ++c) s.Columns[size_t(c)].Color = black;
  s.ValuesPerRow = cv::SongValues;
  s.RowSelect = false;
  s.SelectionBar = false;
  return s;
}

// No header row; the action column comes first.
cv::TListGridStyle AnnouncementStyle() {
  cv::TListGridStyle s;
  s.Columns = {ActionCol("", 71), Col("", 192, cv::TCellAlign::Left, 2)};
  s.ValuesPerRow = cv::AnnouncementValues;
  s.HeaderRow = false;
  return s;
}

}  // namespace

// The file chooser is held by a shared pointer captured by both lambdas, so it lives as long as
// any copy of those functions.
TMainStationContext TMainStationContext::FromStation(const std::string& ProgramDir) {
  TMainStationContext c;
  c.DataModule = StnDataModule;
  c.RequestTexts = ::RequestTexts;
  c.SongQueue = ::SongQueue;
  c.Server = StnServer;
  c.ProgramDir = ProgramDir;
  c.OpenWebPage = [](const std::string& URL) { OpenURL(URL); };
  c.Audio = StnAudio;
  c.Settings = &StationSettings;
  std::shared_ptr<cv::IFileDialogs> dialogs = cv::DesktopFileDialogs();
  c.ChooseSoundFile = [dialogs](QWidget* Owner, const std::string& Folder) {
    const QStringList files = dialogs->ChooseFiles(Owner, QString::fromStdString(Folder),
                                                   QStringLiteral("wav文件|*.wav|mp3文件|*.mp3|wma文件|*.wma|所有文件|*.*"), false);
    // Multiple selection is off; a cancelled chooser gives an empty list and so "".
    return files.isEmpty() ? std::string() : files.front().toStdString();
  };
  c.OpenFolder = [dialogs](const std::string& Folder) { dialogs->OpenFolder(QString::fromStdString(Folder)); };
  return c;
}

TfrmMainStation::TfrmMainStation(const TMainStationContext& Context, QWidget* Parent)
    : QWidget(Parent), FContext(Context) {
  setObjectName(QStringLiteral("frmMainStation"));
  setFont(cv::StationFont(9));
  resize(kFormWidth, kFormHeight);
  // Centred on the primary screen's available area; without a screen the window keeps its default
  // position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  // Takes the 8 characters from offset 11 of FormatDateTimeMs's text, skipping a 10-character date
  // and a space, which the field's comment expects to be hh:mm:ss.
  FStartTime = [] {
    const cv::TLocalTime t = cv::Now();
    return cv::FormatDate(t) + " " + cv::FormatDateTimeMs(t).substr(11, 8);
  }();
  // BuildLayout must come first: FormCreate uses the tab bar, the grids and SongPlayback it
  // creates.
  BuildLayout();
  FormCreate();
}

// The sink is detached first so nothing posted later reaches the window. The parts go in reverse
// of their creation, while the grids and layouts they use still exist: child widgets are deleted
// only after this body, by QWidget's destructor.
TfrmMainStation::~TfrmMainStation() {
  if (FSink) FSink->Detach();
  Recordings.reset();
  StaffCalls.reset();
  SongPlayback.reset();
  BtnPages.reset();
}

void TfrmMainStation::BuildLayout() {
  XWSkinFormMain1 = new TXWSkinFormMain(this);
  XWSkinPage1 = new TXWSkinPage(this);
  XWSkinPage1->setObjectName(QStringLiteral("XWSkinPage1"));

  // Placed by PlaceContent rather than a layout, so it follows the window's size.
  pnlBk = new QWidget(this);
  pnlBk->setObjectName(QStringLiteral("pnlBk"));
  pnlBk->setAutoFillBackground(true);
  QPalette white = pnlBk->palette();
  white.setColor(QPalette::Window, Qt::white);
  pnlBk->setPalette(white);
  auto* columns = new QHBoxLayout(pnlBk);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);

  Panel11 = new QWidget(pnlBk);
  Panel11->setObjectName(QStringLiteral("Panel11"));
  QVBoxLayout* left = Stack(Panel11);
  XWSkinTab1 = new TXWSkinTab(Panel11);
  XWSkinTab1->setObjectName(QStringLiteral("XWSkinTab1"));
  XWSkinTab1->setFixedHeight(28);
  XWSkinTab1->SetColor(0xFFFFFF);
  XWSkinTab1->SetSelColor(0x000000);
  XWSkinTab1->SetOverColor(0xFF0000);
  left->addWidget(XWSkinTab1);
  // The predicate reads GrdAskGood through this at call time, so it works although the pointer is
  // assigned only after the grid is built.
  GrdAskGood = new TListGrid(
      PurchaseStyle([this](int Row) { return !GrdAskGood->Cells(cv::pcStoreError, Row).isEmpty(); }), Panel11);
  GrdAskGood->setObjectName(QStringLiteral("GrdAskGood"));
  left->addWidget(GrdAskGood, 1);
  GrdAskService = new TListGrid(ServiceStyle(), Panel11);
  GrdAskService->setObjectName(QStringLiteral("GrdAskService"));
  GrdAskService->setVisible(false);
  // The three views share the left column's stretch; XWSkinTab1TabChangeEvent keeps exactly one of
  // them visible.
  left->addWidget(GrdAskService, 1);
  pnlSong = new QWidget(Panel11);
  pnlSong->setObjectName(QStringLiteral("pnlSong"));
  pnlSong->setVisible(false);
  SongPanelBar = Stack(pnlSong);
  const QImage playing = cv::LoadStationPicture(QStringLiteral("songplaying"));
  const QImage paused = cv::LoadStationPicture(QStringLiteral("songpaused"));
  cv::TListGridStyle songStyle = SongStyle();
  // Only the name cell gets a picture: state "1" the playing one, "2" the paused one, anything
  // else none.
  songStyle.CellPicture = [this, playing, paused](int Col, int Row) {
    if (Col != cv::sgName) return QImage();
    const QString state = GrdSong->Cells(cv::sgState, Row);
    return state == QLatin1String("1") ? playing : state == QLatin1String("2") ? paused : QImage();
  };
  GrdSong = new TListGrid(std::move(songStyle), pnlSong);
  GrdSong->setObjectName(QStringLiteral("GrdSong"));
  SongPanelBar->addWidget(GrdSong, 1);
  left->addWidget(pnlSong, 1);
  columns->addWidget(Panel11, 1);

  Panel15 = new QWidget(pnlBk);
  Panel15->setObjectName(QStringLiteral("Panel15"));
  Panel15->setFixedWidth(kRightPanelWidth);
  RightPanel = Stack(Panel15);
  XWNavBar1 = new TXWNavBar(Panel15);
  XWNavBar1->setObjectName(QStringLiteral("XWNavBar1"));
  XWNavBar1->SetCaption(QStringLiteral("即时广播"));
  XWNavBar1->SetBorderStyle(bsSingle);
  QVBoxLayout* broadcast = Stack(XWNavBar1);
  broadcast->setContentsMargins(1, 21, 1, 1);  // below the title strip, inside the frame
  GrdBroadcase = new TListGrid(AnnouncementStyle(), XWNavBar1);
  GrdBroadcase->setObjectName(QStringLiteral("GrdBroadcase"));
  broadcast->addWidget(GrdBroadcase);
  RightPanel->addWidget(XWNavBar1, 1);
  columns->addWidget(Panel15);

  XWStatusBar1 = new TXWStatusBar(this);
  XWStatusBar1->setObjectName(QStringLiteral("XWStatusBar1"));

  cv::GuardedConnect(GrdAskGood, &TListGrid::ActionReleased, this, &TfrmMainStation::GrdAskGoodAction);
  cv::GuardedConnect(GrdAskGood, &TListGrid::DoubleClicked, this, &TfrmMainStation::GrdAskGoodDblClick);
  cv::GuardedConnect(GrdAskService, &TListGrid::ActionReleased, this, &TfrmMainStation::GrdAskServiceAction);
  cv::GuardedConnect(GrdAskService, &TListGrid::DoubleClicked, this, &TfrmMainStation::GrdAskServiceDblClick);
  // Made after the panels and grids, since their controls go into SongPanelBar and RightPanel and
  // their actions hang on the grids; destroyed in reverse order.
  SongPlayback = std::make_unique<TSongPlayback>(*this);
  StaffCalls = std::make_unique<TStaffCalls>(*this);
  Recordings = std::make_unique<TRecordings>(*this);
  PlaceContent();
}

void TfrmMainStation::PlaceContent() {
  // At 842 × 594 this gives a panel at (4, 133) of 833 × 431 (594 − 133 − 30) and a status bar at
  // y 569, 842 wide. max keeps the height at 0 below 163 pixels.
  if (pnlBk) pnlBk->setGeometry(4, kContentTop, width() - 9, std::max(0, height() - kContentTop - kContentBottom));
  if (XWStatusBar1) XWStatusBar1->setGeometry(0, height() - 25, width(), 20);
}

void TfrmMainStation::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  PlaceContent();
}

void TfrmMainStation::FormCreate() {
  // An error ends the creation at its step: the window opens as far as it was built.
  cv::Guarded([&] {
    // An empty application title falls back to kStationTitle.
    const std::string title = cv::ApplicationTitle().empty() ? cv::kStationTitle : cv::ApplicationTitle();
    setWindowTitle(QString::fromStdString(title));
    // Read before StartServer, which takes its port from it.
    FConfig = cv::ReadStationConfig(FContext.ProgramDir);
    StartServer();
    BuildToolbar();
    BuildStatusBar();
    // The counts start at 0; UpdateTabCaption rewrites them as rows change.
    for (const char* tab : {"购买请求(0)", "服务请求(0)", "歌曲点播(0)"}) XWSkinTab1->AddTab(QString::fromUtf8(tab));
    // Tab changes come later, outside FormCreate's guard, so each one is guarded on its own.
    XWSkinTab1->SetTabChangeEvent(
        [this](QObject* Sender, int Index) { cv::Guarded([&] { XWSkinTab1TabChangeEvent(Sender, Index); }); });
    LoadServiceCalls();
    LoadPurchases();
    LoadAnnouncements();
    // Called directly so the first tab's view is shown whatever the grids' starting visibility.
    XWSkinTab1TabChangeEvent(XWSkinTab1, 0);
    SongPlayback->LoadVolumes();
  });
}

void TfrmMainStation::StartServer() {
  // The sink exists even without a server; returning here leaves FListening false.
  FSink = std::make_unique<cv::TWindowMessageSink>(this);
  if (FContext.Server == nullptr) return;
  FListening = FContext.Server->Start(FSink.get(), 1, FConfig.Port);
  if (!FListening)
    ShowMessageBox("工作站无法在端口" + std::to_string(FConfig.Port) +
                       "上等待顾客机连接（该端口可能已被其他程序占用），顾客机现在连不上工作站。"
                       "请在安装目录下StnCfg.txt的第一行换一个端口，然后重新启动工作站。",
                   cv::MB_ICONWARNING);
}

// Everything is hidden first, so an index outside 0 to 2 leaves the column empty.
void TfrmMainStation::XWSkinTab1TabChangeEvent(QObject*, int Index) {
  GrdAskGood->setVisible(false);
  GrdAskService->setVisible(false);
  pnlSong->setVisible(false);
  switch (Index) {
    case 0:
      GrdAskGood->setVisible(true);
      break;
    case 1:
      GrdAskService->setVisible(true);
      break;
    case 2:
      pnlSong->setVisible(true);
      break;
    default:
      break;
  }
}

// heads and grids are indexed in step; with 3 data rows in GrdSong, tab 2 reads "歌曲点播(3)". Other
// indexes are ignored.
void TfrmMainStation::UpdateTabCaption(int Tab) {
  static const char* const heads[] = {"购买请求(", "服务请求(", "歌曲点播("};
  const TListGrid* grids[] = {GrdAskGood, GrdAskService, GrdSong};
  if (Tab < 0 || Tab > 2) return;
  XWSkinTab1->SetTabCaption(Tab, QString::fromUtf8(heads[Tab]) + QString::number(grids[Tab]->DataRowCount()) +
                                     QLatin1Char(')'));
}

void TfrmMainStation::BringToFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

bool TfrmMainStation::event(QEvent* Event) {
  // Returning true keeps the message from QWidget::event; an error in the handler is caught here
  // rather than leaving the event loop.
  if (Event->type() == static_cast<QEvent::Type>(WM_REQUESTARRIVED)) {
    cv::Guarded([&] { WMRequestArrived(); });
    return true;
  }
  return QWidget::event(Event);
}

void TfrmMainStation::closeEvent(QCloseEvent* Event) {
  // While the session ends the window closes without a question.
  if (cv::SessionEnding()) {
    Event->accept();
    return;
  }
  // Only Yes closes: an error while asking keeps the station running.
  Event->ignore();
  cv::Guarded([&] {
    // Row 0 is the header, so songs wait only when a second row exists and its first cell is
    // filled; a single empty row counts as none.
    const bool songsWaiting = GrdSong->RowCount() > 1 && !GrdSong->Cells(0, 1).isEmpty();
    const char* question = songsWaiting
                               ? "关闭工作站可能导致顾客点播的歌曲丢失，请确认是否继续关闭工作站？"
                               : "关闭工作站会导致顾客无法购买商品、点播歌曲、呼叫服务，请确认是否继续关闭工作站？";
    // MB_DEFBUTTON2 makes No the default, so Enter alone does not close.
    if (ShowMessageBox(question, cv::MB_YESNO | cv::MB_ICONQUESTION | cv::MB_DEFBUTTON2) == cv::IDYES) Event->accept();
  });
}
