// The song library, timed-announcement and settings windows open from their buttons on the main
// window's "系统设置" page, modally, and are gone again when they close.
#include "tests/station/windows/main/main_window_fixture.h"

#include <QDialog>
#include <QTimer>

#include "station/windows/common/picture_button.h"
#include "station/windows/main/toolbar_buttons.h"

namespace mwtest {
namespace {

// The three buttons are checked one after another on the same window, so each pass must leave no
// dialog behind for the next.
TEST_F(TMainWindowTest, SettingsPageButtonsOpenTheirWindowsModally) {
  Open();
  // Turns the page control to page 2 through its change handler; the buttons below are only
  // visible once that page is shown.
  Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, 2);
  struct TCase {
    const char* Button;
    const char* Window;
    const char* Title;
  };
  for (const TCase& c : {TCase{"PNGSetSong", "frmSongMgr", "歌曲管理"}, TCase{"PNGBCTimer", "frmBCTimer", "定时广播设置"},
                         TCase{"PNGSetStation", "frmStationSet", "工作站设置"}}) {
    auto* button = Window->findChild<TPNGButton*>(QString::fromLatin1(c.Button));
    ASSERT_NE(button, nullptr) << c.Button;
    EXPECT_TRUE(button->isVisible()) << c.Button;
    std::string opened, title;
    bool modal = false, owned = false;
    // A zero-delay timer fires inside the modal loop the click starts, since the click does not
    // return until the dialog closes; it records the active modal dialog and rejects it.
    QTimer::singleShot(0, [&] {
      QWidget* w = QApplication::activeModalWidget();
      ASSERT_NE(w, nullptr);
      opened = w->objectName().toStdString();
      title = w->windowTitle().toStdString();
      modal = w->isModal();
      owned = w->parentWidget() == Window.get();
      // Rejecting ends the modal loop; without it the click below would never return.
      static_cast<QDialog*>(w)->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, c.Window);
    EXPECT_EQ(title, c.Title);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(owned) << "the main window owns it";
    // No dialog child is left on the window once the modal loop has returned.
    EXPECT_TRUE(Window->findChildren<QDialog*>().isEmpty()) << "freed when closed";
  }
  // Boxes holds the message boxes shown, so none appeared while the windows opened and closed.
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace mwtest
