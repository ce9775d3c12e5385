// Page strip, tab strip, status bar, titled panel and toolbar manager.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>
#include <vector>

#include "controls/toolbar_pages.h"
#include "controls/nav_bar.h"
#include "controls/skin_pictures.h"
#include "controls/page_strips.h"
#include "controls/status_bar.h"
#include "tests/controls/widget_util.h"

namespace {

using cvtest::Pixel;
using cvtest::Solid;

// Each test builds a fresh 600 x 300 top-level window. The controls are created with new as its
// children, so resetting the window in TearDown deletes them.
class StripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->setGeometry(0, 0, 600, 300);
  }
  void Show() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The pointer is parked on the far corner so that no control under test starts out hovered.
    QTest::mouseMove(window.get(), QPoint(599, 299));
  }
  void TearDown() override {
    window.reset();
    // Overrides are cleared after the window goes, so the next test loads the built-in pictures
    // again.
    cv::ClearPictureOverrides();
  }
  std::unique_ptr<QWidget> window;
};

// Three-sliceable picture: columns 0-4, 5-9 and 10-14 in three colours.
QImage Sliced(QRgb a, QRgb b, QRgb c) {
  // The three 5-column bands match the thirds a three-slice draw uses, so a grabbed pixel shows
  // which slice landed where. The alpha bits are set so the image is opaque.
  QImage img(15, 28, QImage::Format_RGB32);
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 15; ++x) img.setPixel(x, y, (x < 5 ? a : x < 10 ? b : c) | 0xFF000000);
  return img;
}

// Change callbacks append the sender and the index, so a test can check how often one fired and
// with what.
struct Event {
  QObject* sender;
  int index;
};

TEST_F(StripTest, PageStripPlacesItselfAndFollowsTheHost) {
  QWidget parent;
  // The constructor throws for a host that is itself a child widget; the top-level window below is
  // accepted.
  EXPECT_THROW(TXWSkinPage{new QWidget(&parent)}, std::invalid_argument);
  auto* pages = new TXWSkinPage(window.get());
  // The strip is 9 columns narrower than its host, 600 - 9 = 591, and it keeps that after the
  // resize: 700 - 9 = 691.
  EXPECT_EQ(pages->geometry(), QRect(4, 25, 591, 108));
  Show();
  window->resize(700, 300);
  EXPECT_EQ(pages->width(), 691);
  // No page is current until the first one is added, which then becomes current. SelectPage
  // returns false for an index outside the pages added.
  EXPECT_EQ(pages->PageIndex(), -1);
  EXPECT_EQ(pages->AddPage("one"), 0);
  EXPECT_EQ(pages->AddPage("two"), 1);
  EXPECT_EQ(pages->PageIndex(), 0);
  EXPECT_EQ(pages->Item(0).Left, 9);
  EXPECT_EQ(pages->Item(1).Left, 9 + pages->Item(0).Width);
  EXPECT_EQ(pages->Item(0).Width, pages->Item(0).TextWidth + 35);
  EXPECT_TRUE(pages->SelectPage(0));
  EXPECT_FALSE(pages->SelectPage(2));
  EXPECT_FALSE(pages->SelectPage(-1));
  EXPECT_TRUE(pages->SelectPage(1));
  EXPECT_EQ(pages->PageIndex(), 1);
}

