// The main window around its lists: the listening port, the toolbar pages and their buttons,
// the hover frame, the status bar, the closing questions and the end of the session.
#include "tests/station/windows/main/main_window_fixture.h"

#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <QDialog>
#include <QTimer>

#include <fstream>

#include "base/program_version.h"
#include "controls/label_button.h"
#include "controls/status_bar.h"
#include "desktop/session_end.h"
#include "station/windows/common/modal_window.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/draw/lucky_draw_window.h"
#include "station/windows/main/lock_screen.h"

namespace mwtest {
namespace {

// Looks a toolbar button up by its object name; the result is null when no child has that name, so
// callers that use it directly rely on the name existing.
TPNGButton* Button(TfrmMainStation& W, const char* Name) {
  return W.findChild<TPNGButton*>(QString::fromLatin1(Name));
}

// The names of the buttons shown on a page, left to right.
std::vector<std::string> ShownButtons(TfrmMainStation& W, int Page) {
  // The page is switched through the window's own page-change handler first, so visibility
  // reflects that page; visible buttons are then sorted by x, so the names read left to right
  // whatever the order of ToolbarButtons.
  W.XWSkinPage1PageChangeEvent(W.XWSkinPage1, Page);
  std::vector<TPNGButton*> shown;
  for (TPNGButton* b : W.ToolbarButtons)
    if (b->isVisible()) shown.push_back(b);
  std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
  std::vector<std::string> names;
  for (TPNGButton* b : shown) names.push_back(b->objectName().toStdString());
  return names;
}

TEST_F(TMainWindowTest, ToolbarShowsTheButtonsWhoseWindowsAreBuilt) {
  Open();
  // The lock button ends pages 0 to 2 but is absent from page 3.
  EXPECT_EQ(ShownButtons(*Window, 0),
            std::vector<std::string>({"PNGLuckDraw", "PNGRecWater", "PNGCollar", "PNGLock"}));
  EXPECT_EQ(ShownButtons(*Window, 1),
            std::vector<std::string>({"PNGStatLuckDraw", "PNGDetailLuckDraw", "PNGStatSale", "PNGSaleOrder",
                                      "PNGSaleDistribute", "PNGStatWater", "PNGStatCollar", "PNGStatService",
                                      "PNGLock"}));
  EXPECT_EQ(ShownButtons(*Window, 2),
            std::vector<std::string>({"PNGSetGood", "PNGSetCollar", "PNGSetSong", "PNGBCTimer", "PNGSetNotice",
                                      "PNGServiceSet", "PNGSetStation", "PNGLock"}));
  EXPECT_EQ(ShownButtons(*Window, 3), std::vector<std::string>({"PNGHome", "PNGConsult", "PNGBbs", "PNGFeedBack"}));
  TPNGButton* home = Button(*Window, "PNGHome");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->text(), "Vessamo主页");
  EXPECT_EQ(home->height(), 59);
  // The width is checked against the caption's advance in the button's own font, so a longer
  // caption or wider font fails here rather than against a fixed number.
  EXPECT_GE(home->width(), home->fontMetrics().horizontalAdvance(home->text())) << "its caption is not cut";
  EXPECT_EQ(Button(*Window, "PNGConsult")->size(), QSize(60, 59));
  EXPECT_FALSE(home->Picture().isNull());
  // Four items, matching the four pages stepped through above (0 to 3).
  EXPECT_EQ(Window->XWSkinPage1->ItemCount(), 4);
  EXPECT_EQ(Window->XWSkinPage1->Item(3).Caption, "关于Vessamo");
}

// The daily-work buttons open their windows modally over the main window; the draw lists the
// seat that logged in over the network.
TEST_F(TMainWindowTest, DrawAndLockButtonsOpenTheirWindows) {
  // The prize file is written before Open so the draw finds a prize; binary mode keeps the CRLF
  // ending as given.
  std::ofstream(ProgramDir() / "奖品.txt", std::ios::binary) << "网费50元\r\n";  // else the draw reports it
  Open();
  auto seat = Seat("A018");
  std::vector<std::string> listed;
  QString lockTitle;
  // A zero-delay timer fires once the modal loop started by the click below is spinning, so the
  // lambda sees the draw window as the active modal widget; Escape ends that loop and mouseClick
  // returns.
  QTimer::singleShot(0, [&] {
    auto* draw = qobject_cast<TfrmLuckDraw*>(QApplication::activeModalWidget());
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->parentWidget(), Window.get());
    QTest::mouseClick(draw->LabelButton1, Qt::LeftButton);
    // Row 0 of GrdCom is its header, so the seats are read from row 1 on.
    for (int r = 1; r < draw->GrdCom->RowCount(); ++r) listed.push_back(draw->GrdCom->Cells(0, r).toStdString());
    QTest::keyClick(draw, Qt::Key_Escape);
  });
  QTest::mouseClick(Button(*Window, "PNGLuckDraw"), Qt::LeftButton);
  EXPECT_EQ(listed, std::vector<std::string>({"A018"}));
  QTimer::singleShot(0, [&] {
    auto* lock = qobject_cast<TfrmLock*>(QApplication::activeModalWidget());
    ASSERT_NE(lock, nullptr);
    lockTitle = lock->windowTitle();
    QTest::keyClick(lock, Qt::Key_Escape);
  });
  QTest::mouseClick(Button(*Window, "PNGLock"), Qt::LeftButton);
  EXPECT_EQ(lockTitle, "锁定工作站");
  // Boxes collects the intercepted message boxes; empty means neither window reported anything.
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TMainWindowTest, WebButtonsOpenThePagesOfTheConfiguredSite) {
  // The four web buttons open the site's root and three paths under it, in click order.
  Open({"https://www.example.com/"});
  Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, 3);
  for (const char* name : {"PNGHome", "PNGConsult", "PNGBbs", "PNGFeedBack"})
    QTest::mouseClick(Button(*Window, name), Qt::LeftButton);
  EXPECT_EQ(OpenedPages, std::vector<std::string>({"https://www.example.com/", "https://www.example.com/usercenter/login.aspx",
                                                   "https://www.example.com/bbs/", "https://www.example.com/BBS/forums/3.aspx"}));
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(TMainWindowTest, WebButtonWithoutASiteSaysWhereToSetIt) {
  // An ftp address does not count as a site: nothing opens and one information box names
  // StnCfg.txt.
  Open({"ftp://www.example.com"});
  Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, 3);
  QTest::mouseClick(Button(*Window, "PNGBbs"), Qt::LeftButton);
  EXPECT_TRUE(OpenedPages.empty());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("StnCfg.txt"), std::string::npos);
  // Masking with 0xF0 keeps only the bits compared with the icon constant, so other flag bits of
  // the box do not affect the check.
  EXPECT_EQ(Boxes[0].Flags & 0xF0, cv::MB_ICONINFORMATION);
}

