// Arbitrary bytes as an X server's reply to the connection set-up (every prefix of it, as it
// arrives) and as an authority file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop/x_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  // Until the reply is decided more bytes are wanted; once it is, more do not change it.
  for (size_t n = 0; n <= bytes.size(); ++n) {
    const cv::TXSetupReply r = cv::ReadXSetupReply(bytes.substr(0, n));
    if (r.State == cv::TXSetupReply::Incomplete) {
      if (r.Length <= n) std::abort();
      continue;
    }
    if (r.Text.data() != nullptr && (r.Text.data() < bytes.data() || r.Text.data() + r.Text.size() > bytes.data() + n))
      std::abort();
    if (cv::ReadXSetupReply(bytes).State != r.State) std::abort();
    break;
  }
  for (const unsigned family : {cv::kXFamilyLocal, cv::kXFamilyInternet, cv::kXFamilyWild}) {
    const cv::TXAuthorisation a = cv::PickXAuthorisation(bytes, family, "host", 0);
    if (a.NotSent && (!a.Name.empty() || !a.Data.empty())) std::abort();
    if (a.Name.size() > bytes.size() || a.Data.size() > bytes.size()) std::abort();
    const std::string request = cv::XSetupRequest(a);
    if (request.size() % 4 != 0 || request.size() < 12) std::abort();
  }
  return 0;
}
