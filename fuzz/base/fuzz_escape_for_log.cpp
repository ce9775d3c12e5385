// Received bytes quoted in a log line must come out as printable, well-formed
// UTF-8 of bounded length, whatever they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/log.h"

namespace {

bool WellFormedUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Sequence length from the lead byte's high bits: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3,
    // 11110xxx 4; any other lead, such as a stray continuation byte, gives 0.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Leads C0 and C1 only start overlong two-byte forms, and leads above F4 go past U+10FFFF.
    if (len == 0 || i + len > s.size() || (len == 2 && c < 0xC2) || c > 0xF4) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the length bound, 0 to 255, and the rest is the text to escape.
  const std::size_t maxLen = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string out = cv::EscapeForLog(bytes, maxLen);
  for (unsigned char c : out) {
    if (c < 0x20 || c == 0x7F) std::abort();
  }
  if (!WellFormedUtf8(out)) std::abort();
  // Allows four bytes per unit of maxLen plus 32 of slack: a maxLen of 10 allows up to 72 bytes.
  if (out.size() > 4 * maxLen + 32) std::abort();
  return 0;
}