TEST_F(TMainWindowTest, HoverFrameFollowsThePointerAcrossButtonsAndGoesWithThePage) {
  Open();
  Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, 3);
  TPNGButton* home = Button(*Window, "PNGHome");
  TPNGButton* bbs = Button(*Window, "PNGBbs");
  QEvent leave(QEvent::Leave);
  // One enter event is reused for both buttons; sendEvent delivers it at once, so each expectation
  // sees its effect.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(home, &enter);
  EXPECT_TRUE(Window->pngMove->isVisible());
  // The frame sits 2 pixels outside the hovered button on every side: a 60x59 button gives a 64x63
  // frame.
  EXPECT_EQ(Window->pngMove->geometry(), home->geometry().adjusted(-2, -2, 2, 2));
  QApplication::sendEvent(home, &leave);
  EXPECT_FALSE(Window->pngMove->isVisible());
  QApplication::sendEvent(bbs, &enter);
  EXPECT_EQ(Window->pngMove->geometry(), bbs->geometry().adjusted(-2, -2, 2, 2));
  EXPECT_TRUE(Window->pngMove->isVisible());
  // Changing page hides the frame although no Leave was sent to bbs.
  Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, 0);
  EXPECT_FALSE(Window->pngMove->isVisible());
}

TEST_F(TMainWindowTest, StatusBarShowsTheVersionAndTheStartTime) {
  Open();
  ASSERT_EQ(Window->XWStatusBar1->Count(), 2);
  // The version text comes from the same formatter the program uses, so no version number is fixed
  // in the test; both panels end in four spaces.
  EXPECT_EQ(Window->XWStatusBar1->PanelText(0).toStdString(),
            "版本号：V" + cv::FormatVersionText(cv::ProgramVersion(), true) + "    ");
  EXPECT_EQ(Window->XWStatusBar1->PanelText(1), "启动时间：2026-12-14 09:30:15    ");
  EXPECT_EQ(Window->windowTitle(), "CorvaneVessamo工作站");
}

