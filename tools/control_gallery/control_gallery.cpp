/*
 * Builds the gallery's sample windows and renders them into one picture. CreateGallery fills a
 * TGallery with the main window and then three dialogs, one per frame mode, each a top-level
 * QWidget held in Windows whose child widgets are parented to it and go with it. The main window's
 * page strip drives the TXWBtnPageMgr kept in Toolbar through a page-change callback holding its
 * raw pointer. GrabGallery grabs every window, puts the first at the left and stacks the rest in a
 * column at the right.
 */
#include "tools/control_gallery/control_gallery.h"

#include <QLabel>
#include <QPainter>

#include "controls/label_button.h"
#include "controls/toolbar_pages.h"
#include "controls/nav_bar.h"
#include "controls/skin_pictures.h"
#include "controls/dialog_frame.h"
#include "controls/main_window_frame.h"
#include "controls/page_strips.h"
#include "controls/status_bar.h"

namespace cv {

TGallery::TGallery() = default;
// Toolbar is reset before Windows is cleared, so the manager goes while the buttons and separator
// label it was handed, all children of the main window, still exist.
TGallery::~TGallery() {
  Toolbar.reset();
  Windows.clear();
}

namespace {

// The parent owns the new button; callers only move or disable it, and the size defaults to 64 x
// 28.
TLabelButton* Button(QWidget* parent, const QString& caption, int w = 64, int h = 28) {
  auto* b = new TLabelButton(parent);
  b->SetCaption(caption);
  b->resize(w, h);
  return b;
}

void BuildMainWindow(TGallery& g) {
  auto host = std::make_unique<QWidget>();
  host->setWindowTitle(QStringLiteral("网吧前台管理 - 控件一览"));
  host->resize(820, 470);
  new TXWSkinFormMain(host.get());

  auto* pages = new TXWSkinPage(host.get());
  for (const char* c : {"服务与点歌", "商品管理", "统计报表", "系统设置"})
    pages->AddPage(QString::fromUtf8(c));

  auto* sepTemplate = new QLabel(pages);
  sepTemplate->setPixmap(QPixmap::fromImage(LoadPicture("SB")));
  // The manager gets one slot per page added above (four), plus the label built from the "SB"
  // picture.
  g.Toolbar = std::make_unique<TXWBtnPageMgr>(pages->ItemCount(), sepTemplate);
  std::vector<std::vector<QWidget*>> rows(size_t(pages->ItemCount()));
  rows[0] = {Button(pages, QStringLiteral("歌曲库")), Button(pages, QStringLiteral("定时播音")),
             nullptr, Button(pages, QStringLiteral("抽奖")), Button(pages, QStringLiteral("锁屏"))};
  rows[1] = {Button(pages, QStringLiteral("商品")), Button(pages, QStringLiteral("耗材")), nullptr,
             Button(pages, QStringLiteral("抄表"))};
  rows[2] = {Button(pages, QStringLiteral("销售明细"), 80), Button(pages, QStringLiteral("销售排行"), 80)};
  rows[3] = {Button(pages, QStringLiteral("设置"))};
  // Row i goes to page i, so the rows line up with the order of the page captions.
  for (int i = 0; i < int(rows.size()); ++i) g.Toolbar->AddPage(i, rows[size_t(i)]);
  // Page 0 is shown first because the strip's callback only fires when the page changes.
  g.Toolbar->ShowPage(0);
  TXWBtnPageMgr* toolbar = g.Toolbar.get();
  // The raw pointer stays valid while the unique_ptr in g holds the manager.
  pages->SetPageChangeEvent([toolbar](QObject*, int index) { toolbar->ShowPage(index); });

  auto* nav = new TXWNavBar(host.get());
  nav->setGeometry(12, 140, 220, 130);
  nav->SetCaption(QStringLiteral("呼叫服务"));
  nav->SetBorderStyle(bsSingle);
  auto* navText = new QLabel(QStringLiteral("A区 12号机: 需要耳机"), nav);
  navText->move(10, 32);
  Button(nav, QStringLiteral("已处理"), 70, 26)->move(10, 90);
  auto* nav2 = new TXWNavBar(host.get());
  nav2->setGeometry(12, 280, 220, 140);
  nav2->SetCaption(QStringLiteral("播音控制"));

  auto* tabs = new TXWSkinTab(host.get());
  tabs->setGeometry(244, 140, 560, 25);
  for (const char* c : {"全部请求", "未处理", "已处理", "歌曲队列"}) tabs->AddTab(QString::fromUtf8(c));
  auto* grid = new QLabel(QStringLiteral("（列表区）"), host.get());
  grid->setGeometry(244, 170, 560, 250);
  grid->setAlignment(Qt::AlignCenter);
  grid->setStyleSheet("background: white; color: #808080");

  auto* status = new TXWStatusBar(host.get());
  // The bar sits 25 px above the host's 470 px bottom edge: y = 445.
  status->setGeometry(10, 470 - 25, 800, 20);
  // Items are split at commas; the two quoted ones hold spaces.
  status->SetCommaText(QStringLiteral("就绪,在线座位:12,\"歌曲队列: 3\",\"2026-12-14 06:00\""));
  g.Windows.push_back(std::move(host));
}

void BuildDialog(TGallery& g, TFormMode mode, const QString& title) {
  auto host = std::make_unique<QWidget>();
  host->setWindowTitle(title);
  host->resize(340, 200);
  auto* skin = new TXWSkinForm(host.get());
  skin->SetFormMode(mode);
  auto* label = new QLabel(QStringLiteral("服务器地址:"), host.get());
  label->move(40, 60);
  auto* value = new QLabel(QStringLiteral("192.168.1.10  端口 6000"), host.get());
  value->move(130, 60);
  Button(host.get(), QStringLiteral("确定"), 70, 28)->move(80, 110);
  auto* cancel = Button(host.get(), QStringLiteral("取消"), 70, 28);
  cancel->move(180, 110);
  // One dialog shows the greyed caption of a disabled button.
  if (mode == fmDialog) cancel->setEnabled(false);
  g.Windows.push_back(std::move(host));
}

}  // namespace

std::unique_ptr<TGallery> CreateGallery() {
  auto g = std::make_unique<TGallery>();
  BuildMainWindow(*g);
  BuildDialog(*g, fmTool, QStringLiteral("站点地址设置"));
  BuildDialog(*g, fmDialog, QStringLiteral("提示对话框"));
  BuildDialog(*g, fmSizeable, QStringLiteral("歌曲库编辑"));
  return g;
}

// For the sizes set above: main 820 x 470 and three 340 x 200 dialogs give sideW = 340 and sideH =
// 3 × 210 = 630 (with a trailing 10 px gap), so the picture is 1170 x 630.
QImage GrabGallery(const TGallery& g) {
  std::vector<QImage> shots;
  int w = 0, h = 0, sideH = 0, sideW = 0;
  for (const auto& win : g.Windows) shots.push_back(win->grab().toImage());
  // With no windows the result is a null QImage.
  if (shots.empty()) return QImage();
  w = shots[0].width();
  h = shots[0].height();
  for (size_t i = 1; i < shots.size(); ++i) {
    sideW = std::max(sideW, shots[i].width());
    sideH += shots[i].height() + 10;
  }
  QImage out(w + 10 + sideW, std::max(h, sideH), QImage::Format_RGB32);
  // The dark grey shows through the gaps and around the shorter column.
  out.fill(QColor(60, 60, 60));
  QPainter p(&out);
  p.drawImage(0, 0, shots[0]);
  int y = 0;
  for (size_t i = 1; i < shots.size(); ++i) {
    p.drawImage(w + 10, y, shots[i]);
    y += shots[i].height() + 10;
  }
  return out;
}

}  // namespace cv
