// What the lucky draw reads from outside: a member file (any bytes, UTF-8 or GB18030) becomes
// card numbers, and a card number or a seat name becomes the names of the sound files that speak
// it. Checks that a card is never empty and never holds a line break, and that every sound file
// stays inside the sound folder: a plain file name, never a path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/text_file.h"
#include "station/windows/draw/luck_draw_rules.h"

namespace {

void CheckFiles(const std::vector<std::string>& Files) {
  for (const std::string& f : Files) {
    if (f.size() <= 4 || f.compare(f.size() - 4, 4, ".wav") != 0) std::abort();
    const std::string_view stem(f.data(), f.size() - 4);
    if (stem.find('/') != std::string_view::npos || stem.find('\\') != std::string_view::npos) std::abort();
    if (stem.find('\0') != std::string_view::npos) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > 1 << 16) return 0;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  // As the window reads a member file (decoded), and the raw bytes as they stand.
  for (const std::string& text : {cv::DecodeLegacyText(bytes), bytes}) {
    const std::vector<std::string> lines = cv::SplitTextLines(text);
    const std::vector<std::string> cards = cv::MemberCards(lines);
    if (cards.size() > lines.size()) std::abort();
    for (const std::string& card : cards) {
      if (card.empty() || card.find('\n') != std::string::npos) std::abort();
      CheckFiles(cv::WinnerVoiceFiles(card, true, false, "一等奖"));
    }
  }
  // The raw bytes as a seat name (the service hands over what a seat sent, decoded).
  const std::string name = cv::DecodeLegacyText(bytes.substr(0, 64));
  for (bool full : {false, true}) CheckFiles(cv::WinnerVoiceFiles(name, false, full, "一等奖"));
  return 0;
}