// The port is taken by another program: the operator is told which port, and the window opens.
TEST_F(TMainWindowTest, AFailedListenIsShownAndTheWindowStillOpens) {
  // Binding to port 0 lets the system pick a free port; getsockname reads back which one, and the
  // listening socket keeps it taken while the window starts.
  const int blocker = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(blocker, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = 0;
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(blocker, 1), 0);
  socklen_t len = sizeof a;
  getsockname(blocker, reinterpret_cast<sockaddr*>(&a), &len);
  const uint16_t taken = ntohs(a.sin_port);

  // The window is built here instead of through Open so WriteConfig can name the taken port first;
  // the blocker closes only after show, when the listen attempt has already failed.
  StartService();
  WriteConfig(taken);
  Window = std::make_unique<TfrmMainStation>(TMainStationContext::FromStation(ProgramDir().string()));
  Window->show();
  close(blocker);
  EXPECT_FALSE(Window->Listening());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find(std::to_string(taken)), std::string::npos) << Boxes[0].Text;
  EXPECT_TRUE(Window->isVisible());
  // Two rows in GrdAskGood show that start-up went on past the failed listen.
  EXPECT_EQ(Window->GrdAskGood->RowCount(), 2) << "the rest of the start-up ran";
}

// An error in the window's set-up (a table missing) is shown; the window opens as far as it was
// built.
TEST_F(TMainWindowTest, AnErrorInTheSetUpLeavesTheWindowAsFarAsItWasBuilt) {
  // Dropping T5 before Open makes set-up fail on that table; the listener, the three tabs and
  // GrdAskGood still stand afterwards.
  Exec("DROP TABLE T5;");
  Open();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("T5"), std::string::npos) << Boxes[0].Text;
  EXPECT_TRUE(Window->Listening());
  EXPECT_EQ(Window->XWSkinTab1->ItemCount(), 3);
  EXPECT_TRUE(Window->GrdAskGood->isVisible());
}

TEST_F(TMainWindowTest, ClosingAsksTheSongQuestionWhileSongsWait) {
  Open();
  // A queued request with a song puts a row in the song list; WMRequestArrived takes it in at
  // once, which makes closing ask the song question rather than the general one.
  Queue({"\r\n[[Inf]]\r\nsCom=A018\r\nsName=稻香\r\nsFile=/music/流行/稻香.mp3\r\nsType=流行\r\nCmd=10203\r\n"
         "dtNow=2026-12-14 09:00:00:000\r\n"});
  Window->WMRequestArrived();
  // Answer gives the reply to each box; No must keep the window shown and the listener up.
  Answer = [](const TBox&) { return cv::IDNO; };
  Window->close();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "关闭工作站可能导致顾客点播的歌曲丢失，请确认是否继续关闭工作站？");
  // MB_TOPMOST is masked off so the check holds whether or not the box is made topmost.
  EXPECT_EQ(Boxes[0].Flags & ~cv::MB_TOPMOST, 292u);
  EXPECT_TRUE(Window->isVisible()) << "No keeps the station running";
  EXPECT_TRUE(Window->Listening());
}

TEST_F(TMainWindowTest, ClosingAsksTheGeneralQuestionAndYesCloses) {
  Open();
  // A Yes to the single general question is enough to hide the window.
  Answer = [](const TBox&) { return cv::IDYES; };
  Window->close();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "关闭工作站会导致顾客无法购买商品、点播歌曲、呼叫服务，请确认是否继续关闭工作站？");
  EXPECT_FALSE(Window->isVisible());
}

// The desktop's log-out (here SIGTERM) while a management window is open: the event loop ends,
// no question is asked, and a later closing asks none either.
TEST_F(TMainWindowTest, LogOutEndsTheLoopPastAModalWindowWithoutAQuestion) {
  Open();
  // The handler is installed before SIGTERM is raised below, so the signal becomes a session end
  // instead of ending the test process.
  cv::InstallSessionEndHandler();
  class TProbe : public QDialog {
   public:
    explicit TProbe(QWidget* Owner) : QDialog(Owner) {}
    // Because reject does nothing, Escape or a close cannot end this dialog; only the session end
    // can break its modal loop.
    void reject() override {}  // refuses to close, as a lock screen does
   protected:
    void showEvent(QShowEvent* E) override {
      QDialog::showEvent(E);
      // SIGTERM is raised only after the dialog is shown, so the signal arrives while its modal
      // loop is nested inside the main loop.
      QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    }
  };
  bool modalEnded = false;
  QTimer::singleShot(0, [&] {
    cv::ShowModal<TProbe>(Window.get());
    modalEnded = true;
  });
  QTimer guard;
  guard.setSingleShot(true);
  // If the session end never stops the loop, the guard makes exec return 99 after 20 seconds, so a
  // hang fails the check instead of blocking the run.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(20000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  // modalEnded is set only when ShowModal returns, which shows the nested loop was left as well as
  // the outer one.
  EXPECT_TRUE(modalEnded);
  EXPECT_TRUE(cv::SessionEnding());
  // With SessionEnding true, closing hides the window and Boxes stays empty: no question is asked.
  Window->close();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace mwtest
