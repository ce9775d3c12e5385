#pragma once
// The X protocol's connection set-up as the programs' display check speaks it, on bytes alone
// (the check in display.cpp does the sockets): the request, what the server's reply says as far
// as it has arrived, and the entry of an authority file that the X client library would send.
//
// Thread contract: plain functions, safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace cv {

// Families of an authority entry.
inline constexpr unsigned kXFamilyInternet = 0;
inline constexpr unsigned kXFamilyInternet6 = 6;
inline constexpr unsigned kXFamilyLocal = 256;  // this machine, by its host name
inline constexpr unsigned kXFamilyWild = 65535;

// What a client sends to be let in.
struct TXAuthorisation {
  std::string Name;  // the kind; empty: none
  std::string Data;
  // The library would send a kind that cannot be made here (it needs an encryption): the
  // server's answer to the request says nothing of how it will answer the library.
  bool NotSent = false;
};

// The entry of the authority file File (its bytes) that the library sends to the server of
// display Display whose address is Family and Address: of the entries that match the address
// (or any) and the display (or any), the first of the kind the library prefers.
TXAuthorisation PickXAuthorisation(std::string_view File, unsigned Family, std::string_view Address, int Display);

// The connection set-up: least-significant byte first, protocol 11.0, then Auth.
std::string XSetupRequest(const TXAuthorisation& Auth);

// What the bytes a server sent so far say of its reply to the set-up.
struct TXSetupReply {
  enum TState { Incomplete, Accepted, Refused, AsksMore, NotX };
  TState State = Incomplete;
  // Incomplete: the reply's length as far as it is known (its head first).
  size_t Length = 0;
  // Refused, AsksMore: the server's reason, without its padding; NotX: the bytes received.
  std::string_view Text;
};
TXSetupReply ReadXSetupReply(std::string_view Received);

}  // namespace cv
