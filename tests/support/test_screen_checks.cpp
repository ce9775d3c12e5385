// The checks of what a window shows find each kind of fault a picture can hide (a text cut by
// its widget or by the panel around it, a character the font lacks, texts drawn over each
// other or under a picture, a text drawn in its background's colour, a text or a picture that
// is not drawn at all, on a skinned background too, a blank picture) and stay quiet on a window
// that shows everything whole, including the things done on purpose: a grid's ellipsis, an
// editor laid over a cell. A caption the test lists is a fault when it is emptied, hidden, shown
// fewer times than listed or only among a closed list's choices.
#include "tests/support/screen_checks.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controls/label_button.h"
#include "controls/page_strips.h"

namespace {

// A font that has Chinese: the checks must find what is missing from it, not from Latin-only
// fonts.
QFont ChineseFont() {
  QFont f;
  // Every family the font database lists for Simplified Chinese, in its order. The parameterised
  // tests first assert that this list is not empty, so the cases never measure with a font that
  // lacks Chinese altogether.
  f.setFamilies(QFontDatabase::families(QFontDatabase::SimplifiedChinese));
  // Width and Height below measure with this same font, and MakeWindow gives it to the window,
  // whose labels inherit it. A label sized by them is therefore exactly as wide and as high as the
  // text it draws.
  f.setPointSize(9);
  return f;
}

std::unique_ptr<QWidget> MakeWindow() {
  // The object name is the first step of every path Describe writes, so every expected report
  // begins with "frmTest/".
  auto w = std::make_unique<QWidget>();
  w->setObjectName(QStringLiteral("frmTest"));
  w->setFont(ChineseFont());
  w->resize(400, 200);
  // A white background with black text, filled by the window itself. An empty window then grabs as
  // one flat colour, which ABlankPictureIsAFault relies on. It is also why cases whose only widget
  // draws nothing add a second widget: otherwise a flat-picture fault would make a second line.
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  return w;
}

QLabel* Label(QWidget* Parent, const char* Name, const QString& Text, const QRect& At) {
  // The label is owned by Parent through Qt's parent chain and is deleted with the window. Its
  // object name becomes its step in the reported path, and At is in Parent's coordinates.
  auto* l = new QLabel(Text, Parent);
  l->setObjectName(QString::fromLatin1(Name));
  l->setGeometry(At);
  return l;
}

// The width of Text in the window's font.
int Width(const QString& Text) { return QFontMetrics(ChineseFont()).horizontalAdvance(Text); }
// The font's line height. A label of Height() - 5 is lower than its text, which makes the "lower
// than its text" case.
int Height() { return QFontMetrics(ChineseFont()).height(); }

// A skin as the programs' panels have it: stripes of two greys.
QImage Skin() {
  // An 8-by-8 tile: grey 200 with its top three rows grey 170. Used as a brush it repeats into
  // horizontal stripes, so a skinned area is never one flat colour.
  QImage skin(8, 8, QImage::Format_RGB32);
  skin.fill(QColor(200, 200, 200));
  QPainter p(&skin);
  p.fillRect(0, 0, 8, 3, QColor(170, 170, 170));
  return skin;
}

void SetSkin(QWidget& W) {
  // The tiled skin becomes the Window brush, and auto-fill makes the widget paint it behind its
  // children. A skinned widget laid over another is therefore opaque and hides what lies under it.
  QPalette pal = W.palette();
  pal.setBrush(QPalette::Window, QBrush(Skin()));
  W.setPalette(pal);
  W.setAutoFillBackground(true);
}

// A skinned button of a program's own, drawn by itself: its skin, then (when it draws it) its
// caption in the middle.
class TSkinButton final : public QWidget {
 public:
  // The reader reports Caption whatever DrawsCaption holds. With DrawsCaption false, a caption is
  // listed as shown while nothing draws it, and only the mark check can find that.
  TSkinButton(QWidget* Parent, const QString& Caption, bool DrawsCaption)
      : QWidget(Parent), Caption(Caption), DrawsCaption(DrawsCaption) {}
  const QString Caption;
  const bool DrawsCaption;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The skin is painted over the whole button first, so drawing with and without the caption
    // differs only where the text lies.
    p.fillRect(rect(), QBrush(Skin()));
    if (DrawsCaption) p.drawText(rect(), Qt::AlignCenter, Caption);
  }
};

