#pragma once
// Creating, configuring and connecting the seat's outgoing socket.
//
// Plain routines, safe from any thread on sockets the caller owns. Every bool
// result is true on success; failures leave errno set.

#include <cstdint>
#include <string_view>

inline constexpr int SOCKET_ERROR_RESULT = -1;

namespace cv {
// The one reading of a station address, shared by the address dialog, the
// address file and the connect: four decimal numbers 0..255 separated by
// dots, without blanks, leading zeros or shorthand forms ("10.1"), and not
// 255.255.255.255. Addr (when given) receives the address in network order.
bool ParseStationIP(std::string_view Text, uint32_t* Addr = nullptr);
}  // namespace cv

// Creates a socket (AF_INET only), sets its options (blocking unless a
// connect time-out is given, no linger, keep-alive), binds it to the local
// address LocalIP when one is given (load tools give each simulated seat its
// own 127.x.y.z) and, when IP is not nullptr, connects it. Returns the socket
// or -1 with ErrorCode = errno (ErrorCode untouched for another family); no
// socket stays open on failure.
int CreateSocket(const char* IP, int Family, int SocketType, int Protocol, uint16_t Port, int TimeoutSeconds,
                 int& ErrorCode, const char* LocalIP = nullptr);

bool SetNonBlocking(int Socket, bool On);
// Linger false: close returns at once and the system sends what is left.
bool SetDontLinger(int Socket, bool Linger);
bool SetLinger(int Socket, uint16_t Seconds, bool On);
bool SetBroadcast(int Socket, bool On);
// Keep-alive on with probes after 1 s idle, 1 s apart (the system's least).
bool EnableKeepAlive(int Socket);
// Connects to IP:Port (IP as cv::ParseStationIP reads it). TimeoutSeconds 0: a blocking connect. Otherwise the
// socket must be non-blocking; waits at most TimeoutSeconds for the result,
// and a refused connection fails as soon as it is refused.
bool ConnectTimeout(int Socket, const char* IP, uint16_t Port, int TimeoutSeconds);
