// Writes a picture of the gallery to the build folder, for a person to look at, and checks what
// it must show: every window's caption and controls with their Chinese texts whole, in a font
// that has their characters.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/dialog_frame.h"
#include "controls/label_button.h"
#include "controls/nav_bar.h"
#include "controls/page_strips.h"
#include "controls/status_bar.h"
#include "tests/support/screen_checks.h"
#include "tools/control_gallery/control_gallery.h"

namespace {

std::vector<std::string> Captions(const TXWSkinPageBase& Strip) {
  std::vector<std::string> c;
  for (int i = 0; i < Strip.ItemCount(); ++i) c.push_back(Strip.Item(i).Caption.toStdString());
  return c;
}

// The captions of the label buttons shown on W, left to right.
std::vector<std::string> Buttons(const QWidget& W) {
  std::vector<const TLabelButton*> shown;
  for (const TLabelButton* b : W.findChildren<const TLabelButton*>(QString(), Qt::FindDirectChildrenOnly))
    if (b->isVisibleTo(&W)) shown.push_back(b);
  std::sort(shown.begin(), shown.end(), [](const TLabelButton* A, const TLabelButton* B) { return A->x() < B->x(); });
  std::vector<std::string> c;
  for (const TLabelButton* b : shown) c.push_back(b->Caption().toStdString());
  return c;
}

TEST(Gallery, ScreenshotWithChineseCaptions) {
  ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
      << "no font for Chinese text (fonts-wqy-microhei)";
  auto gallery = cv::CreateGallery();
  ASSERT_EQ(gallery->Windows.size(), 4u);
  for (auto& w : gallery->Windows) {
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  for (auto& w : gallery->Windows)
    EXPECT_TRUE(cvtest::ShowsEverythingWhole(*w, w->grab().toImage())) << w->windowTitle().toStdString();

  // The main window: its pages with the first page's buttons, the titled panels, the tabs and
  // the status line's four texts.
  QWidget& main = *gallery->Windows[0];
  EXPECT_EQ(main.windowTitle(), "网吧前台管理 - 控件一览");
  const auto* pages = main.findChild<const TXWSkinPage*>();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(Captions(*pages), (std::vector<std::string>{"服务与点歌", "商品管理", "统计报表", "系统设置"}));
  EXPECT_EQ(Buttons(*pages), (std::vector<std::string>{"歌曲库", "定时播音", "抽奖", "锁屏"}));
  const auto* tabs = main.findChild<const TXWSkinTab*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(Captions(*tabs), (std::vector<std::string>{"全部请求", "未处理", "已处理", "歌曲队列"}));
  std::vector<std::string> panels;
  for (const TXWNavBar* n : main.findChildren<const TXWNavBar*>()) panels.push_back(n->Caption().toStdString());
  EXPECT_EQ(panels, (std::vector<std::string>{"呼叫服务", "播音控制"}));
  const auto* status = main.findChild<const TXWStatusBar*>();
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->Count(), 4);
  EXPECT_EQ(status->PanelText(0), "就绪");
  EXPECT_EQ(status->PanelText(1), "在线座位:12");
  EXPECT_EQ(status->PanelText(2), "歌曲队列: 3");
  EXPECT_EQ(status->PanelText(3), "2026-12-14 06:00");

  // The three dialog frames, each with its two buttons; the plain dialog's second one greyed.
  const std::vector<std::pair<std::string, TFormMode>> dialogs{
      {"站点地址设置", fmTool}, {"提示对话框", fmDialog}, {"歌曲库编辑", fmSizeable}};
  for (size_t i = 0; i < dialogs.size(); ++i) {
    QWidget& d = *gallery->Windows[i + 1];
    EXPECT_EQ(d.windowTitle().toStdString(), dialogs[i].first);
    const auto* frame = d.findChild<const TXWSkinForm*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->FormMode(), dialogs[i].second);
    EXPECT_EQ(Buttons(d), (std::vector<std::string>{"确定", "取消"}));
    const auto buttons = d.findChildren<const TLabelButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->isEnabled() && buttons[1]->isEnabled(), dialogs[i].second != fmDialog) << dialogs[i].first;
  }

  const QImage shot = cv::GrabGallery(*gallery);
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(cvtest::HasContent(shot));
  EXPECT_GE(shot.width(), 820 + 340);
  const QString path = QStringLiteral(CV_BINARY_DIR "/controls-gallery.png");
  EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
}

}  // namespace
