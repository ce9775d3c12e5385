#pragma once
// The window messages that the core posts to the programs' main windows
// through cv::IMessageSink, with what their parameters carry. Both programs
// use the same numbers, so a message id never means two things.

#include <cstdint>

inline constexpr std::uint32_t WM_USER = 0x0400;

// Station: a request text was appended to RequestTexts. wParam the kind
// (below), lParam the seat's client id. The window reads the kind from the
// text's "Cmd", not from wParam.
inline constexpr std::uint32_t WM_REQUESTARRIVED = WM_USER + 1000;  // 2024
inline constexpr std::intptr_t rkPurchase = 1;
inline constexpr std::intptr_t rkSong = 2;
inline constexpr std::intptr_t rkServiceCall = 3;

// Seat: the station connection was lost. wParam inet_addr(StationIP), lParam
// StationPort.
inline constexpr std::uint32_t WM_STATIONLOST = WM_USER + 1002;  // 2026

// Seat: a list of the station arrived. wParam the kind (below). Kind 0: all
// six lists complete for the first time, lParam the kind whose arrival
// completed them. Kinds 1-4: lParam 1 when the list changed, else 0. Kinds 5
// and 6: lParam always 1.
inline constexpr std::uint32_t WM_LISTARRIVED = WM_USER + 1003;  // 2027
enum TListKind : int {
  lkAll = 0,
  lkNotices = 1,
  lkMusics = 2,
  lkGoods = 3,
  lkServices = 4,
  lkCltOpts = 5,
  lkSongs = 6,
};
