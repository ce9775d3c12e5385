// Pictures of the song library, timed-announcement and settings windows for a person to look at
// (build/screens), each with what a café would have in it.
#include "tests/station/windows/settings/settings_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>

#include <fmt/format.h>

#include <set>

#include "station/windows/settings/song_library_editor.h"
#include "station/windows/settings/station_settings_window.h"
#include "station/windows/settings/timed_announcement_editor.h"

namespace settest {
namespace {

// Writes the window's picture to build/screens/<Name>.png; a picture of one flat colour fails.
void Shoot(QWidget& Window, const char* Name) {
  const QImage image = Window.grab().toImage();
  std::set<QRgb> colours;
  for (int y = 0; y < image.height() && colours.size() < 3; y += 4)
    for (int x = 0; x < image.width() && colours.size() < 3; x += 4) colours.insert(image.pixel(x, y));
  EXPECT_GE(colours.size(), 3u) << Name << " looks blank";
  QDir().mkpath(QStringLiteral(CV_BINARY_DIR "/screens"));
  EXPECT_TRUE(image.save(QStringLiteral(CV_BINARY_DIR "/screens/%1.png").arg(QString::fromLatin1(Name)), "PNG")) << Name;
}

class SettingsScreensTest : public TSettingsWindowTest {
 protected:
  void SetUp() override {
    TSettingsWindowTest::SetUp();
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) << "no font for Chinese text";
  }
};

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
  for (const TSong& s : songs)
    sql += fmt::format("{}('{}', '{}', '/home/wangba/音乐/{}/{}.mp3')", &s == songs ? "" : ",", s.Name, s.Category,
                       s.Category, s.Name);
  Exec(sql);
  TfrmSongMgr w(nullptr, Context());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.GrdSong->SetRow(4);
  Shoot(w, "song_library_editor");
}

TEST_F(SettingsScreensTest, TimedAnnouncementsOfADay) {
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
  w.ComboBox1->setCurrentIndex(22);
  w.ComboBox3->setEditText(QStringLiteral("30"));
  w.GrdBCTimer->SetRow(3);
  Shoot(w, "timed_announcement_editor");
}

TEST_F(SettingsScreensTest, StationSettingsAsDelivered) {
  Exec("UPDATE T12 SET F2 = '0' WHERE F0 BETWEEN 13 AND 18; UPDATE T12 SET F2 = '1' WHERE F0 = 36;"
       "UPDATE T12 SET F2 = '\\其它播音\\男声\\请网管到前台.wav' WHERE F0 = 1");
  TfrmStationSet w(nullptr, Context());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  Shoot(w, "station_settings_window");
}

}  // namespace
}  // namespace settest
