/*
 * Builds the texts the station sends back to seats. The login answer rewrites the request's own
 * INI text; the other answers are fixed UTF-8 phrases with the caller's values inserted.
 */
#include "protocol/answers.h"

#include <algorithm>

#include "protocol/gbk_codec.h"
#include "protocol/ini_text.h"

namespace cv {

// Parses the request as INI, writes IP and AdUrl into the information section and returns the
// whole text, so every other key of the request travels back too.
std::string BuildLoginAnswer(std::string_view RequestText, std::string_view IP, std::string_view AdUrl) {
  TIniFile32 ini;
  ini.SetText(RequestText);
  ini.WriteString(secInf, keyIP, std::string(IP));
  ini.WriteString(secInf, keyAdUrl, std::string(AdUrl));
  return ini.GetText();
}

namespace {

// Right-aligns Text in a field of Width bytes of the wire code page; never cuts.
std::string RightAlign(std::string_view Text, size_t Width) {
  // Width is measured in wire-code-page bytes: "数量" counts 4, so it gets 2 leading blanks in a
  // field of 6; text wider than Width gets no padding and is kept whole.
  size_t w = GbkWidth(Text);
  std::string r(w < Width ? Width - w : 0, ' ');
  r += Text;
  return r;
}

}  // namespace

std::string BuildBuyAnswer(const std::vector<TGoodsLine>& Lines, bool Stored, std::string_view ErrorMessage) {
  // The count is the number of goods lines, not the sum of their quantities.
  std::string r = "已收到您点购的商品： 共" + std::to_string(Lines.size()) + "个\r\n";
  r += RightAlign("数量", 6) + "  品名\r\n";
  for (const TGoodsLine& g : Lines) r += RightAlign(g.Quantity, 6) + "  " + g.Name + "\r\n";
  r += "\r\n";
  if (Stored)
    r += "请稍等，工作人员稍后就送到您位置上！";
  else
    r += "购买失败，发生如下异常：" + std::string(ErrorMessage);
  r += "\r\n";
  return r;
}

std::string BuildSongAnswer(std::string_view SongName, std::string_view Category) {
  std::string r = "\r\n  已收到您点播的歌曲：\r\n\r\n    歌曲：";
  r += SongName;
  r += "\r\n\r\n    类别：";
  r += Category;
  r += "\r\n\r\n  将按点播先后顺序播放，请注意收听！\r\n";
  return r;
}

std::string BuildClosedHourAnswer(const std::vector<int>& OpenHours) {
  // The input is copied and then sorted and deduplicated: {9, 8, 9, 25} yields "8点 9点", with 25
  // skipped as out of range; when no hour is valid, only the base sentence and CR LF remain.
  std::vector<int> hours = OpenHours;
  std::sort(hours.begin(), hours.end());
  hours.erase(std::unique(hours.begin(), hours.end()), hours.end());
  std::string list;
  for (int h : hours) {
    if (h < 0 || h > 23) continue;
    if (!list.empty()) list += ' ';
    list += std::to_string(h) + "点";
  }
  std::string r = "本网吧在时段未开放点歌";
  if (!list.empty()) r += "，开发时段如下：" + list;
  return r + "\r\n";
}

std::string BuildSongSeatFullAnswer(int Limit) {
  return "系统规定：一次只能点播" + std::to_string(Limit) + "首歌曲，请稍后再点播！\r\n";
}

std::string BuildSongRepeatAnswer(int Minutes) {
  return "系统规定：在" + std::to_string(Minutes) + "分钟内不能重复点播同一首歌曲，请稍后再点播！\r\n";
}

std::string BuildSongQueueFullAnswer() { return "当前点播歌曲太多了，避免点播的歌曲久等不播，请稍后再点播！\r\n"; }

std::string BuildCallTooSoonAnswer() { return "呼叫服务不能频繁点击，谢谢支持！"; }

std::string BuildCallAnswer(bool Stored, std::string_view ErrorMessage) {
  if (Stored) return "已收到，马上就有工作人员过来为您服务！";
  return "呼叫失败，发生如下异常：" + std::string(ErrorMessage);
}

}  // namespace cv
