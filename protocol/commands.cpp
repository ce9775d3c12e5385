#include "protocol/commands.h"

#include <algorithm>

#include "protocol/ini_text.h"
#include "protocol/string_list.h"

namespace cv {

bool IsKnownCommand(uint16_t Command) {
  switch (Command) {
    case cmdHeartbeat: case cmdDisconnected: case cmdConnected:
    case cmdLogin: case cmdBuyGoods: case cmdRequestSong: case cmdCallService:
    case cmdSongs: case cmdNotices: case cmdMusics: case cmdGoods: case cmdServices: case cmdCltOpts:
      return true;
    default:
      return false;
  }
}

std::string TGoodsLine::ToCommaText() const {
  return JoinCommaText({Barcode, Name, Unit, Price, Quantity, Amount, Category, Promotion});
}

TGoodsLine TGoodsLine::FromCommaText(std::string_view Text) {
  std::vector<std::string> f = SplitCommaText(Text);
  f.resize(8);
  return TGoodsLine{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

std::string BuildListText(const std::string& Section, const std::vector<std::string>& Rows) {
  TIniFile32 ini;
  ini.WriteInteger(secInf, keyNum, static_cast<int>(Rows.size()));
  for (size_t i = 0; i < Rows.size(); ++i) ini.WriteString(Section, std::to_string(i), Rows[i]);
  return ini.GetText();
}

std::vector<std::string> ReadListRows(const std::string& Text, const std::string& Section, int MaxRows) {
  TIniFile32 ini;
  ini.SetText(Text);
  int n = std::clamp(ini.ReadInteger(secInf, keyNum, 0), 0, std::max(MaxRows, 0));
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(std::min(n, ini.Lines.Count())));
  const TIniRowIndex index(ini.Lines, Section);
  for (int i = 0; i < n; ++i) rows.emplace_back(index.Get(i));
  return rows;
}

}  // namespace cv
