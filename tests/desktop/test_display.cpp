// The programs' check of their display before the toolkit opens it: an X server takes the
// program or does not (gone, silent, closing on the client, stalling in its reply, refusing the
// client, asking for more, or no X server at all), with the cookie the X client library would
// send, where that library would look for the server, and which platform the toolkit will use at
// all.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/display.h"
#include "desktop/x_setup.h"
#include "tests/support/fake_x_display.h"
#include "tests/support/xvfb_display.h"

namespace {

using cvtest::TFakeXDisplay;
using TMode = TFakeXDisplay::TMode;

// A silent server costs the whole wait, and the check waits the same for any: short. A server that
// answers, even in part, must be given the time to, on a busy machine: the programs' own wait,
// which costs nothing once the answer is whole, and a little less for the servers that stall.
constexpr int kSilentMs = 300;
constexpr int kAnswerMs = cv::kDisplayAnswerMs;
constexpr int kStallMs = 3000;

TEST(DisplayCheck, AServerTakesTheProgramOrSaysWhyNot) {
  struct TCase {
    const char* Name;
    std::optional<TMode> Server;  // none: nothing listens (the socket is gone)
    bool Accepts;
    std::string Why;  // the start of why not, then a part of it
    std::string Detail;
    int WaitMs = kAnswerMs;
    bool LocalOnly = false;  // how the reply is read does not depend on the socket
  };
  const std::string refused = "refuses this program: \"Authorization required, but no authorization protocol specified\"";
  for (const bool local : {true, false}) {
    for (const TCase& c : {
             TCase{"accepts", TMode::Accepts, true, "", ""},
             TCase{"silent", TMode::Silent, false, "does not answer: ", "did not reply within 300 ms", kSilentMs},
             TCase{"closes", TMode::Closes, false, "does not answer: ", "closed the connection without a reply"},
             TCase{"gone", std::nullopt, false, "does not answer: ", "Connection refused"},
             TCase{"one byte, then stalls", TMode::StallsAfterOneByte, false, "does not answer: ",
                   "its reply stopped after 1 of 8 bytes and was not finished within 3000 ms", kStallMs, true},
             TCase{"stalls in the reply", TMode::StallsInTheReply, false, "does not answer: ",
                   "its reply stopped after 20 of 44 bytes", kStallMs, true},
             TCase{"refuses", TMode::Refuses, false, refused, ""},
             TCase{"asks for more", TMode::AsksToAuthenticate, false,
                   "asks for an authentication this program cannot give: \"more, please\"", ""},
             TCase{"another service", TMode::Greets, false,
                   "is not an X server: its reply begins \"SSH-2.0-OpenSSH_9.2p1 Debian-2\\r\\n\"", ""},
         }) {
      if (c.LocalOnly && !local) continue;
      SCOPED_TRACE(std::string(c.Name) + (local ? ", local" : ", loopback"));
      auto server = std::make_unique<TFakeXDisplay>(c.Server.value_or(TMode::Closes), local);
      const std::string display = server->Name();
      ASSERT_FALSE(display.empty()) << "could not listen";
      if (!c.Server) server.reset();
      std::string why;
      EXPECT_EQ(cv::XDisplayAccepts(display, c.WaitMs, why), c.Accepts) << why;
      if (!c.Accepts) {
        EXPECT_EQ(why.rfind(c.Why, 0), 0u) << why;
        EXPECT_NE(why.find(c.Detail), std::string::npos) << why;
      }
    }
  }
}

// Sets one variable of the environment for the life of the guard.
class TVariable {
 public:
  TVariable(const char* Name, const std::optional<std::string>& Value) : Name_(Name) {
    if (const char* old = getenv(Name)) Old_ = old;
    if (Value)
      setenv(Name, Value->c_str(), 1);
    else
      unsetenv(Name);
  }
  ~TVariable() {
    if (Old_)
      setenv(Name_, Old_->c_str(), 1);
    else
      unsetenv(Name_);
  }