// Its reader: the caption across the button, centred.
bool ReadSkinButton(const QWidget& W, std::vector<cvtest::TShownText>& Texts) {
  // A cast that fails returns false for every other widget, so the helper goes on to read that
  // widget itself.
  const auto* b = dynamic_cast<const TSkinButton*>(&W);
  if (b == nullptr) return false;
  // The fields in declaration order: Widget, Text, Font, Place, Flags, Room, Shortens. Place is
  // the whole button with AlignCenter, as paintEvent draws it, and an empty Room means Place.
  Texts.push_back({&W, b->Caption, W.font(), W.rect(), Qt::AlignCenter, QRect(), false});
  return true;
}

// A picture button of a program's own: its picture, when it has one.
class TPictureOnly final : public QWidget {
 public:
  // A null picture makes paintEvent draw nothing, which is how the "picture is missing" case
  // leaves no mark.
  TPictureOnly(QWidget* Parent, const QImage& Picture) : QWidget(Parent), Picture(Picture) {}
  const QImage Picture;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!Picture.isNull()) p.drawImage(rect(), Picture);
  }
};

bool ReadPictureOnly(const QWidget& W, std::vector<cvtest::TShownText>& Texts) {
  if (dynamic_cast<const TPictureOnly*>(&W) == nullptr) return false;
  // The tool-tip text only names the picture. With Picture set, its characters go unchecked, and
  // its rectangle is a place no text may cover.
  cvtest::TShownText t{&W, QStringLiteral("关闭"), W.font(), W.rect(), Qt::AlignCenter, QRect(), false};
  t.Picture = true;
  Texts.push_back(t);
  return true;
}

QImage CloseBox() {
  // 18 by 16, the same size the cases give the picture buttons, so drawImage draws it at its own
  // size: a red box with a white cross.
  QImage box(18, 16, QImage::Format_RGB32);
  box.fill(QColor(200, 60, 60));
  QPainter p(&box);
  p.setPen(Qt::white);
  p.drawLine(4, 4, 13, 11);
  p.drawLine(13, 4, 4, 11);
  return box;
}

std::string Faults(QWidget& W, const cvtest::TScreenCheck& Check = {}) {
  // The widget is shown and exposed before the grab, so its layout and painting are done. Each
  // fault is ended by a newline, so the number of newlines equals the number of faults: one fault
  // gives "...\n", with a count of 1.
  W.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&W));
  std::string all;
  for (const std::string& f : cvtest::ScreenFaults(W, W.grab().toImage(), Check)) all += f + "\n";
  return all;
}

// Build adds widgets to a window made by MakeWindow. Fault is matched as a substring of the single
// report line, so a case may quote only part of it.
struct TCase {
  const char* Name;
  std::function<void(QWidget&)> Build;
  const char* Fault;  // a part of the one expected report; empty: none
};

