// The station address dialog: its check table, and CltCfg.dat written from it,
// read back and refused when damaged.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "controls/label_button.h"
#include "protocol/zlib_codec.h"
#include "seat/core/seat_config.h"
#include "seat/windows/address_dialog.h"
#include "controls/text_limit.h"
#include "tests/seat/windows/seat_window_fixture.h"
#include "tests/support/drawn_without.h"

namespace seatwin {
namespace {

// These are the exact texts the table expects, compared as a whole list in order.
constexpr const char* kBadIP = "您输入的IP地址为无效IP地址，请重新输入！";
constexpr const char* kBadPort = "您输入的端口为无效端口，请注意：端口号须为从1024到49151的数字";
constexpr const char* kLocal = "请注意：您输入的IP地址为127.0.0.1，则要求客户端和工作站必须同一机器运行！";
constexpr const char* kNotDefault =
    "系统默认端口是7788，您输入的不是系统默认值。避免客户端不能运行，请记住手动修改工作站安装目录下StnCfg.txt！";

// Boxes holds the message boxes in the order they appear. An empty list means no box was shown.
struct Case {
  const char* IP;
  const char* Port;
  std::vector<std::string> Boxes;
  bool Accepted;
};

TEST(AddressDialog, ChecksTheAddressThenThePortThenGivesItsNotices) {
  const Case cases[] = {
      {"192.168.1.20", "7788", {}, true},
      {"abc", "7788", {kBadIP}, false},
      {"192.168.1", "7788", {kBadIP}, false},
      {"10.1", "7788", {kBadIP}, false},
      {"192.168.001.010", "7788", {kBadIP}, false},
      {"192.168.1.20 ", "7788", {kBadIP}, false},
      {"255.255.255.255", "7788", {kBadIP}, false},
      {"", "7788", {kBadIP}, false},
      {"192.168.1.20", "1023", {kBadPort}, false},
      {"192.168.1.20", "1024", {kNotDefault}, true},
      {"192.168.1.20", "49151", {kNotDefault}, true},
      {"192.168.1.20", "49152", {kBadPort}, false},
      {"192.168.1.20", "08000", {kNotDefault}, true},
      {"192.168.1.20", "port", {kBadPort}, false},
      {"127.0.0.1", "7788", {kLocal}, true},
      {"127.0.0.1", "8000", {kLocal, kNotDefault}, true},
      {"abc", "1", {kBadIP}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.IP) + " / " + c.Port);
    // A new recorder for each case makes Texts start empty, and its destructor removes the back
    // end again.
    TBoxRecorder boxes;
    TfrmOptSet dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.Edit1->setText(c.IP);
    dialog.Edit2->setText(c.Port);
    dialog.LabelButton1Click();
    EXPECT_EQ(boxes.Texts, c.Boxes);
    // The low byte of the flags holds the icon. When no box was shown, LastFlags stays 0.
    EXPECT_EQ(boxes.LastFlags & 0xFF, c.Boxes.empty() ? 0u : cv::MB_ICONINFORMATION);
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.Accepted);
    if (!c.Accepted) {
      EXPECT_TRUE(dialog.isVisible()) << "stays open";
      // The first box names the field that failed, because the address is checked first. That box
      // is left with all its text selected and with focus.
      QLineEdit* box = c.Boxes[0] == kBadIP ? dialog.Edit1 : dialog.Edit2;
      EXPECT_EQ(box->selectedText(), box->text());
      EXPECT_TRUE(box->hasFocus());
    }
  }
}