 private:
  const char* Name_;
  std::optional<std::string> Old_;
};

// A server that wants a cookie is sent the one the X client library would send: of the entries
// of XAUTHORITY for this machine (by its host name, over a local socket or loopback) or for any
// address, and for this display or any, the first cookie; the server's refusal says whether a
// cookie was sent. Where the library would send a kind the check cannot make, a refusal of the
// check leaves the decision to the toolkit.
TEST(DisplayCheck, TheCookieTheLibraryWouldSendIsSent) {
  const std::string cookie = "0123456789abcdef", other = "fedcba9876543210";
  const std::string kind = "MIT-MAGIC-COOKIE-1";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.path().toStdString() + "/authority";
  struct TCase {
    const char* Name;
    std::vector<cvtest::TAuthorityEntry> Entries;  // "N": the display's number
    bool Accepts;
    std::string Why;  // a part of why not
  };
  for (const bool local : {true, false}) {
    TFakeXDisplay server(TMode::Accepts, local, cookie);
    ASSERT_FALSE(server.Name().empty());
    const std::string n = std::to_string(server.Number()), host = cvtest::HostName();
    for (const TCase& c : {
             TCase{"none", {}, false, "(" + file + " holds no cookie for it)"},
             TCase{"this machine and display", {{256, host, n, kind, cookie}}, true, ""},
             TCase{"any display", {{256, host, "", kind, cookie}}, true, ""},
             TCase{"any address", {{65535, "", n, kind, cookie}}, true, ""},
             TCase{"another display first",
                   {{256, host, n + "1", kind, other}, {256, host, n, kind, cookie}},
                   true,
                   ""},
             TCase{"another host only", {{0, std::string("\x0a\0\0\x01", 4), n, kind, cookie}}, false,
                   "holds no cookie for it"},
             TCase{"another display only", {{256, host, n + "1", kind, cookie}}, false, "holds no cookie for it"},
             TCase{"a stale cookie", {{256, host, n, kind, other}}, false, "(it refused the cookie of " + file + ")"},
             TCase{"a kind the check cannot make",
                   {{256, host, n, kind, other}, {256, host, n, "XDM-AUTHORIZATION-1", cookie}},
                   true,
                   ""},
         }) {
      SCOPED_TRACE(std::string(c.Name) + (local ? ", local" : ", loopback"));
      ASSERT_TRUE(cvtest::WriteAuthorityFile(file, c.Entries));
      TVariable authority("XAUTHORITY", file);
      std::string why;
      EXPECT_EQ(cv::XDisplayAccepts(server.Name(), kAnswerMs, why), c.Accepts) << why;
      if (!c.Accepts) {
        EXPECT_NE(why.find("refuses this program: "), std::string::npos) << why;
        EXPECT_NE(why.find(c.Why), std::string::npos) << why;
      }
    }
  }
  // Without XAUTHORITY the library reads ~/.Xauthority.
  ASSERT_TRUE(cvtest::WriteAuthorityFile(dir.path().toStdString() + "/.Xauthority", {{65535, "", "", kind, cookie}}));
  TFakeXDisplay server(TMode::Accepts, true, cookie);
  TVariable authority("XAUTHORITY", std::nullopt), home("HOME", dir.path().toStdString());
  std::string why;
  EXPECT_TRUE(cv::XDisplayAccepts(server.Name(), kAnswerMs, why)) << why;
  EXPECT_EQ(server.SentData(), cookie);
}

// A real X server that wants a cookie: it takes the check with the cookie of its authority file
// and refuses it, with its own words, without one. A server resets itself when its last client
// leaves, dropping whoever connects meanwhile: the check keeps its connection for its caller
// until the toolkit has its own, and checks that follow find the server as it was.
TEST(DisplayCheck, ARealServerTakesTheCookieAndRefusesWithoutIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string serverFile = dir.path().toStdString() + "/server", clientFile = dir.path().toStdString() + "/client";
  const cvtest::TAuthorityEntry entry{65535, "", "", "MIT-MAGIC-COOKIE-1", "0123456789abcdef"};
  ASSERT_TRUE(cvtest::WriteAuthorityFile(serverFile, {entry}));
  cvtest::TXvfb server(serverFile);
  ASSERT_FALSE(server.Name().empty()) << server.Output();

  ASSERT_TRUE(cvtest::WriteAuthorityFile(clientFile, {entry}));
  cv::TDisplayConnection held;
  std::string why;
  {
    TVariable authority("XAUTHORITY", clientFile);
    EXPECT_TRUE(cv::XDisplayAccepts(server.Name(), cv::kDisplayAnswerMs, why, &held)) << why;
    EXPECT_TRUE(held.IsOpen());
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(cv::XDisplayAccepts(server.Name(), cv::kDisplayAnswerMs, why)) << why;
  }
  ASSERT_TRUE(cvtest::WriteAuthorityFile(clientFile, {}));
  TVariable authority("XAUTHORITY", clientFile);
  cv::TDisplayConnection refused;
  EXPECT_FALSE(cv::XDisplayAccepts(server.Name(), cv::kDisplayAnswerMs, why, &refused));
  EXPECT_FALSE(refused.IsOpen());
  EXPECT_EQ(why.rfind("refuses this program: \"Authorization required", 0), 0u) << why;
  EXPECT_NE(why.find("holds no cookie for it"), std::string::npos) << why;
}

// A server's reply read as it arrives: its head gives its length, its first byte whether it can be
// an X server at all; a reply whose fields do not hold together is no X server's.
TEST(DisplayCheck, TheReplyIsReadWholeAndItsFieldsChecked) {
  const auto reply = [](unsigned char Status, unsigned char Byte1, unsigned Version, std::string Body) {
    Body.resize((Body.size() + 3) / 4 * 4, '\0');
    std::string r = {static_cast<char>(Status), static_cast<char>(Byte1), static_cast<char>(Version), '\0', '\0', '\0',
                     static_cast<char>(Body.size() / 4), '\0'};
    return r + Body;
  };
  const std::string success = reply(1, 0, 11, std::string(32, '\0') + "vendor");
  using TState = cv::TXSetupReply::TState;
  struct TCase {
    const char* Name;
    std::string Bytes;
    TState State;
    size_t Length;     // Incomplete
    std::string Text;  // Refused, AsksMore, NotX
  };
  for (const TCase& c : {
           TCase{"nothing yet", "", TState::Incomplete, 8, ""},
           TCase{"one byte", success.substr(0, 1), TState::Incomplete, 8, ""},
           TCase{"the head", success.substr(0, 8), TState::Incomplete, 48, ""},
           TCase{"most of it", success.substr(0, 47), TState::Incomplete, 48, ""},
           TCase{"a success", success, TState::Accepted, 0, ""},
           TCase{"a success and more", success + "x", TState::Accepted, 0, ""},
           TCase{"a success too short", reply(1, 0, 11, std::string(28, 'v')), TState::NotX, 0, ""},
           TCase{"another version", reply(1, 0, 10, std::string(32, '\0')), TState::NotX, 0, ""},
           TCase{"a refusal", reply(0, 5, 11, "hello"), TState::Refused, 0, "hello"},
           TCase{"a refusal's reason past its body", reply(0, 9, 11, "hello"), TState::NotX, 0, ""},
           TCase{"more wanted", reply(2, 0, 0, "more"), TState::AsksMore, 0, "more"},
           TCase{"a banner", "SSH-2.0-", TState::NotX, 0, "SSH-2.0-"},
           TCase{"a first byte past 2", "\x03", TState::NotX, 0, "\x03"},
       }) {
    SCOPED_TRACE(c.Name);
    const cv::TXSetupReply r = cv::ReadXSetupReply(c.Bytes);
    EXPECT_EQ(r.State, c.State);
    if (c.State == TState::Incomplete) {
      EXPECT_EQ(r.Length, c.Length);
    }
    if (!c.Text.empty()) {
      EXPECT_EQ(r.Text, c.Text);
    }
  }
}

// The forms of DISPLAY the X client library reads, each at a server that takes the program.
TEST(DisplayCheck, EveryFormOfTheNameReachesItsServer) {
  TFakeXDisplay local(TMode::Accepts, true), loopback(TMode::Accepts, false);
  ASSERT_FALSE(local.Name().empty());
  ASSERT_FALSE(loopback.Name().empty());
  const std::string number = local.Name().substr(local.Name().find(':'));  // ":n"
  const std::string port = loopback.Name().substr(loopback.Name().find(':'));
  for (const std::string& display :
       {number, number + ".0", "unix" + number, "unix/" + number, "localhost" + port, "127.0.0.1" + port + ".1",
        "tcp/127.0.0.1" + port, "[127.0.0.1]" + port}) {
    std::string why;
    EXPECT_TRUE(cv::XDisplayAccepts(display, kAnswerMs, why)) << display << ": " << why;
  }
  for (const std::string& display : {std::string("garbage"), std::string(":"), std::string(":x"), number + ".",
                                     std::string(":0.0.0")}) {
    std::string why;
    EXPECT_FALSE(cv::XDisplayAccepts(display, kAnswerMs, why)) << display;
    EXPECT_EQ(why, "is not a display name") << display;
  }
}

// Sets the environment the toolkit reads for the life of the guard.
class TEnvironment {
 public:
  explicit TEnvironment(const std::map<std::string, std::string>& Values) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* old = getenv(name);
      Saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      const auto v = Values.find(name);
      if (v == Values.end())
        unsetenv(name);
      else
        setenv(name, v->second.c_str(), 1);
    }
  }
  ~TEnvironment() {
    for (const auto& [name, value] : Saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> Saved_;
};

// Which display the toolkit will open decides what is checked; a problem names the program, the
// display and where it was named, and how to do without a desktop.
TEST(DisplayCheck, TheDisplayTheToolkitWillOpenIsTheOneChecked) {
  TFakeXDisplay live(TMode::Accepts, true);
  ASSERT_FALSE(live.Name().empty());
  const std::string dead = cvtest::ClosedDisplay();
  struct TCase {
    const char* Name;
    std::map<std::string, std::string> Env;
    std::vector<std::string> Args;
    std::string Problem;  // a part of the line; empty: none
  };
  const std::string howElse = "QT_QPA_PLATFORM=offscreen";
  for (const TCase& c : {
           TCase{"nothing set", {}, {}, "Seat: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
           TCase{"a live display", {{"DISPLAY", live.Name()}}, {}, ""},
           TCase{"a dead display", {{"DISPLAY", dead}}, {}, "Seat: the display \"" + dead + "\" (DISPLAY) does not answer: "},
           TCase{"offscreen", {{"DISPLAY", dead}, {"QT_QPA_PLATFORM", "offscreen"}}, {}, ""},
           TCase{"X asked for", {{"DISPLAY", dead}, {"QT_QPA_PLATFORM", "xcb"}}, {}, "does not answer"},
           TCase{"X first of two", {{"DISPLAY", dead}, {"QT_QPA_PLATFORM", "xcb;offscreen"}}, {}, "does not answer"},
           TCase{"a platform argument", {{"DISPLAY", dead}}, {"-platform", "offscreen"}, ""},
           TCase{"Wayland", {{"DISPLAY", dead}, {"WAYLAND_DISPLAY", "wayland-0"}}, {}, ""},
           TCase{"a display argument", {{"DISPLAY", dead}}, {"-display", live.Name()}, ""},
           TCase{"a dead display argument", {{"DISPLAY", live.Name()}}, {"-display", dead}, "(-display) does not answer"},
       }) {
    SCOPED_TRACE(c.Name);
    TEnvironment env(c.Env);
    std::vector<std::string> args = {"Seat", "--home", "/tmp"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string problem = cv::DisplayProblem("Seat", int(args.size()), argv.data(), kAnswerMs);
    if (c.Problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
      EXPECT_NE(problem.find(howElse), std::string::npos) << problem;
    }
  }
}

}  // namespace