const TCase kCases[] = {
    {"a label that fits",
     [](QWidget& W) { Label(&W, "Label1", QStringLiteral("共有22首歌曲"), {10, 10, Width("共有22首歌曲"), Height()}); }, ""},
    {"a label narrower than its text",
     [](QWidget& W) {
       // Eight pixels narrower than the text's advance, so the label cannot hold it whole and the
       // fit check reports it.
       Label(&W, "Label1", QStringLiteral("共有22首歌曲"), {10, 10, Width("共有22首歌曲") - 8, Height()});
     },
     "frmTest/Label1 \"共有22首歌曲\" is cut"},
    {"a label lower than its text",
     [](QWidget& W) { Label(&W, "Label1", QStringLiteral("共计0.00"), {10, 10, 120, Height() - 5}); },
     "frmTest/Label1 \"共计0.00\" is cut"},
    {"a label that runs out of its panel",
     [](QWidget& W) {
       // The panel is 60 wide and the label starts 10 pixels into it at its text's full width, so
       // any text wider than 50 pixels runs past the panel's edge. The report names the label
       // through the panel: frmTest/Panel1/Label7.
       auto* panel = new QWidget(&W);
       panel->setObjectName(QStringLiteral("Panel1"));
       panel->setGeometry(10, 10, 60, 40);
       Label(panel, "Label7", QStringLiteral("共8台机器"), {10, 10, Width("共8台机器"), Height()});
     },
     "frmTest/Panel1/Label7 \"共8台机器\" is cut"},
    {"a character the font does not have",
     [](QWidget& W) { Label(&W, "Label1", QStringLiteral("会员\U0002A6D6先生"), {10, 10, 200, Height()}); },
     "frmTest/Label1 \"会员\U0002A6D6先生\": font"},
    {"two labels drawn over each other",
     [](QWidget& W) {
       Label(&W, "Label1", QStringLiteral("呼叫网管"), {10, 10, 100, Height()});
       Label(&W, "Label2", QStringLiteral("呼叫服务员"), {40, 12, 100, Height()});
     },
     "frmTest/Label1 \"呼叫网管\" and frmTest/Label2 \"呼叫服务员\" are drawn over each other"},
    {"text in its background's colour",
     [](QWidget& W) {
       // This second, visible label keeps the picture from being one flat colour. Otherwise the
       // white label on white would add a flat-picture fault to the one report expected.
       Label(&W, "Label2", QStringLiteral("呼叫问题"), {10, 40, 100, Height()});
       QLabel* l = Label(&W, "Label1", QStringLiteral("已处理"), {10, 10, 100, Height()});
       QPalette pal = l->palette();
       // White text on the white window: drawing the window without it changes nothing, so the
       // mark check finds no trace.
       pal.setColor(QPalette::WindowText, Qt::white);
       l->setPalette(pal);
     },
     "frmTest/Label1 \"已处理\": nothing of it shows"},
    {"a label on a skin",
     [](QWidget& W) {
       auto* panel = new QWidget(&W);
       panel->setObjectName(QStringLiteral("Panel1"));
       panel->setGeometry(0, 0, 400, 100);
       SetSkin(*panel);
       Label(panel, "Label1", QStringLiteral("应付金额："), {10, 10, 100, Height()});
     },
     ""},
    {"a label in one of its skin's colours",
     [](QWidget& W) {
       auto* panel = new QWidget(&W);
       panel->setObjectName(QStringLiteral("Panel1"));
       panel->setGeometry(0, 0, 400, 100);
       QPalette pal = panel->palette();
       // The text's colour is the brush's own colour, so only some of its pixels differ from the
       // background. The case expects no fault, so the mark check must accept a partial
       // difference.
       pal.setBrush(QPalette::Window, QBrush(QColor(200, 200, 200), Qt::Dense4Pattern));
       pal.setColor(QPalette::WindowText, QColor(200, 200, 200));
       panel->setPalette(pal);
       panel->setAutoFillBackground(true);
       Label(panel, "Label1", QStringLiteral("应付金额："), {10, 10, 100, Height()});
     },
     ""},
    {"a skinned button that draws its caption",
     [](QWidget& W) {
       auto* b = new TSkinButton(&W, QStringLiteral("加入购物车"), true);
       b->setObjectName(QStringLiteral("LabelButton1"));
       b->setGeometry(10, 10, 110, 26);
     },
     ""},
    {"a skinned button that does not draw its caption",
     [](QWidget& W) {
       // The caption is read but never painted, so the mark check reports it, on a skinned
       // background.
       auto* b = new TSkinButton(&W, QStringLiteral("加入购物车"), false);
       b->setObjectName(QStringLiteral("LabelButton1"));
       b->setGeometry(10, 10, 110, 26);
     },
     "frmTest/LabelButton1 \"加入购物车\": nothing of it shows"},
    {"a label hidden under a skinned panel laid over it",
     [](QWidget& W) {
       auto* panel = new QWidget(&W);
       panel->setObjectName(QStringLiteral("Panel1"));
       panel->setGeometry(10, 10, 200, Height());
       SetSkin(*panel);
       // Under an opaque sibling painted after it: nothing of the text shows.
       Label(panel, "Label1", QStringLiteral("找零金额："), {0, 0, 100, Height()});
       // A later child of the same panel is painted above Label1. Being skinned, it is opaque and
       // covers the label completely.
       auto* cover = new QWidget(panel);
       cover->setObjectName(QStringLiteral("Cover"));
       cover->setGeometry(0, 0, 200, Height());
       SetSkin(*cover);
     },
     "frmTest/Panel1/Label1 \"找零金额：\": nothing of it shows"},
    {"a picture button with its picture",
     [](QWidget& W) {
       auto* b = new TPictureOnly(&W, CloseBox());
       b->setObjectName(QStringLiteral("PNGClose"));
       // Placed in the window's top-right corner at the picture's own size, clear of everything
       // else.
       b->setGeometry(370, 10, 18, 16);
     },
     ""},
    {"a picture button whose picture is missing",
     [](QWidget& W) {
       // This label gives the window content, so the only fault left is the picture button that
       // draws nothing.
       Label(&W, "Label1", QStringLiteral("欢迎光临本网吧"), {10, 10, Width("欢迎光临本网吧"), Height()});
       auto* b = new TPictureOnly(&W, QImage());
       b->setObjectName(QStringLiteral("PNGClose"));
       b->setGeometry(370, 10, 18, 16);
     },
     "frmTest/PNGClose \"关闭\": nothing of it shows"},
    {"a welcome text that runs under the close box",
     [](QWidget& W) {
       auto* b = new TPictureOnly(&W, CloseBox());
       b->setObjectName(QStringLiteral("PNGClose"));
       // At x = 60 the button lies inside the label's span, which starts at 10 and is the text's
       // full width. The button is created first, and the expected report names it first.
       b->setGeometry(60, 10, 18, 16);
       Label(&W, "Label1", QStringLiteral("欢迎光临本网吧"), {10, 10, Width("欢迎光临本网吧"), Height()});
     },
     "frmTest/PNGClose \"关闭\" and frmTest/Label1 \"欢迎光临本网吧\" are drawn over each other"},
    {"a button caption wider than the button",
     [](QWidget& W) {
       auto* b = new TLabelButton(&W);
       b->setObjectName(QStringLiteral("LabelButton2"));
       b->SetCaption(QStringLiteral("重启工作站"));
       // Ten pixels narrower than its caption's advance, so the caption is expected to be reported
       // cut.
       b->setGeometry(10, 10, Width("重启工作站") - 10, 26);
     },
     "frmTest/LabelButton2 \"重启工作站\" is cut"},
    {"a button caption that fits",
     [](QWidget& W) {
       auto* b = new TLabelButton(&W);
       b->setObjectName(QStringLiteral("LabelButton2"));
       b->SetCaption(QStringLiteral("重启工作站"));
       // 88 pixels is wide enough for this caption, so no fault is expected.
       b->setGeometry(10, 10, 88, 26);
     },
     ""},
    {"a check box whose caption runs past its edge",
     [](QWidget& W) {
       auto* c = new QCheckBox(QStringLiteral("显示下架商品"), &W);
       c->setObjectName(QStringLiteral("CheckBox1"));
       // The check box gets only the caption's own width, but the box's indicator also takes room,
       // so the caption runs past the right edge.
       c->setGeometry(10, 10, Width("显示下架商品"), 20);
     },
     "frmTest/CheckBox1 \"显示下架商品\" is cut"},
    {"a tab caption grown past its tab",
     [](QWidget& W) {
       auto* t = new TXWSkinTab(&W);
       t->setObjectName(QStringLiteral("XWSkinTab1"));
       t->setGeometry(0, 10, 400, 28);
       t->AddTab(QStringLiteral("购买请求(0)"));
       t->AddTab(QStringLiteral("服务请求(0)"));
       // The first tab's caption is replaced after both tabs were added, and the case expects the
       // longer caption to be reported cut.
       t->SetTabCaption(0, QStringLiteral("购买请求(1234567890)"));
     },
     "frmTest/XWSkinTab1 \"购买请求(1234567890)\" is cut"},
    {"a grid that shortens a long cell and shows its titles whole",
     [](QWidget& W) {
       auto* g = new QTableWidget(2, 2, &W);
       g->setObjectName(QStringLiteral("GrdGood"));
       g->setGeometry(10, 10, 300, 150);
       g->setHorizontalHeaderLabels({QStringLiteral("品名"), QStringLiteral("数量")});
       // An 80-pixel column holding a long cell text. A table view elides such text, so the reader
       // must mark it as shortened on purpose, while the short column titles fit.
       g->setColumnWidth(0, 80);
       g->setItem(0, 0, new QTableWidgetItem(QStringLiteral("康师傅红烧牛肉面（大桶装）")));
       g->setItem(0, 1, new QTableWidgetItem(QStringLiteral("2")));
     },
     ""},
    {"a grid whose column title is cut",
     [](QWidget& W) {
       auto* g = new QTableWidget(1, 2, &W);
       g->setObjectName(QStringLiteral("GrdGood"));
       g->setGeometry(10, 10, 300, 150);
       g->setHorizontalHeaderLabels({QStringLiteral("规定领用间隔"), QStringLiteral("数量")});
       // A 40-pixel column under a longer title. A header does not shorten on purpose, so it is a
       // cut. Only the quoted text is matched, not the path.
       g->setColumnWidth(0, 40);
     },
     "\"规定领用间隔\" is cut"},
    {"an editor laid over a grid's cell",
     [](QWidget& W) {
       auto* g = new QTableWidget(2, 1, &W);
       g->setObjectName(QStringLiteral("GrdWater"));
       g->setGeometry(10, 10, 300, 150);
       g->setItem(0, 0, new QTableWidgetItem(QStringLiteral("001522")));
       auto* e = new QLineEdit(QStringLiteral("001522"), &W);
       e->setObjectName(QStringLiteral("Edit1"));
       // The cell's rectangle is in viewport coordinates; mapTo brings its corner into the
       // window's coordinates.
       const QRect cell = g->visualRect(g->model()->index(0, 0));
       // Four pixels taller above and below, the editor covers the cell and the same text drawn
       // beneath it. The case expects no fault for this overlap, which is laid on purpose.
       e->setGeometry(QRect(g->viewport()->mapTo(&W, cell.topLeft()), cell.size()).adjusted(0, -4, 0, 4));
     },
     ""},
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const TCase& C, std::ostream* Os) { *Os << C.Name; }