TEST(AddressDialog, OpensWithTheDefaultsAndCancelEndsIt) {
  TfrmOptSet dialog;
  EXPECT_EQ(dialog.Edit1->text(), "192.168.1.1");
  EXPECT_EQ(dialog.Edit2->text(), "7788");
  EXPECT_EQ(dialog.size(), QSize(355, 199));
  // exec runs its own event loop. The zero timer fires inside that loop and presses cancel, so
  // exec returns Rejected.
  QTimer::singleShot(0, &dialog, [&] { dialog.LabelButton2Click(); });
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

// Where a widget leaves its mark in the dialog's picture: the pixels that change when the
// dialog is drawn without it (without its texts, for a text).
QRect Ink(const QWidget& Dialog, const QWidget& Widget, cvtest::TLeftOut What) {
  // The dialog is drawn twice: once with the widget whole, once without What. The ink is the
  // bounding box of every pixel that differs, and it stays empty if none does.
  const QImage with = cvtest::DrawnWithout(Dialog, Widget, cvtest::TLeftOut::Nothing, Dialog.rect());
  const QImage without = cvtest::DrawnWithout(Dialog, Widget, What, Dialog.rect());
  QRect ink;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
  return ink;
}

TEST(AddressDialog, AThinRuleUnderlinesTheCaptionAboveTheAddress) {
  TfrmOptSet dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const QRect caption = Ink(dialog, *dialog.Label3, cvtest::TLeftOut::Texts);
  const QRect rule = Ink(dialog, *dialog.Label4, cvtest::TLeftOut::Everything);
  ASSERT_FALSE(caption.isEmpty()) << "the caption shows";
  ASSERT_FALSE(rule.isEmpty()) << "the rule shows";
  // A line, under the caption's characters and above the address box, from where the caption
  // starts and along most of it.
  EXPECT_LE(rule.height(), 2);
  // The rule lies between the caption's lowest ink and the address box. It starts within 3 pixels
  // of the caption and covers at least half its width.
  EXPECT_GT(rule.top(), caption.bottom());
  EXPECT_LT(rule.bottom(), dialog.Edit1->geometry().top());
  EXPECT_LE(std::abs(rule.left() - caption.left()), 3);
  EXPECT_GE(rule.width(), caption.width() / 2);
  EXPECT_LE(rule.right(), caption.right() + 3);
}

// The limits count code-page-936 bytes, as the old boxes did: a Chinese
// character takes two. A paste that goes beyond is cut there, on a
// character, and what stood in the box stays.
TEST(AddressDialog, BoxLimitsCountBytesAndAPasteIsCutAtTheLimit) {
  struct Case {
    const char* Before;
    int Cursor;  // where the paste goes
    const char* Pasted;
    const char* After;
  };
  const Case ip[] = {
      {"", 0, "一二三四五六七八九十", "一二三四五六七"},  // 14 bytes: the 8th character would make 16
      {"192.168.1.1", 11, "一二三四五", "192.168.1.1一二"},
      {"192.168.1.1", 0, "一二三四五", "一二192.168.1.1"},
      {"", 0, "192.168.100.2001234", "192.168.100.200"},
      {"1", 1, "a一b", "1a一b"},
  };
  for (const Case& c : ip) {
    SCOPED_TRACE(c.Pasted);
    TfrmOptSet dialog;
    dialog.Edit1->setText(c.Before);
    dialog.Edit1->setCursorPosition(c.Cursor);
    dialog.Edit1->insert(QString::fromUtf8(c.Pasted));
    EXPECT_EQ(dialog.Edit1->text(), QString::fromUtf8(c.After));
    EXPECT_LE(cv::Cp936Length(dialog.Edit1->text()), 15);
  }
  TfrmOptSet dialog;
  dialog.Edit2->clear();
  // Typed as an input method hands characters over: one key event each.
  for (const QChar ch : QStringLiteral("端口8")) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(dialog.Edit2, &press);
  }
  // The port box takes 5 bytes: two Chinese characters at 2 bytes each, plus "8".
  EXPECT_EQ(dialog.Edit2->text(), "端口8") << "typed: five bytes";
  QTest::keyClicks(dialog.Edit2, "9");
  EXPECT_EQ(dialog.Edit2->text(), "端口8") << "the sixth byte is refused";
  dialog.Edit2->clear();
  dialog.Edit2->insert("7788123");
  // "7788123" is cut at the fifth byte.
  EXPECT_EQ(dialog.Edit2->text(), "77881");
}

class AddressFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    Home = Dir.path().toStdString() + "/";
    // The real dialog, answered as a person would: type, then confirm or cancel.
    cv::SetAddressDialog([this](std::string& IP, std::string& Port) {
      ++Asked;
      bool confirmed = false;
      QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TfrmOptSet*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        d->Edit1->setText(TypedIP);
        d->Edit2->setText(TypedPort);
        if (Confirm)
          d->LabelButton1Click();
        else
          d->LabelButton2Click();
      });
      confirmed = cv::AskStationAddress(IP, Port);
      return confirmed;
    });
  }
  // The hook is cleared so later tests don't reach this fixture's dialog.
  void TearDown() override { cv::SetAddressDialog(nullptr); }
  std::string FileBytes() {
    std::ifstream f(Home + "CltCfg.dat", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  QTemporaryDir Dir;
  std::string Home;
  TBoxRecorder Boxes;
  int Asked = 0;
  // The port is typed as "08000" so the test shows it stored as 8000.
  QString TypedIP = "192.168.0.8", TypedPort = "08000";
  bool Confirm = true;
};

TEST_F(AddressFile, IsWrittenFromTheDialogAndReadBackWithoutAsking) {
  // With no file yet, loading asks once and writes the file from the dialog.
  ASSERT_TRUE(LoadClientConfig(Home));
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(CltStationIP, "192.168.0.8");
  EXPECT_EQ(CltStationPort, 8000);
  std::string text;
  const std::string bytes = FileBytes();
  // The file holds the address and port as CRLF-ended lines, compressed with zlib.
  ASSERT_TRUE(cv::ZDecompress(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text, 4096));
  EXPECT_EQ(text, "192.168.0.8\r\n8000\r\n");
  // Clearing the address shows that the second value comes from the file.
  CltStationIP.clear();
  ASSERT_TRUE(LoadClientConfig(Home));
  EXPECT_EQ(Asked, 1) << "read back without asking";
  EXPECT_EQ(CltStationIP, "192.168.0.8");
  EXPECT_EQ(CltStationPort, 8000);
}

TEST_F(AddressFile, ADamagedFileOrAnAddressTheConnectCannotUseIsAskedForAgain) {
  // Four cases: bytes that don't decompress, then well-formed files whose addresses the dialog
  // itself refuses (short, zero-padded, empty).
  const std::string damaged[] = {
      std::string("\x78\x9c garbage that is not a zlib stream"),
      cv::BuildClientConfig("192.168.1", 7788),
      cv::BuildClientConfig("192.168.001.010", 7788),
      cv::BuildClientConfig("", 7788),
  };
  for (const std::string& bytes : damaged) {
    WriteFile(Home + "CltCfg.dat", bytes);
    const int before = Asked;
    ASSERT_TRUE(LoadClientConfig(Home));
    // Each bad file causes exactly one more question, and the typed address replaces the bad one.
    EXPECT_EQ(Asked, before + 1);
    EXPECT_EQ(CltStationIP, "192.168.0.8");
  }
}

TEST_F(AddressFile, CancellingEndsWithoutWritingTheFile) {
  Confirm = false;
  // Cancelling makes the load fail and leaves no CltCfg.dat behind.
  EXPECT_FALSE(LoadClientConfig(Home));
  EXPECT_FALSE(std::ifstream(Home + "CltCfg.dat").good());
}

}  // namespace
}  // namespace seatwin
