#pragma once
// The station's answers to seat requests: the login answer, the purchase,
// song and service-call answer texts. Built by the station's request
// handlers; the seat shows them as they come.
//
// Thread contract: every function is safe from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/commands.h"

namespace cv {

// Login answer: the request's own text with sIP and AdUrl appended to its information section.
std::string BuildLoginAnswer(std::string_view RequestText, std::string_view IP, std::string_view AdUrl);

// Purchase answer lines (each followed by CR LF). Quantities are right-aligned
// in 6 bytes of the wire code page (a Chinese character counts two) and never cut.
// Stored false: the closing line names ErrorMessage.
std::string BuildBuyAnswer(const std::vector<TGoodsLine>& Lines, bool Stored, std::string_view ErrorMessage);

// Answer to an accepted song request (RetCode 0).
std::string BuildSongAnswer(std::string_view SongName, std::string_view Category);
// Answer to a song request in a closed hour (RetCode 1): the open hours in
// ascending order, each as "<hour>点", separated by one blank; followed by CR LF.
std::string BuildClosedHourAnswer(const std::vector<int>& OpenHours);
inline constexpr uint16_t retClosedHour = 1;
// Answers to a song request that breaks one of the seat's own rules (RetCode
// retRefused), each followed by CR LF: the seat's songs waiting reached Limit;
// the same song again within Minutes; the queue is full.
std::string BuildSongSeatFullAnswer(int Limit);
std::string BuildSongRepeatAnswer(int Minutes);
std::string BuildSongQueueFullAnswer();
inline constexpr uint16_t retRefused = 1;

// Answer to a service call (no line break).
std::string BuildCallAnswer(bool Stored, std::string_view ErrorMessage);
// Answer to a call of the same problem sooner than the interval allows (no line break).
std::string BuildCallTooSoonAnswer();

}  // namespace cv
