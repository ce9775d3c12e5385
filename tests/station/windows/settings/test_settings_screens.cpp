// Pictures of the song library, timed-announcement and settings windows for a person to look at
// (build/screens), each with what a café would have in it, and what each must show: the rows it
// was given with their counts, its own captions, the picked row, the settings as stored, every
// text whole in a font that has it.
#include "tests/station/windows/settings/settings_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <fmt/format.h>

#include <algorithm>

#include "controls/label_button.h"
#include "station/windows/common/picture_button.h"
#include "station/windows/settings/song_library_editor.h"
#include "station/windows/settings/station_settings_window.h"
#include "station/windows/settings/timed_announcement_editor.h"
#include "tests/station/windows/common/screen_shots.h"

namespace settest {
namespace {

using TRows = std::vector<std::vector<std::string>>;

// Every test here must find a font for Simplified Chinese and must end with no message box raised.
class SettingsScreensTest : public TSettingsWindowTest {
 protected:
  void SetUp() override {
    TSettingsWindowTest::SetUp();
    // An ASSERT in SetUp stops the test before its body runs, so no picture is saved with text
    // that no font can draw.
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  }
  void TearDown() override {
    // Google Test evaluates the streamed text only when the expectation fails, so Boxes.front() is
    // read only when Boxes holds at least one box.
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    TSettingsWindowTest::TearDown();
  }
};

// The library holds 22 songs in five categories, one with a long title, so the picture shows a
// full grid and its count label.
TEST_F(SettingsScreensTest, SongLibraryWithACafesSongs) {
  struct TSong {
    const char* Name;
    const char* Category;
  };
  const TSong songs[] = {
      {"月亮代表我的心", "经典老歌"}, {"甜蜜蜜", "经典老歌"},   {"我只在乎你", "经典老歌"},     {"稻香", "流行"},
      {"青花瓷", "流行"},             {"晴天", "流行"},         {"七里香", "流行"},             {"爱情转移", "流行"},
      {"十年", "流行"},               {"江南", "流行"},         {"童话", "流行"},               {"后来", "流行"},
      {"小幸运（电影《我的少女时代》主题曲）", "影视金曲"},     {"成都", "民谣"},               {"南山南", "民谣"},
      {"Yesterday Once More", "英文"}, {"My Heart Will Go On", "英文"}, {"Hotel California", "英文"},
      {"传奇", "流行"},               {"老男孩", "流行"},       {"平凡之路", "流行"},           {"演员", "流行"},
  };
  std::string sql = "INSERT INTO T4(F1, F2, F3) VALUES";
  TRows expected;
  for (const TSong& s : songs) {
    const std::string path = fmt::format("/home/wangba/音乐/{}/{}.mp3", s.Category, s.Name);
    // The separator is empty only for the first song, whose address equals the array's start, and
    // a comma for each later one, so the statement stays one valid VALUES list.
    sql += fmt::format("{}('{}', '{}', '{}')", &s == songs ? "" : ",", s.Name, s.Category, path);
    // Each expected row ends with the grid's delete column text, which the database does not hold.
    expected.push_back({s.Name, s.Category, path, "删除"});
  }
  Exec(sql);
  TfrmSongMgr w(nullptr, Context());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The grid treats row 0 as the header, so the picked row is the fourth song shown; it appears
  // highlighted in the picture and is checked again after the captions.
  w.GrdSong->SetRow(4);
  // StationCheck takes the texts the picture must show whole, the song count among them.
  cvtest::SaveScreen(w, QStringLiteral("song_library_editor"),
                     cvtest::StationCheck({"歌曲管理", "新增歌曲", "删除歌曲", "目录添加", "重新刷新", "共有22首歌曲", "歌曲", "类别",
                                           "歌曲文件", "删除"}));

  EXPECT_EQ(w.windowTitle(), "歌曲管理");
  EXPECT_EQ(w.PNGSetStation->text(), "新增歌曲");
  EXPECT_EQ(w.PNGSetClient->text(), "删除歌曲");
  EXPECT_EQ(w.PNGSetSong->text(), "目录添加");
  EXPECT_EQ(w.PNGSetNotice->text(), "重新刷新");
  EXPECT_EQ(w.Label1->text(), "共有22首歌曲");
  EXPECT_EQ(cvtest::ShownHeader(*w.GrdSong), (std::vector<std::string>{"歌曲", "类别", "歌曲文件", "删除"}));
  // Every song, grouped by category.
  TRows shown = cvtest::GridRows(*w.GrdSong);
  // Collects each category when it first starts a run of rows; meeting a category already
  // collected means its songs are split by another category.
  std::vector<std::string> categories;
  for (const std::vector<std::string>& row : shown)
    if (categories.empty() || categories.back() != row[1]) {
      // For example, the rows 流行, 英文, 流行 collect 流行 and 英文, then meet 流行 again, which is already
      // counted once, so the expectation fails.
      EXPECT_EQ(std::count(categories.begin(), categories.end(), row[1]), 0) << "the songs of " << row[1] << " are apart";
      categories.push_back(row[1]);
    }
  // Both sides are sorted because only grouping is required; the order of songs within a category
  // is not fixed by the test.
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(w.GrdSong->Row(), 4);
}

TEST_F(SettingsScreensTest, TimedAnnouncementsOfADay) {
  // The last subject is shorter than its file's name, so the grid must show the subject rather
  // than the file.
  Exec("INSERT INTO T8(F1, F2, F3) VALUES"
       " ('08:00', '开门营业，欢迎光临', '\\定时播音\\开门营业.wav'),"
       " ('12:00', '午餐时间，本店提供快餐外卖', '\\定时播音\\午餐.wav'),"
       " ('18:00', '晚餐时间，本店提供快餐外卖', '\\定时播音\\晚餐.wav'),"
       " ('21:30', '请勿吸烟，注意防火安全', '\\定时播音\\禁止吸烟.wav'),"
       " ('22:00', '未成年人请离场', '\\定时播音\\未成年人.mp3'),"
       " ('23:00', '整点报时', '\\定时播音\\整点.wav'),"
       " ('23:30', '通宵包夜开始，请到前台办理', '\\定时播音\\通宵包夜开始，请到前台办理手续并保管好随身物品.wav')");
  TfrmBCTimer w(nullptr, Context());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Index 22 of the hour box reads "22", and the interval box takes free text, so the add line in
  // the picture reads 22时00分 with an interval of 30.
  w.ComboBox1->setCurrentIndex(22);
  w.ComboBox3->setEditText(QStringLiteral("30"));
  w.GrdBCTimer->SetRow(3);
  cvtest::SaveScreen(w, QStringLiteral("timed_announcement_editor"),
                     cvtest::StationCheck({"定时广播设置", "时间", "主题", "播放", "删除", "播音时间：", "时", "分", "间隔",
                                           "分钟，用于批量添加", "添加"}));

  EXPECT_EQ(w.windowTitle(), "定时广播设置");
  EXPECT_EQ(cvtest::ShownHeader(*w.GrdBCTimer), (std::vector<std::string>{"时间", "主题", "播放", "删除"}));
  // The day's schedule in time order.
  EXPECT_EQ(cvtest::GridRows(*w.GrdBCTimer), (TRows{{"08:00", "开门营业，欢迎光临", "播放", "删除"},
                                                    {"12:00", "午餐时间，本店提供快餐外卖", "播放", "删除"},
                                                    {"18:00", "晚餐时间，本店提供快餐外卖", "播放", "删除"},
                                                    {"21:30", "请勿吸烟，注意防火安全", "播放", "删除"},
                                                    {"22:00", "未成年人请离场", "播放", "删除"},
                                                    {"23:00", "整点报时", "播放", "删除"},
                                                    {"23:30", "通宵包夜开始，请到前台办理", "播放", "删除"}}));
  EXPECT_EQ(w.GrdBCTimer->Row(), 3);
  // The add line reads "播音时间：22时00分 间隔30分钟，用于批量添加".
  EXPECT_EQ(w.Label1->text(), "播音时间：");
  EXPECT_EQ(w.ComboBox1->currentText(), "22");
  EXPECT_EQ(w.Label2->text(), "时");
  EXPECT_EQ(w.ComboBox2->currentText(), "00");
  EXPECT_EQ(w.Label3->text(), "分");
  EXPECT_EQ(w.Label4->text(), "间隔");
  EXPECT_EQ(w.ComboBox3->currentText(), "30");
  EXPECT_EQ(w.Label5->text(), "分钟，用于批量添加");
  EXPECT_EQ(w.LabelButton1->Caption(), "添加");
}

TEST_F(SettingsScreensTest, StationSettingsAsDelivered) {
  // Rows 13 to 18 hold the song-request hours 2 to 7 (the row id minus 11), cleared here, and row
  // 1 holds the first prompt file.
  Exec("UPDATE T12 SET F2 = '0' WHERE F0 BETWEEN 13 AND 18; UPDATE T12 SET F2 = '1' WHERE F0 = 36;"
       "UPDATE T12 SET F2 = '\\其它播音\\男声\\请网管到.wav' WHERE F0 = 1");
  TfrmStationSet w(nullptr, Context());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  std::vector<QString> captions{
      "工作站设置", "客户呼叫前后置提示音", "呼叫网管前置提示音：", "呼叫网管后置提示音：", "呼叫服务员前置提示音：",
      "呼叫服务员后置提示音：", "呼叫技术员前置提示音：", "呼叫技术员后置提示音：", "购买商品请求前置提示音：",
      "购买商品请求后置提示音：", "播放点歌前置提示音：", "播放点歌后置提示音：", "客户呼叫常规选项", "启用语音播放",
      "一次呼叫播放两次（不勾选播放一次）", "完整播放（如A018 直接播出 A 1 8）", "数值播放（如A018B123 只播出 1 8）",
      "两次呼叫最小时间间隔", "秒", "强制购买商品，必须填写付款金额", "点歌选项", "请勾选允许客户点歌的时段",
      "允许客户端一次最多点", "首歌曲", "在", "分钟内不能重复点同一首歌", "保存", "放弃"};
  // Each of the 24 hour boxes is captioned by its hour, 0 to 23, and each caption must appear in
  // the picture.
  for (int hour = 0; hour < 24; ++hour) captions.push_back(QString::number(hour));
  cvtest::SaveScreen(w, QStringLiteral("station_settings_window"), cvtest::StationCheck(captions));

  EXPECT_EQ(w.windowTitle(), "工作站设置");
  EXPECT_EQ(w.GroupBox1->title(), "客户呼叫前后置提示音");
  EXPECT_EQ(w.GroupBox2->title(), "客户呼叫常规选项");
  EXPECT_EQ(w.GroupBox3->title(), "点歌选项");
  // The prompt files as stored.
  const std::vector<std::string> prompts{"\\其它播音\\男声\\请网管到.wav", "\\其它播音\\号机.wav",
                                         "\\其它播音\\请服务员到.wav",     "\\其它播音\\号机.wav",
                                         "\\其它播音\\请技术员到.wav",     "\\其它播音\\号机.wav",
                                         "\\其它播音\\提示.wav",           "\\其它播音\\号机.wav",
                                         "\\其它播音\\请服务员到.wav",     "\\其它播音\\号机.wav"};
  // Prompt edits have ids 1 to 10 and take prompts[id - 1]; only the first differs from the
  // delivered value, because of the update above.
  for (int id = 1; id <= 10; ++id) {
    ASSERT_NE(w.PromptEdit(id), nullptr) << id;
    EXPECT_EQ(w.PromptEdit(id)->text().toStdString(), prompts[size_t(id - 1)]) << id;
  }
  // The hours 2 to 7 closed to song requests, the others open, each box captioned by its hour.
  for (int id = 11; id <= 34; ++id) {
    ASSERT_NE(w.HourBox(id), nullptr) << id;
    EXPECT_EQ(w.HourBox(id)->text(), QString::number(id - 11));
    // Id 12 is hour 1 and stays checked; id 13 is hour 2 and was cleared; id 19 is hour 8 and is
    // checked again.
    EXPECT_EQ(w.HourBox(id)->isChecked(), id < 13 || id > 18) << "hour " << id - 11;
  }
  EXPECT_EQ(w.Edit11->text(), "2");
  EXPECT_TRUE(w.CheckBox1->isChecked());
  EXPECT_EQ(w.CheckBox1->text(), "启用语音播放");
  EXPECT_FALSE(w.CheckBox2->isChecked());
  EXPECT_EQ(w.CheckBox2->text(), "一次呼叫播放两次（不勾选播放一次）");
  EXPECT_FALSE(w.RadioButton1->isChecked());
  EXPECT_TRUE(w.RadioButton2->isChecked());
  EXPECT_EQ(w.RadioButton1->text(), "完整播放（如A018 直接播出 A 1 8）");
  EXPECT_EQ(w.RadioButton2->text(), "数值播放（如A018B123 只播出 1 8）");
  EXPECT_EQ(w.Edit12->text(), "30");
  EXPECT_FALSE(w.CheckBox27->isChecked());
  EXPECT_EQ(w.CheckBox27->text(), "强制购买商品，必须填写付款金额");
  EXPECT_EQ(w.Edit13->text(), "15");
  EXPECT_EQ(w.LabelButton1->Caption(), "保存");
  EXPECT_EQ(w.LabelButton2->Caption(), "放弃");
}

}  // namespace
}  // namespace settest