TEST_F(StripTest, PageStripPicksWithTheMouseAndFiresOnce) {
  // The grab below tells the pictures apart by colour: the band under the caption row, the current
  // item and a hovered item.
  cv::SetPictureOverride("A", Solid(4, 80, 0x0000FF));
  cv::SetPictureOverride("B", Sliced(0xFF0000, 0xC00000, 0x800000));
  cv::SetPictureOverride("C", Sliced(0x00FF00, 0x00C000, 0x008000));
  auto* pages = new TXWSkinPage(window.get());
  std::vector<Event> events;
  pages->SetPageChangeEvent([&](QObject* s, int i) { events.push_back({s, i}); });
  for (const char* c : {"服务", "商品", "报表"}) pages->AddPage(QString::fromUtf8(c));
  Show();
  const TXWSkinPageItem& first = pages->Item(0);
  const TXWSkinPageItem& second = pages->Item(1);

  QImage img = cvtest::Grab(pages);
  EXPECT_EQ(Pixel(img, first.Left, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(img, first.Left + 4, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(img, first.Left + 5, 2), 0xC00000u);
  EXPECT_EQ(Pixel(img, first.Left + first.Width - 5, 2), 0x800000u);
  EXPECT_EQ(Pixel(img, first.Left + first.Width - 1, 2), 0x800000u);
  // Past the current item, and under items that are neither current nor hovered, the caption row
  // shows the plain 0x707070 background.
  EXPECT_EQ(Pixel(img, first.Left + first.Width, 2), 0x707070u);
  EXPECT_EQ(Pixel(img, second.Left + 2, 2), 0x707070u);
  EXPECT_EQ(Pixel(img, 2, 30), 0x0000FFu);
  EXPECT_EQ(Pixel(img, 500, 107), 0x0000FFu);

  // Hover picture over the second caption, gone when the pointer leaves the strip.
  QTest::mouseMove(pages, QPoint(second.Left + 3, 10));
  img = cvtest::Grab(pages);
  EXPECT_EQ(Pixel(img, second.Left + 2, 2), 0x00FF00u);
  EXPECT_EQ(Pixel(img, second.Left + 6, 2), 0x00C000u);
  // The point (300, 250) lies below the strip, whose geometry ends at 25 + 108 = 133, so the
  // pointer has left it.
  QTest::mouseMove(window.get(), QPoint(300, 250));
  EXPECT_EQ(Pixel(cvtest::Grab(pages), second.Left + 2, 2), 0x707070u);

  // Release over the current page: nothing.
  QTest::mouseMove(pages, QPoint(first.Left + 3, 10));
  // Each click comes after a move onto the same point, so the item is already hovered, as it would
  // be under a real pointer.
  QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, QPoint(first.Left + 3, 10));
  EXPECT_TRUE(events.empty());
  // Release over another caption: selected, one event with the new index.
  QTest::mouseMove(pages, QPoint(second.Left + 3, 10));
  QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, QPoint(second.Left + 3, 10));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].sender, pages);
  EXPECT_EQ(events[0].index, 1);
  EXPECT_EQ(pages->PageIndex(), 1);
  EXPECT_EQ(Pixel(cvtest::Grab(pages), second.Left + 2, 2), 0xFF0000u);
  // Below the caption row nothing is hovered.
  QTest::mouseMove(pages, QPoint(first.Left + 3, 60));
  QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, QPoint(first.Left + 3, 60));
  EXPECT_EQ(events.size(), 1u);
}

// With no pages, no item picture is drawn: y = 10 shows the row colour and y = 28 shows the band.
TEST_F(StripTest, EmptyPageStripPaintsRowAndBandOnly) {
  cv::SetPictureOverride("A", Solid(4, 80, 0x0000FF));
  auto* pages = new TXWSkinPage(window.get());
  Show();
  const QImage img = cvtest::Grab(pages);
  EXPECT_EQ(Pixel(img, 20, 10), 0x707070u);
  EXPECT_EQ(Pixel(img, 20, 28), 0x0000FFu);
}

TEST_F(StripTest, TabStripReactsToTheCaptionSpanOnly) {
  auto* tabs = new TXWSkinTab(window.get());
  tabs->setGeometry(10, 150, 400, 25);
  std::vector<Event> events;
  tabs->SetTabChangeEvent([&](QObject* s, int i) { events.push_back({s, i}); });
  for (const char* c : {"全部", "未处理", "已处理"}) tabs->AddTab(QString::fromUtf8(c));
  Show();
  EXPECT_EQ(tabs->Index(), 0);
  const TXWSkinPageItem& second = tabs->Item(1);
  // The caption span is centred in the item the same way TabCaptionHit computes it, so captionLeft
  // is the first column that reacts.
  const int captionLeft = second.Left + (second.Width - second.TextWidth) / 2;

  // Inside the tab but off its caption.
  QTest::mouseMove(tabs, QPoint(second.Left + 2, 10));
  // Off the caption the item is not marked hovered and the cursor stays an arrow; over the caption
  // the cursor becomes a pointing hand.
  EXPECT_FALSE(tabs->Item(1).MouseOver);
  EXPECT_EQ(tabs->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, QPoint(second.Left + 2, 10));
  EXPECT_TRUE(events.empty());

  QTest::mouseMove(tabs, QPoint(captionLeft, 10));
  EXPECT_TRUE(tabs->Item(1).MouseOver);
  EXPECT_EQ(tabs->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, QPoint(captionLeft, 10));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].sender, tabs);
  EXPECT_EQ(events[0].index, 1);
  EXPECT_EQ(tabs->Index(), 1);
  // Over the current tab: nothing more.
  QTest::mouseMove(tabs, QPoint(captionLeft + 1, 10));
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, QPoint(captionLeft + 1, 10));
  EXPECT_EQ(events.size(), 1u);
}

