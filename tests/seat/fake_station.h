#pragma once
// A station that sends what a broken or hostile station could send: a TCP
// server on 127.0.0.1 (port 0, the system's choice) for one seat at a time,
// which runs a script when the seat logs in (lists of any size, bursts of
// answers) and records every request the seat sends. It answers each heartbeat, so the seat
// keeps the connection however long a test runs. The seat's tests and benchmarks drive the
// real seat against it.
//
// Threads: the station runs on a thread of its own, which also runs the
// script; Send, Received and Logins are safe from any thread. Stop (or the
// destructor) ends the thread and the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/commands.h"
#include "protocol/gbk_codec.h"
#include "protocol/packet.h"
#include "protocol/zlib_codec.h"
#include "tests/seat/station_lists.h"

namespace seattest {

class TFakeStation {
 public:
  struct TRequest {
    uint16_t Command;
    std::string Text;  // UTF-8
  };
  // Runs on the station's thread when a seat logs in (the login is recorded first).
  using TScript = std::function<void(TFakeStation& Station)>;

  explicit TFakeStation(TScript OnLogin) : OnLogin_(std::move(OnLogin)) {
    Listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (Listen_ < 0 || bind(Listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(Listen_, 4) != 0 ||
        getsockname(Listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    Port_ = ntohs(a.sin_port);
    Thread_ = std::thread([this] { Run(); });
  }
  ~TFakeStation() { Stop(); }
  TFakeStation(const TFakeStation&) = delete;
  TFakeStation& operator=(const TFakeStation&) = delete;

  // 0 when it could not listen.
  int Port() const { return Port_; }

  // Text (UTF-8) as one message of Command in the wire code page, cut into
  // parts as the station cuts it, to the seat connected now. False when no
  // seat is connected or the send fails.
  bool Send(uint16_t Command, const std::string& Text) {
    TPacketHeader h;
    InitPacketHeader(h);
    h.Command = Command;
    std::vector<std::string> packets;
    const std::string wire = cv::Utf8ToGbk(Text);
    if (wire.empty()) {
      packets.push_back(cv::PacketBytes(h, ""));
    } else if (!cv::SplitMessage(h, wire, "M" + std::to_string(++MsgNo_), packets)) {
      return false;
    }
    std::lock_guard lk(SendMutex_);
    if (Conn_ < 0) return false;
    for (const std::string& p : packets)
      if (!SendAll(p)) return false;
    return true;
  }
  // An answer to a request, as the station sends it (RetCode 0).
  bool Answer(uint16_t Command, const std::string& Text) { return Send(Command, Text); }

  std::vector<TRequest> Received() {
    std::lock_guard lk(Mutex_);
    return Received_;
  }
  int Logins() const { return Logins_.load(); }
  // While On, every connection is closed as soon as it is accepted (a station at its limit of
  // connections for the seat's address, or any peer that does so).
  void DropConnections(bool On) { Dropping_ = On; }
  // Ends the connection of the seat connected now (a script may call it after the login's answer).
  void CloseConnection() {
    std::lock_guard lk(SendMutex_);
    if (Conn_ >= 0) shutdown(Conn_, SHUT_RDWR);
  }
  // Connections accepted so far, dropped ones too.
  int Accepts() const { return Accepts_.load(); }
  // Whether the script of the last login has run to its end.
  bool ScriptDone() const { return ScriptsDone_.load() == Logins_.load() && Logins_.load() > 0; }

  void Stop() {
    if (Stopping_.exchange(true)) return;
    if (Listen_ >= 0) shutdown(Listen_, SHUT_RDWR);
    {
      std::lock_guard lk(SendMutex_);
      if (Conn_ >= 0) shutdown(Conn_, SHUT_RDWR);
    }
    if (Thread_.joinable()) Thread_.join();
    if (Listen_ >= 0) close(Listen_);
    Listen_ = -1;
  }

 private:
  bool SendAll(const std::string& Data) {
    size_t done = 0;
    while (done < Data.size()) {
      const ssize_t n = send(Conn_, Data.data() + done, Data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Waits for readable (or the stop); false on the stop.
  bool WaitReadable(int Fd) {
    while (!Stopping_.load()) {
      pollfd p{Fd, POLLIN, 0};
      const int r = poll(&p, 1, 100);
      if (r > 0) return true;
    }
    return false;
  }

  void Run() {
    while (WaitReadable(Listen_)) {
      const int c = accept4(Listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++Accepts_;
      if (Dropping_.load()) {
        close(c);
        continue;
      }
      {
        std::lock_guard lk(SendMutex_);
        Conn_ = c;
      }
      Serve(c);
      std::lock_guard lk(SendMutex_);
      close(Conn_);
      Conn_ = -1;
    }
  }

  // Reads the seat's packets until it goes (or the stop).
  void Serve(int C) {
    cv::TPacketCutter cutter(1 << 20);
    char buf[65536];
    while (WaitReadable(C)) {
      const ssize_t n = recv(C, buf, sizeof buf, 0);
      if (n <= 0 || !cutter.Feed(buf, static_cast<size_t>(n))) return;
      TPacketHeader h;
      std::string data;
      for (;;) {
        const auto r = cutter.Next(h, data);
        if (r == cv::TPacketCutter::TResult::BadFlag) return;
        if (r == cv::TPacketCutter::TResult::NeedMore) break;
        std::string text;
        if (!data.empty() && !cv::ZDecompress(reinterpret_cast<const uint8_t*>(data.data()), data.size(), text))
          return;
        {
          std::lock_guard lk(Mutex_);
          Received_.push_back({h.Command, cv::GbkToUtf8(text)});
        }
        // A heartbeat is answered by a packet the seat passes over, as bytes that keep the
        // connection from the seat's idle time-out (60 s) however slowly the seat's tests run.
        if (h.Command == cmdHeartbeat) Send(cmdHeartbeat, "");
        if (h.Command == cmdLogin) {
          ++Logins_;
          if (OnLogin_) OnLogin_(*this);
          ++ScriptsDone_;
        }
      }
    }
  }

  TScript OnLogin_;
  int Listen_ = -1;
  int Port_ = 0;
  std::thread Thread_;
  std::atomic<bool> Stopping_{false};
  std::mutex SendMutex_;
  int Conn_ = -1;  // guarded by SendMutex_
  std::atomic<int> MsgNo_{0};
  std::mutex Mutex_;
  std::vector<TRequest> Received_;
  std::atomic<int> Logins_{0};
  std::atomic<int> ScriptsDone_{0};
  std::atomic<bool> Dropping_{false};
  std::atomic<int> Accepts_{0};
};

}  // namespace seattest
