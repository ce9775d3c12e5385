// Reads arbitrary received text as the payload readers do: code page
// conversion, INI lines, integer/float keys, comma-text rows. Then checks that
// writing a read value back cannot add lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/ini_text.h"
#include "protocol/text_numbers.h"
#include "protocol/gbk_codec.h"
#include "protocol/commands.h"
#include "protocol/currency.h"
#include "protocol/string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  // Reused from input to input, as a connection reuses its own: their line
  // lists keep their capacity.
  static TIniFile32 ini, out, back;
  static TStringList fields, again;
  SetIniText(reinterpret_cast<const char*>(Data), static_cast<int>(Size), ini);
  const std::string utf8 = cv::GbkToUtf8(ini.GetText());
  ini.SetText(utf8);

  (void)ini.ReadInteger(cv::secInf, cv::keyNum, 0);
  (void)ini.ReadInteger(cv::secInf, cv::keyCallType, 0);
  const double f = ini.ReadFloat(cv::secInf, cv::keyCheckMny, 0);
  cv::TCurrency money;
  (void)cv::TCurrency::FromDouble(f, money);
  const std::string com = ini.ReadString(cv::secInf, cv::keyCom, "");

  for (const std::string& row : cv::ReadListRows(utf8, cv::secGoods, 64)) {
    fields.SetCommaText(row);
    // Writing and reading again gives the same fields.
    again.SetCommaText(fields.GetCommaText());
    if (again.Items != fields.Items) abort();
    (void)cv::TGoodsLine::FromCommaText(row);
  }

  // The raw input as a value: one line, read back as written (trimmed).
  const std::string value(reinterpret_cast<const char*>(Data), Size);
  out.Lines.Clear();
  out.WriteString(cv::secInf, cv::keyMemo, value);
  out.WriteString(cv::secInf, cv::keyCom, com);
  if (out.Lines.Count() != 4) abort();
  back.SetText(out.GetText());
  if (back.Lines.Count() != 4) abort();
  if (back.ReadString(cv::secInf, cv::keyCom, "") != std::string(cv::TrimText(com))) abort();
  for (TIniFile32* f : {&ini, &out, &back}) f->Lines.Clear();
  fields.Clear();
  again.Clear();
  return 0;
}