// SetTabCaption changes only the text. The widths and positions fixed when the tabs were added
// stay, an index past the end is ignored, and reading such an index gives an empty string.
TEST_F(StripTest, TabCaptionChangeKeepsPlaces) {
  auto* tabs = new TXWSkinTab(window.get());
  tabs->AddTab("ab");
  tabs->AddTab("cd");
  const int width0 = tabs->Item(0).Width, left1 = tabs->Item(1).Left;
  tabs->SetTabCaption(0, "a much longer caption than before");
  tabs->SetTabCaption(5, "ignored");
  EXPECT_EQ(tabs->GetTabCaption(0), "a much longer caption than before");
  EXPECT_EQ(tabs->Item(0).Width, width0);
  EXPECT_EQ(tabs->Item(1).Left, left1);
  EXPECT_TRUE(tabs->GetTabCaption(2).isEmpty());
  EXPECT_TRUE(tabs->GetTabCaption(-1).isEmpty());
}

TEST_F(StripTest, TabStripPixels) {
  cv::SetPictureOverride("D", Solid(10, 28, 0x00FFFF));
  auto* tabs = new TXWSkinTab(window.get());
  tabs->setGeometry(0, 150, 300, 25);
  Show();
  QImage img = cvtest::Grab(tabs);
  // Without tabs the strip is plain white, and the background picture set above does not show.
  for (QPoint p : {QPoint(0, 0), QPoint(150, 12), QPoint(299, 24)})
    EXPECT_EQ(Pixel(img, p.x(), p.y()), 0xFFFFFFu);  // empty: white only
  tabs->AddTab("x");
  tabs->AddTab("y");
  img = cvtest::Grab(tabs);
  const TXWSkinPageItem& cur = tabs->Item(0);
  // The current tab's face is 0xF0F0F0.
  EXPECT_EQ(Pixel(img, cur.Left + 1, 2), 0xF0F0F0u);
  EXPECT_EQ(Pixel(img, cur.Left + cur.Width, 10), 0x808080u);  // right edge of the current tab
  EXPECT_EQ(Pixel(img, 3, 24), 0x808080u);                     // base line left of it
  EXPECT_EQ(Pixel(img, 290, 24), 0x808080u);                   // and right of it
  EXPECT_EQ(Pixel(img, cur.Left + 3, 24), 0x00FFFFu);          // gap under the current tab
  EXPECT_EQ(Pixel(img, 290, 10), 0x00FFFFu);                   // background picture
}

// ---- status bar ----

class PaintCounter : public QObject {
 public:
  int paints = 0;
  // Counts the paint events that reach the watched widget; returning false lets each paint go
  // through.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(StripTest, StatusBarPanels) {
  auto* bar = new TXWStatusBar(window.get());
  EXPECT_EQ(bar->size(), QSize(100, 20));
  bar->SetCount(3);
  EXPECT_EQ(bar->Count(), 3);
  bar->SetPanelText(1, "b");
  // Text writes each panel followed by a line feed, so three panels with only the second one set
  // give line feed, b, line feed, line feed.
  EXPECT_EQ(bar->Text(), "\nb\n\n");
  bar->SetCount(1);
  EXPECT_EQ(bar->Count(), 1);
  bar->SetCount(-1);
  EXPECT_EQ(bar->Count(), 0);
  // Comma text splits on commas outside quotes. A quoted item keeps its spaces and commas, and a
  // doubled quote inside it stands for one quote; writing it back quotes the same items the same
  // way.
  bar->SetCommaText(QStringLiteral("就绪,\"a b\",\"x,y\",\"q\"\"t\""));
  ASSERT_EQ(bar->Count(), 4);
  EXPECT_EQ(bar->PanelText(1), "a b");
  EXPECT_EQ(bar->PanelText(2), "x,y");
  EXPECT_EQ(bar->PanelText(3), "q\"t");
  EXPECT_EQ(bar->CommaText(), QStringLiteral("就绪,\"a b\",\"x,y\",\"q\"\"t\""));
  // A trailing line feed ends the last panel rather than starting a third one.
  bar->SetText("one\ntwo\n");
  EXPECT_EQ(bar->Count(), 2);
  EXPECT_EQ(bar->PanelText(1), "two");
}

