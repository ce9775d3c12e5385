#pragma once
// A real X server for the tests of the display check: Xvfb on a free display of this machine
// (it picks the number and tells it when it takes connections), letting in only the clients that
// send the cookie of its authority file, as a desktop's server does.

#include <string>

#include "tests/station/service/station_process.h"
#include "tests/support/fake_x_display.h"

namespace cvtest {

class TXvfb {
 public:
  // ServerAuthority: the authority file the server takes its cookies from.
  explicit TXvfb(const std::string& ServerAuthority)
      : Server_("/usr/bin/Xvfb",
                {"-displayfd", "1", "-auth", ServerAuthority, "-nolisten", "tcp", "-screen", "0", "320x240x24"}, {}) {
    if (Server_.Pid > 0 && Server_.WaitForOutput("\n", 30000))
      Name_ = ":" + Server_.Output.substr(0, Server_.Output.find('\n'));
  }
  // Ended with SIGTERM, so that it removes its lock file and socket.
  ~TXvfb() {
    if (Server_.Pid > 0) Server_.Terminate(10000);
  }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;
  // Its DISPLAY; empty when it did not start.
  const std::string& Name() const { return Name_; }
  // What it wrote on its standard output.
  const std::string& Output() const { return Server_.Output; }

 private:
  svctest::TChildProcess Server_;
  std::string Name_;
};

}  // namespace cvtest
