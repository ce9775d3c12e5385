// Each editor opens from its toolbar button on the main window, modally, and goes when closed.
#include "tests/station/windows/main/main_window_fixture.h"

#include <QDialog>
#include <QTimer>

#include <fstream>

#include "station/windows/common/picture_button.h"

namespace mwtest {
namespace {

TEST_F(TMainWindowTest, EachEditorOpensFromItsToolbarButton) {
  std::ofstream(ProgramDir() / "员工.txt", std::ios::binary) << "张三\r\n";  // else the taking window reports it
  Open();
  struct TCase {
    int Page;
    const char* Button;
    const char* Window;  // object name of the window it opens
    const char* Caption;
  };
  const TCase cases[] = {
      {0, "PNGRecWater", "frmRecWater", "水电度数记录"},
      {0, "PNGCollar", "frmTakeCollar", "领用易耗品"},
      {2, "PNGSetGood", "frmGoodSet", "商品定义"},
      {2, "PNGSetCollar", "frmCollarSet", "易耗品定义"},
      {2, "PNGSetNotice", "frmNoticeSet", "公告设置                     最多可以录入10条"},
      {2, "PNGServiceSet", "frmServiceSet", "呼叫问题设置                     最多可以录入10条"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button);
    Window->XWSkinPage1PageChangeEvent(Window->XWSkinPage1, c.Page);
    auto* button = Window->findChild<TPNGButton*>(QString::fromLatin1(c.Button));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QString opened, caption;
    QWidget* parent = nullptr;
    // The window runs its own loop; the timer looks at it from inside and closes it.
    QTimer::singleShot(0, [&] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        opened = w->objectName();
        caption = w->windowTitle();
        parent = w->parentWidget();
        static_cast<QDialog*>(w)->reject();
      }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, c.Window);
    EXPECT_EQ(caption, c.Caption);
    EXPECT_EQ(parent, Window.get());
    EXPECT_EQ(Window->findChildren<QDialog*>().size(), 0) << "freed when closed";
  }
  EXPECT_TRUE(Boxes.empty());
}

}  // namespace
}  // namespace mwtest
