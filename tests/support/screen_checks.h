#pragma once
// Checks of what a window shows, for the widget tests that take its picture. A picture is for a
// person to look at; these checks say in the test what the picture must show:
//  - every text the window draws has all its characters in the font it is drawn in
//    (QFontMetrics::inFontUcs4): no empty boxes for a rare character;
//  - no text is cut: it fits the room its widget gives it and lies inside every widget around
//    it, unless the widget shortens texts on purpose (a grid's ellipsis, a scrolling box);
//  - no two texts are drawn over each other, and none under a picture;
//  - every text on screen leaves its mark: the window drawn again without that widget's texts
//    differs from it in the text's place (a text in its background's colour, one clipped away or
//    not drawn at all leaves none, on a flat or a skinned background alike); a picture the same,
//    the window drawn without the widget;
//  - the picture is not one flat colour;
//  - every caption the test lists (the window's own words: title, labels, buttons, tabs, column
//    titles) is among the texts on screen: the checks above read only texts that exist, so a
//    caption emptied, hidden or never set would pass them all.
// They read the standard Qt widgets and the skinned controls of controls/, which both programs
// use; a test adds readers for widgets of its own program (TTextReader).
//
// Main (GUI) thread only.

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace cvtest {

// One text a widget draws.
struct TShownText {
  const QWidget* Widget = nullptr;  // the widget that draws it
  QString Text;                     // as drawn: a password box's mask, not the password
  QFont Font;
  // Where the widget places the text, in the widget's own coordinates, and how (Qt::Alignment,
  // with Qt::TextWordWrap for wrapped text). Empty: the text is not on screen now (a choice of
  // a closed list, a row scrolled away), and only its characters are checked.
  QRect Place;
  int Flags = int(Qt::AlignLeft | Qt::AlignVCenter);
  // Where it must stay to be read whole; empty: Place.
  QRect Room;
  // The widget shortens a text that does not fit on purpose and shows it whole another way (a
  // grid's ellipsis and tool tip, a box that scrolls): not a cut.
  bool Shortens = false;
  // A picture, not a text (a picture button): Text only names it (its tool tip); Place is where
  // it is drawn, which no text may cover. Its characters are not checked.
  bool Picture = false;
  // The widget paints the text from a picture it made beforehand (a scrolling label's frame),
  // so the text cannot be left out of a drawing: its place need only hold two colours.
  bool FromPicture = false;
};

// Reads the texts of a widget the helper does not know, or knows only in part. Returns true
// when it has read the widget (the helper then reads nothing more of it, but does go on to its
// children).
using TTextReader = std::function<bool(const QWidget& Widget, std::vector<TShownText>& Texts)>;

// Every text the visible widgets of Window draw (Window included), readers first.
std::vector<TShownText> ShownTexts(const QWidget& Window, const std::vector<TTextReader>& Readers = {});

// The code points of Text that Font cannot draw; white space and line breaks are not drawn.
QList<char32_t> MissingGlyphs(const QString& Text, const QFont& Font);

// Where a shown text is drawn: its widget's path from the window (object names, or class names
// where a widget has none) and the text itself.
std::string Describe(const QWidget& Window, const TShownText& Text);

struct TScreenCheck {
  std::vector<TTextReader> Readers;
  // Texts whose cut is a known fault of the window, left out of the fit check (and only of it)
  // until the window is mended: each entry is a widget's object name. Every entry needs a
  // comment at its use that names the fault.
  std::vector<QString> KnownCuts;
  // The captions the window must show, each as many times as it is listed: a fault when fewer
  // texts on screen read so (blanks around a text do not count). A caption drawn where nothing
  // of it shows is the fault of the mark check.
  std::vector<QString> Captions;
};

// What is wrong with what Window shows, one sentence each; Picture is Window's grab. Empty when
// all is well.
std::vector<std::string> ScreenFaults(const QWidget& Window, const QImage& Picture, const TScreenCheck& Check = {});

// Succeeds when ScreenFaults finds nothing; else fails with every fault, one per line.
::testing::AssertionResult ShowsEverythingWhole(const QWidget& Window, const QImage& Picture,
                                                const TScreenCheck& Check = {});

// A picture that is not one flat colour.
bool HasContent(const QImage& Image);

// The rows of an item view as the operator reads them: every row of its model, each with the
// text of every column the view shows (UTF-8), in order. A header row is not among them.
std::vector<std::vector<std::string>> ShownRows(const QAbstractItemView& View);
// The titles of the columns an item view shows, in order.
std::vector<std::string> ShownHeader(const QAbstractItemView& View);

}  // namespace cvtest
