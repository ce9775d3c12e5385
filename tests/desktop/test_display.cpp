// The programs' check of their display before the toolkit opens it: an X server answers or does
// not (refused, gone, silent, closing on the client), where the X client library would look
// for it, and which platform the toolkit will use at all.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/display.h"
#include "tests/support/fake_x_display.h"

namespace {

using cvtest::TFakeXDisplay;
using TMode = TFakeXDisplay::TMode;

// Short, since every silent server costs the whole wait; the programs wait kDisplayAnswerMs.
constexpr int kWaitMs = 300;

TEST(DisplayCheck, AServerAnswersOrSaysWhyNot) {
  struct TCase {
    const char* Name;
    std::optional<TMode> Server;  // none: nothing listens (the socket is gone)
    bool Local;
    bool Answers;
    std::string Why;  // a part of why not
  };
  for (const TCase& c : {TCase{"local, answers", TMode::Answers, true, true, ""},
                         TCase{"loopback, answers", TMode::Answers, false, true, ""},
                         TCase{"local, silent", TMode::Silent, true, false, "did not reply within 300 ms"},
                         TCase{"loopback, silent", TMode::Silent, false, false, "did not reply within 300 ms"},
                         TCase{"local, closes", TMode::Closes, true, false, "closed the connection without a reply"},
                         TCase{"loopback, closes", TMode::Closes, false, false, "closed the connection without a reply"},
                         TCase{"local, gone", std::nullopt, true, false, "Connection refused"},
                         TCase{"loopback, gone", std::nullopt, false, false, "Connection refused"}}) {
    SCOPED_TRACE(c.Name);
    auto server = std::make_unique<TFakeXDisplay>(c.Server.value_or(TMode::Closes), c.Local);
    const std::string display = server->Name();
    ASSERT_FALSE(display.empty()) << "could not listen";
    if (!c.Server) server.reset();
    std::string why;
    EXPECT_EQ(cv::XDisplayAnswers(display, kWaitMs, why), c.Answers) << why;
    if (!c.Answers) {
      EXPECT_NE(why.find(c.Why), std::string::npos) << why;
    }
  }
}

// The forms of DISPLAY the X client library reads, each at a server that answers.
TEST(DisplayCheck, EveryFormOfTheNameReachesItsServer) {
  TFakeXDisplay local(TMode::Answers, true), loopback(TMode::Answers, false);
  ASSERT_FALSE(local.Name().empty());
  ASSERT_FALSE(loopback.Name().empty());
  const std::string number = local.Name().substr(local.Name().find(':'));  // ":n"
  const std::string port = loopback.Name().substr(loopback.Name().find(':'));
  for (const std::string& display :
       {number, number + ".0", "unix" + number, "unix/" + number, "localhost" + port, "127.0.0.1" + port + ".1",
        "tcp/127.0.0.1" + port, "[127.0.0.1]" + port}) {
    std::string why;
    EXPECT_TRUE(cv::XDisplayAnswers(display, kWaitMs, why)) << display << ": " << why;
  }
  for (const std::string& display : {std::string("garbage"), std::string(":"), std::string(":x"), number + ".",
                                     std::string(":0.0.0")}) {
    std::string why;
    EXPECT_FALSE(cv::XDisplayAnswers(display, kWaitMs, why)) << display;
    EXPECT_EQ(why, "not a display name") << display;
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
  TFakeXDisplay live(TMode::Answers, true);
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
    const std::string problem = cv::DisplayProblem("Seat", int(args.size()), argv.data(), kWaitMs);
    if (c.Problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
      EXPECT_NE(problem.find(howElse), std::string::npos) << problem;
    }
  }
}

}  // namespace