class ScreenChecks : public ::testing::TestWithParam<TCase> {};

TEST_P(ScreenChecks, FindTheFaultOrNone) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  const TCase& c = GetParam();
  std::unique_ptr<QWidget> w = MakeWindow();
  c.Build(*w);
  // The TScreenCheck fields in order: both readers of this file's own widgets, no known cuts and
  // no captions.
  const std::string faults = Faults(*w, {{ReadSkinButton, ReadPictureOnly}, {}, {}});
  if (*c.Fault == '\0') {
    EXPECT_EQ(faults, "");
  } else {
    EXPECT_NE(faults.find(c.Fault), std::string::npos) << faults;
    // Exactly one newline means exactly one fault, so a case cannot pass while also raising an
    // unexpected fault.
    EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), 1) << faults;
  }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "a label that fits" becomes a_label_that_fits.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenChecks, ::testing::ValuesIn(kCases), [](const auto& Info) {
  std::string n;
  for (const char* p = Info.param.Name; *p != '\0'; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(ScreenCheck, AKnownCutIsLeftOutOfTheFitCheckOnly) {
  std::unique_ptr<QWidget> w = MakeWindow();
  Label(w.get(), "Label1", QStringLiteral("共有22首歌曲"), {10, 10, Width("共有22首歌曲") - 8, Height()});
  // Label2 is both cut and drawn with a code point the font lacks. Listed as a known cut, it must
  // still be reported for its font, and neither label may be reported cut.
  Label(w.get(), "Label2", QStringLiteral("会员\U0002A6D6"), {10, 40, Width("会员\U0002A6D6") - 8, Height()});
  const std::string faults = Faults(*w, {{}, {QStringLiteral("Label1"), QStringLiteral("Label2")}, {}});
  EXPECT_EQ(faults.find("Label1"), std::string::npos) << faults;
  EXPECT_NE(faults.find("frmTest/Label2 \"会员\U0002A6D6\": font"), std::string::npos) << faults;
  EXPECT_EQ(faults.find("is cut"), std::string::npos) << faults;
}

// A goods panel's captions, each listed, then one of them spoiled.
struct TCaptionCase {
  const char* Name;
  std::function<void(QWidget&)> Spoil;
  const char* Fault;  // the one expected report; empty: none
};

// Each Spoil changes the goods panel that the test below builds, with all its captions listed.
const TCaptionCase kCaptionCases[] = {
    {"every caption shown", [](QWidget&) {}, ""},
    {"a label emptied",
     [](QWidget& W) { W.findChild<QLabel*>(QStringLiteral("Label2"))->clear(); },
     "the caption \"实付金额：\" is not on screen"},
    {"a button's caption emptied",
     [](QWidget& W) { W.findChild<TLabelButton*>(QStringLiteral("LabelButton2"))->SetCaption(QString()); },
     "the caption \"请送货过来\" is not on screen"},
    {"a label hidden",
     [](QWidget& W) { W.findChild<QLabel*>(QStringLiteral("Label2"))->hide(); },
     "the caption \"实付金额：\" is not on screen"},
    {"one of two equal captions emptied",
     [](QWidget& W) { W.findChild<QLabel*>(QStringLiteral("Label4"))->clear(); },
     "the caption \"呼叫服务\" is on screen 1 of the 2 times listed"},
    {"a caption only among a closed list's choices",
     [](QWidget& W) {
       auto* c = W.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
       // The caption's text stays among the list's choices, but a closed list's other choices are
       // not on screen, so it counts as missing.
       c->insertItem(0, QStringLiteral("空"));
       c->setCurrentIndex(0);
     },
     "the caption \"饮料类\" is not on screen"},
};

void PrintTo(const TCaptionCase& C, std::ostream* Os) { *Os << C.Name; }

class ScreenCaptions : public ::testing::TestWithParam<TCaptionCase> {};

TEST_P(ScreenCaptions, AListedCaptionMustBeOnScreen) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  std::unique_ptr<QWidget> w = MakeWindow();
  // The leading blank is not listed in the caption, since blanks around a text do not count.
  Label(w.get(), "Label1", QStringLiteral(" 网吧公告"), {10, 10, Width(" 网吧公告"), Height()});
  Label(w.get(), "Label2", QStringLiteral("实付金额："), {10, 40, Width("实付金额："), Height()});
  Label(w.get(), "Label3", QStringLiteral("呼叫服务"), {10, 70, Width("呼叫服务"), Height()});
  // The same text twice, listed twice: clearing one of them gives "1 of the 2 times".
  Label(w.get(), "Label4", QStringLiteral("呼叫服务"), {10, 100, Width("呼叫服务"), Height()});
  auto* b = new TLabelButton(w.get());
  b->setObjectName(QStringLiteral("LabelButton2"));
  b->SetCaption(QStringLiteral("请送货过来"));
  b->setGeometry(200, 10, 88, 26);
  auto* c = new QComboBox(w.get());
  c->setObjectName(QStringLiteral("ComboBox1"));
  c->addItem(QStringLiteral("饮料类"));
  c->setGeometry(200, 60, 120, 24);
  GetParam().Spoil(*w);
  const std::string faults =
      Faults(*w, {{}, {}, {QStringLiteral("网吧公告"), QStringLiteral("实付金额："), QStringLiteral("呼叫服务"),
                            QStringLiteral("呼叫服务"), QStringLiteral("请送货过来"), QStringLiteral("饮料类")}});
  // An exact match, so the spoiled case must produce precisely its one report and nothing more.
  EXPECT_EQ(faults, *GetParam().Fault == '\0' ? std::string() : std::string(GetParam().Fault) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenCaptions, ::testing::ValuesIn(kCaptionCases), [](const auto& Info) {
  std::string n;
  for (const char* p = Info.param.Name; *p != '\0'; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return n;
});

TEST(ScreenCheck, ABlankPictureIsAFault) {
  QImage blank(50, 40, QImage::Format_RGB32);
  blank.fill(Qt::white);
  EXPECT_FALSE(cvtest::HasContent(blank));
  // With no widgets, the white window grabs flat, and that is its only fault.
  std::unique_ptr<QWidget> w = MakeWindow();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const std::vector<std::string> faults = cvtest::ScreenFaults(*w, w->grab().toImage());
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "the picture is one flat colour");
}

TEST(ScreenCheck, AReaderOfTheProgramsOwnWidgetGivesItsTexts) {
  std::unique_ptr<QWidget> w = MakeWindow();
  auto* own = new QWidget(w.get());
  own->setObjectName(QStringLiteral("RollLabel1"));
  own->setGeometry(10, 10, 100, 30);
  const cvtest::TTextReader reader = [own](const QWidget& W, std::vector<cvtest::TShownText>& Texts) {
    // The reader knows its widget by pointer and returns false for every other one, so the helper
    // reads those itself.
    if (&W != own) return false;
    Texts.push_back({&W, QStringLiteral("欢迎\U0002A6D6光临"), W.font(), W.rect(), Qt::AlignCenter, W.rect(), false});
    return true;
  };
  const std::vector<cvtest::TShownText> texts = cvtest::ShownTexts(*w, {reader});
  // Exactly one text: the window and the plain widget contribute none of their own.
  ASSERT_EQ(texts.size(), 1u);
  // Only the one code point is missing, so the Chinese font has every other character of the text.
  EXPECT_EQ(cvtest::MissingGlyphs(texts[0].Text, texts[0].Font), QList<char32_t>({U'\U0002A6D6'}));
}

TEST(ScreenCheck, ShownRowsAreTheCellsOfTheShownColumns) {
  QTableWidget g(2, 3);
  g.setHorizontalHeaderLabels({QStringLiteral("机器"), QStringLiteral("隐藏"), QStringLiteral("商品")});
  // The hidden middle column is left out of both the rows and the header.
  g.setColumnHidden(1, true);
  g.setItem(0, 0, new QTableWidgetItem(QStringLiteral("A018")));
  g.setItem(0, 1, new QTableWidgetItem(QStringLiteral("17")));
  g.setItem(0, 2, new QTableWidgetItem(QStringLiteral("可口可乐")));
  // Row 1 has no items, so its shown cells read as empty strings. The header titles are not a row.
  EXPECT_EQ(cvtest::ShownRows(g), (std::vector<std::vector<std::string>>{{"A018", "可口可乐"}, {"", ""}}));
  EXPECT_EQ(cvtest::ShownHeader(g), (std::vector<std::string>{"机器", "商品"}));
}

}  // namespace