TEST_F(StripTest, StatusBarRepaintsOnlyWhenAsked) {
  auto* bar = new TXWStatusBar(window.get());
  bar->SetCount(2);
  Show();
  PaintCounter counter;
  bar->installEventFilter(&counter);
  // Paints from showing the window are flushed first, so the count starts from zero.
  QCoreApplication::processEvents();
  counter.paints = 0;
  // Setting the count the bar already has schedules no repaint.
  bar->SetCount(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  // An out-of-range index changes no panel but still repaints.
  bar->SetPanelText(7, "out of range");
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  EXPECT_EQ(bar->PanelText(0), "");
}

TEST_F(StripTest, StatusBarSeparatorPixels) {
  cv::SetPictureOverride("SB", Solid(3, 20, 0xFF00FF));
  window->setStyleSheet("background: black");
  auto* bar = new TXWStatusBar(window.get());
  bar->setGeometry(0, 0, 200, 20);
  bar->SetCount(3);  // empty panels: separators at 20 and 43
  Show();
  const QImage img = cvtest::Grab(window.get());
  // Each separator paints its 3-column picture: columns 20 to 22 and 43 to 45 match, and the
  // columns on either side do not.
  for (int x : {20, 22, 43, 45}) EXPECT_EQ(Pixel(img, x, 10), 0xFF00FFu) << x;
  for (int x : {19, 23, 42, 46}) EXPECT_NE(Pixel(img, x, 10), 0xFF00FFu) << x;
}

// ---- titled panel ----

TEST_F(StripTest, NavBarTitlePictureAndBorder) {
  // The title strip picture is solid cyan, so any pixel the title picture leaves undrawn shows as
  // cyan.
  cv::SetPictureOverride("N", Solid(4, 20, 0x00FFFF));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage pic = Solid(16, 16, 0xFF0000);
  pic.setPixel(15, 15, 0xFFFFFFFF);  // white is transparent
  const QString path = dir.filePath("title.bmp");
  ASSERT_TRUE(pic.save(path, "BMP"));

  auto* nav = new TXWNavBar(window.get());
  nav->setGeometry(10, 10, 120, 80);
  nav->SetPictureFile(path);
  EXPECT_EQ(nav->PictureFile(), path);
  // A file that does not exist leaves the previous path and picture in place.
  nav->SetPictureFile(dir.filePath("missing.bmp"));
  EXPECT_EQ(nav->PictureFile(), path);
  EXPECT_EQ(nav->Picture().size(), QSize(16, 16));
  nav->SetBorderStyle(bsSingle);
  Show();
  const QImage img = cvtest::Grab(nav);
  // The picture is drawn at (2, 2), where NavTitleLayout places a 16 x 16 picture, so its white
  // corner pixel (15, 15) lands at (17, 17).
  EXPECT_EQ(Pixel(img, 2, 2), 0xFF0000u);
  EXPECT_EQ(Pixel(img, 16, 17), 0xFF0000u);
  EXPECT_EQ(Pixel(img, 17, 17), 0x00FFFFu);  // the white corner lets the strip through
  EXPECT_EQ(Pixel(img, 1, 2), 0x00FFFFu);
  EXPECT_EQ(Pixel(img, 60, 50), 0xFFFFFFu);
  // The single border is drawn in the disabled window-text colour on the left and right edges and
  // along y = 78; y = 79 below it stays white.
  const QRgb frame = nav->palette().color(QPalette::Disabled, QPalette::WindowText).rgb() & 0xFFFFFF;
  EXPECT_EQ(Pixel(img, 0, 50), frame);
  EXPECT_EQ(Pixel(img, 119, 50), frame);
  EXPECT_EQ(Pixel(img, 60, 78), frame);
  EXPECT_EQ(Pixel(img, 60, 79), 0xFFFFFFu);

  // The panel will not shrink below 20 rows high.
  nav->resize(120, 5);
  EXPECT_EQ(nav->height(), 20);
}

TEST_F(StripTest, NavBarRepaintsOnCaptionAndFont) {
  auto* nav = new TXWNavBar(window.get());
  Show();
  PaintCounter counter;
  nav->installEventFilter(&counter);
  QCoreApplication::processEvents();
  counter.paints = 0;
  nav->SetCaption("呼叫");
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  counter.paints = 0;
  QFont f = nav->font();
  f.setPointSize(f.pointSize() + 3);
  nav->setFont(f);
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
}

// ---- toolbar manager ----

QWidget* Fixed(QWidget* parent, int w) {
  auto* b = new QWidget(parent);
  b->resize(w, 24);
  return b;
}

TEST_F(StripTest, ToolbarPlacesAndSwitchesPages) {
  auto* sepTemplate = new QLabel(window.get());
  sepTemplate->setPixmap(QPixmap::fromImage(Solid(10, 40, 0x808080)));
  // The manager gets two pages and the label as its separator template; creating the manager hides
  // the template.
  auto mgr = std::make_unique<TXWBtnPageMgr>(2, sepTemplate);
  EXPECT_FALSE(sepTemplate->isVisibleTo(window.get()));
  QWidget* a = Fixed(window.get(), 60);
  QWidget* b = Fixed(window.get(), 50);
  QWidget* c = Fixed(window.get(), 40);
  QWidget* d = Fixed(window.get(), 30);
  // A null entry asks for a separator. The manager makes one from the template, tags it with
  // SeparatorTag, parents it to the template's parent and sizes it from the template's picture, 10
  // wide.
  mgr->AddPage(0, {a, b, nullptr, c});
  mgr->AddPage(1, {d});
  mgr->AddPage(2, {a});  // out of range: ignored
  Show();
  mgr->ShowPage(0);
  const auto row = mgr->PageControls(0);
  ASSERT_EQ(row.size(), 4u);
  QWidget* sep = row[2];
  EXPECT_EQ(cv::GetTag(sep), cv::SeparatorTag);
  EXPECT_EQ(sep->parentWidget(), window.get());
  EXPECT_EQ(sep->width(), 10);
  // These positions match the ToolbarLayout expectations for the same widths.
  EXPECT_EQ(a->pos(), QPoint(10, 38));
  EXPECT_EQ(b->pos(), QPoint(75, 38));
  EXPECT_EQ(sep->pos(), QPoint(130, 29));
  EXPECT_EQ(c->pos(), QPoint(145, 38));
  for (QWidget* w : row) EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(d->isVisible());

  // Switching pages hides the previous page's row and lays the new one out from x = 10.
  mgr->ShowPage(1);
  EXPECT_EQ(mgr->CurrentPage(), 1);
  for (QWidget* w : row) EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->pos(), QPoint(10, 38));
  mgr->ShowPage(1);  // the current page again: still shown
  EXPECT_TRUE(d->isVisible());
  mgr->ShowPage(-1);
  EXPECT_EQ(mgr->CurrentPage(), 1);

  // Adding the page again replaces its separator and keeps the caller's controls.
  QPointer<QWidget> oldSep(sep);
  cv::SetTag(b, cv::HiddenTag);
  // Re-adding page 0 deletes the separator it made before. The hidden-tagged control stays hidden
  // but keeps its place, so c still lands at 145.
  mgr->AddPage(0, {a, b, nullptr, c});
  EXPECT_TRUE(oldSep.isNull());
  mgr->ShowPage(0);
  EXPECT_FALSE(b->isVisible());
  EXPECT_EQ(c->pos(), QPoint(145, 38));
  QPointer<QWidget> newSep(mgr->PageControls(0)[2]);
  // Destroying the manager deletes the separators it made but not the caller's controls.
  mgr.reset();
  EXPECT_TRUE(newSep.isNull());
  EXPECT_EQ(a->parentWidget(), window.get());  // still alive
}

TEST_F(StripTest, ToolbarHasAtLeastOnePage) {
  // A page count of zero or less still gives one page.
  EXPECT_EQ(TXWBtnPageMgr(0, nullptr).Count(), 1);
  EXPECT_EQ(TXWBtnPageMgr(-3, nullptr).Count(), 1);
  TXWBtnPageMgr mgr(1, nullptr);
  mgr.AddPage(0, {nullptr});  // separator with no template: an empty picture, no parent
  EXPECT_EQ(mgr.PageControls(0).size(), 1u);
}

TEST_F(StripTest, ToolbarSurvivesAParentThatDeletedItsSeparators) {
  auto* holder = new QWidget(window.get());
  auto* sepTemplate = new QLabel(holder);
  TXWBtnPageMgr mgr(1, sepTemplate);
  // The separators are children of holder, the template's parent, so deleting holder deletes them.
  // The manager then reads those entries back as null, and ShowPage still runs.
  mgr.AddPage(0, {nullptr, nullptr});
  delete holder;
  mgr.ShowPage(0);
  EXPECT_EQ(mgr.PageControls(0), (std::vector<QWidget*>{nullptr, nullptr}));
}

}  // namespace
