#include "desktop/x_setup.h"

namespace cv {
namespace {

constexpr std::string_view kCookie = "MIT-MAGIC-COOKIE-1";
// The kind the library prefers to a cookie.
constexpr std::string_view kXdmAuthorisation = "XDM-AUTHORIZATION-1";

constexpr unsigned char kReplyFailed = 0;
constexpr unsigned char kReplySuccess = 1;
constexpr unsigned char kReplyAuthenticate = 2;
constexpr size_t kReplyHead = 8;
// A success's fixed part after the head.
constexpr size_t kSuccessFixed = 32;

unsigned Byte(std::string_view S, size_t At) { return static_cast<unsigned char>(S[At]); }
unsigned Be16(std::string_view S, size_t At) { return Byte(S, At) << 8 | Byte(S, At + 1); }
unsigned Le16(std::string_view S, size_t At) { return Byte(S, At) | Byte(S, At + 1) << 8; }

// One counted field of an entry (a big-endian 16-bit length, then the bytes) at Pos.
bool ReadField(std::string_view File, size_t& Pos, std::string_view& Field) {
  if (File.size() - Pos < 2) return false;
  const size_t n = Be16(File, Pos);
  Pos += 2;
  if (File.size() - Pos < n) return false;
  Field = File.substr(Pos, n);
  Pos += n;
  return true;
}

std::string Le16Text(size_t V) { return {static_cast<char>(V & 0xFF), static_cast<char>(V >> 8 & 0xFF)}; }

std::string Padded(std::string_view S) {
  std::string p(S);
  p.resize((p.size() + 3) / 4 * 4, '\0');
  return p;
}

// A reason without the zeros that pad it to four bytes.
std::string_view Unpadded(std::string_view S) {
  while (!S.empty() && S.back() == '\0') S.remove_suffix(1);
  return S;
}

}  // namespace

TXAuthorisation PickXAuthorisation(std::string_view File, unsigned Family, std::string_view Address, int Display) {
  TXAuthorisation auth;
  const std::string number = std::to_string(Display);
  int best = 2;  // 0: the preferred kind, 1: a cookie, 2: none found
  for (size_t pos = 0; pos + 2 <= File.size() && best > 0;) {
    const unsigned family = Be16(File, pos);
    pos += 2;
    std::string_view address, display, name, data;
    if (!ReadField(File, pos, address) || !ReadField(File, pos, display) || !ReadField(File, pos, name) ||
        !ReadField(File, pos, data))
      break;
    if (family != kXFamilyWild && (family != Family || address != Address)) continue;
    if (!display.empty() && display != number) continue;
    const int rank = name == kXdmAuthorisation ? 0 : name == kCookie ? 1 : 2;
    if (rank >= best) continue;
    best = rank;
    auth.Name = name;
    auth.Data = data;
  }
  if (best == 0) auth = TXAuthorisation{{}, {}, true};
  return auth;
}

std::string XSetupRequest(const TXAuthorisation& Auth) {
  return std::string("l\0\x0b\0\0\0", 6) + Le16Text(Auth.Name.size()) + Le16Text(Auth.Data.size()) +
         std::string(2, '\0') + Padded(Auth.Name) + Padded(Auth.Data);
}

TXSetupReply ReadXSetupReply(std::string_view Received) {
  TXSetupReply r;
  if (!Received.empty() && Byte(Received, 0) > kReplyAuthenticate) {
    r.State = TXSetupReply::NotX;
    r.Text = Received;
    return r;
  }
  r.Length = kReplyHead;
  if (Received.size() >= kReplyHead) r.Length += 4 * size_t{Le16(Received, 6)};
  if (Received.size() < r.Length) return r;
  const unsigned status = Byte(Received, 0);
  const std::string_view body = Received.substr(kReplyHead, r.Length - kReplyHead);
  // A refusal and a success give the server's protocol version, 11; a success holds at least
  // its fixed part; a refusal's reason fits its body.
  const bool version = Le16(Received, 2) == 11;
  if ((status == kReplySuccess && (!version || body.size() < kSuccessFixed)) ||
      (status == kReplyFailed && (!version || Byte(Received, 1) > body.size()))) {
    r.State = TXSetupReply::NotX;
    r.Text = Received;
  } else if (status == kReplySuccess) {
    r.State = TXSetupReply::Accepted;
  } else if (status == kReplyFailed) {
    r.State = TXSetupReply::Refused;
    r.Text = body.substr(0, Byte(Received, 1));
  } else {
    r.State = TXSetupReply::AsksMore;
    r.Text = Unpadded(body);
  }
  return r;
}

}  // namespace cv
