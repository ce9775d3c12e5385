#include "protocol/commands.h"

#include <algorithm>
#include <string>
#include <utility>

#include "protocol/gbk_codec.h"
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

bool IsInProcessCommand(uint16_t Command) { return Command == cmdConnected || Command == cmdDisconnected; }

std::string TGoodsLine::ToCommaText() const {
  return JoinCommaText({Barcode, Name, Unit, Price, Quantity, Amount, Category, Promotion});
}

TGoodsLine TGoodsLine::FromCommaText(std::string_view Text) {
  std::vector<std::string> f = SplitCommaText(Text);
  f.resize(8);
  return TGoodsLine{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
}

std::string BuildListText(const std::string& Section, const std::vector<std::string>& Rows) {
  TListTextBuilder list(Section);
  size_t bytes = 0;
  for (const std::string& r : Rows) bytes += r.size();
  list.Reserve(Rows.size(), bytes);
  for (const std::string& r : Rows) list.Add(r);
  std::string text;
  list.Take(text);
  return text;
}

namespace {

// The digits of the largest row count a head is written for.
constexpr size_t kCountDigits = 20;

}  // namespace

TListTextBuilder::TListTextBuilder(std::string Section)
    : Section_(std::move(Section)), Gap_(Head(0).size() + kCountDigits + Head(1).size()) {
  Text_.assign(Gap_, ' ');
}

void TListTextBuilder::Reserve(size_t Rows, size_t Bytes) {
  // A row's line adds its number, '=' and the line break to its value.
  Text_.reserve(Gap_ + Bytes + Rows * (std::to_string(Rows).size() + 3));
  Ends_.reserve(Rows);
}

void TListTextBuilder::Add(std::string_view Row) {
  // Written through TIniFile32, each row would search every line before it
  // for its key: minutes for a song library of 100,000.
  AppendIniKey(Text_, std::to_string(Ends_.size()), Row);
  Ends_.push_back(Text_.size());
}

std::string TListTextBuilder::Head(size_t Rows) const {
  std::string head;
  AppendIniSection(head, secInf);
  AppendIniKey(head, keyNum, std::to_string(Rows));
  if (Rows > 0) AppendIniSection(head, Section_);
  return head;
}

size_t TListTextBuilder::Take(std::string& Text, size_t MaxRows, size_t MaxWireBytes) {
  size_t n = std::min(Ends_.size(), MaxRows);
  const auto rowsEnd = [&](size_t k) { return k == 0 ? Gap_ : Ends_[k - 1]; };
  // A text never takes more bytes in the wire code page than in UTF-8: when
  // the UTF-8 text fits, so does the text on the wire, and nothing needs
  // converting. Otherwise each row is measured by itself (rows never share a
  // character: a line break stands between two) until the bound is passed.
  if (MaxWireBytes != SIZE_MAX && Head(n).size() + rowsEnd(n) - Gap_ > MaxWireBytes) {
    // The head's width changes only with the number of digits of its row
    // count: it is measured again at 1, 10, 100 ... rows.
    size_t wire = 0;
    size_t headWire = 0;
    size_t nextHeadWire = 1;
    size_t k = 0;
    for (; k < n; ++k) {
      wire += GbkWidth(std::string_view(Text_).substr(rowsEnd(k), rowsEnd(k + 1) - rowsEnd(k)));
      if (k + 1 == nextHeadWire) {
        headWire = GbkWidth(Head(k + 1));
        nextHeadWire *= 10;
      }
      if (headWire + wire > MaxWireBytes) break;
    }
    n = k;
  }
  // The head goes into the room left for it in front of the rows (which
  // shift within the text where the head is not that size): the text is
  // never copied into a second buffer.
  Text_.resize(rowsEnd(n));
  Text_.replace(0, Gap_, Head(n));
  Text = std::move(Text_);
  Text_.assign(Gap_, ' ');
  Ends_.clear();
  return n;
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
