#pragma once
// The main window's own captions, which every picture of it must show (tests/support/
// screen_checks.h): the title, the toolbar's pages and the first page's buttons, the right-hand
// panel, the start time on the status bar; and those of each request list and of the song panel.

#include <QString>

#include <initializer_list>
#include <vector>

namespace mwtest {

// Captions and then more.
inline std::vector<QString> With(std::vector<QString> Captions, std::initializer_list<QString> More) {
  Captions.insert(Captions.end(), More.begin(), More.end());
  return Captions;
}

// In every picture of the window, whatever list is in front. "广播" twice: the staff call's and
// the empty seats' announcement.
inline std::vector<QString> MainWindowCaptions() {
  return {"CorvaneVessamo工作站", "营业事项", "报表统计", "系统设置", "关于Vessamo", "网吧抽奖", "水电记录", "易耗领用",
          "锁定软件", "呼叫同事", "请", "到", "号机", "广播", "空机广播", "提示语在前", "提示语在后", "机号：", "广播",
          "注：多个机号请用“.”分隔", "即时广播", "删除", "增加", "启动时间：2026-12-14 09:30:15"};
}

inline std::vector<QString> PurchaseListCaptions() {
  return With(MainWindowCaptions(), {"机器", "商品", "数量", "金额", "时间", "备注", "已付款", "撤消"});
}

inline std::vector<QString> CallListCaptions() {
  return With(MainWindowCaptions(), {"机器名", "时间", "呼叫类型", "备注", "操作"});
}

// Pause is the pause button's caption: "暂停", or "继续" while paused.
inline std::vector<QString> SongPanelCaptions(const QString& Pause) {
  return With(MainWindowCaptions(), {"点播歌曲", "类别", "点播时间", "机器", "取消", "下表是点歌列表，右边为控制栏", "清空",
                                     Pause, "歌曲音量：", "呼叫音量："});
}

}  // namespace mwtest
