#pragma once
// List payloads as the station sends them, built by appending, so that a
// list of 100,000 rows costs no more than its bytes: for the seat's tests,
// its fake station and its benchmarks.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/commands.h"

namespace seattest {

// A list payload as the station sends it: iNum, then Rows rows of Section
// made by Row(i).
inline std::string ListText(const std::string& Section, int Rows, const std::function<std::string(int)>& Row) {
  std::string t = "[[Inf]]\r\niNum=" + std::to_string(Rows) + "\r\n[" + Section + "]\r\n";
  for (int i = 0; i < Rows; ++i) {
    t += std::to_string(i);
    t += '=';
    t += Row(i);
    t += "\r\n";
  }
  return t;
}

// The six lists with Rows rows each, one after the other, as a login brings
// them (the settings keep their 100 slots' worth of meaning: every song hour
// open). Services gets ServiceRows rows (default Rows).
inline std::vector<std::pair<uint16_t, std::string>> AllLists(int Rows, int ServiceRows = -1) {
  if (ServiceRows < 0) ServiceRows = Rows;
  auto n = [](int i) { return std::to_string(i); };
  return {
      {cmdNotices, ListText("Notices", Rows, [&](int i) { return "本周六通宵上网八折优惠，欢迎光临！第" + n(i) + "条"; })},
      {cmdMusics, ListText("Musics", Rows,
                           [&](int i) { return "一起走过的日子" + n(i) + ",流行,\\songs\\流行\\一起走过的日子" + n(i) + ".mp3"; })},
      {cmdGoods, ListText("Goods", Rows, [&](int i) { return "6901" + n(i) + ",可口可乐" + n(i) + ",瓶,3.5,饮料类,"; })},
      {cmdServices, ListText("Services", ServiceRows, [&](int i) { return "1,请给我一杯开水" + n(i); })},
      {cmdCltOpts, ListText("CltOpts", Rows, [](int i) { return i >= 10 && i < 34 ? std::string("1") : std::string("0"); })},
      {cmdSongs, ListText("Songs", Rows, [&](int i) { return "童年" + n(i) + ",B" + n(i % 100) + ",民谣"; })},
  };
}

}  // namespace seattest
