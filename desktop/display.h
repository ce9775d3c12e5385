#pragma once
// Whether a desktop program can open its windows here. Without a display, or
// with an X display that does not take the program, Qt's default platform
// plugin aborts the process with its own message (or waits for ever on a
// server that never finishes its reply); both programs ask first and end with
// a line that says what is wrong.

#include <string>

namespace cv {

// The check's connection to an X server that took the program, kept open by
// whoever asked for it until the toolkit has opened its own: an X server whose
// last client leaves resets itself and drops a client that connects
// meanwhile, on which the toolkit would abort.
class TDisplayConnection {
 public:
  TDisplayConnection() = default;
  ~TDisplayConnection() { Close(); }
  TDisplayConnection(const TDisplayConnection&) = delete;
  TDisplayConnection& operator=(const TDisplayConnection&) = delete;

  bool IsOpen() const { return Fd_ >= 0; }
  void Close();

 private:
  friend bool XDisplayAccepts(const std::string& Display, int WaitMs, std::string& Why, TDisplayConnection* Hold);
  int Fd_ = -1;
};

// How long DisplayProblem waits for an X server's whole answer.
inline constexpr int kDisplayAnswerMs = 5000;

// Empty when Qt has a platform to draw on: one chosen explicitly that is not
// X (the QT_QPA_PLATFORM variable or a "-platform" argument, e.g. offscreen),
// a Wayland display (WAYLAND_DISPLAY), or an X display (a "-display"
// argument, else DISPLAY) whose server takes the program within WaitMs
// (XDisplayAccepts). Otherwise the line Program prints before it ends: what is
// missing, or which display and why it cannot be used, and how to try the
// program without a desktop. Hold (when given) keeps the connection to an X
// server that took the program.
std::string DisplayProblem(const std::string& Program, int argc, char** argv, int WaitMs = kDisplayAnswerMs,
                           TDisplayConnection* Hold = nullptr);

// Whether the X server of Display (the form of DISPLAY: ":0", "host:0.1",
// "unix/:0", "tcp/host:0", "/path/to/socket") takes this program: its socket
// takes the connection and the server's whole reply to the connection set-up,
// sent with the authorisation the X client library would send (the cookie of
// XAUTHORITY or ~/.Xauthority), arrives within WaitMs and accepts it. When it
// does not, Why says so, to follow the display's name: "does not answer: ..."
// (nothing there, no reply, a reply cut short or not finished in time),
// "refuses this program: ..." with the server's reason, "asks for an
// authentication ...", or "is not an X server: ..." with the reply's start.
// Hold (when given) receives the connection to a server that took the program.
bool XDisplayAccepts(const std::string& Display, int WaitMs, std::string& Why, TDisplayConnection* Hold = nullptr);

}  // namespace cv
