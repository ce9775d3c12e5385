#pragma once
// Whether a desktop program can open its windows here. Without a display, or
// with an X display that does not answer, Qt's default platform plugin aborts
// the process with its own message (or waits for ever on a server that never
// replies); both programs ask first and end with a line that says what is
// wrong.

#include <string>

namespace cv {

// How long DisplayProblem waits for an X server to answer.
inline constexpr int kDisplayAnswerMs = 5000;

// Empty when Qt has a platform to draw on: one chosen explicitly that is not
// X (the QT_QPA_PLATFORM variable or a "-platform" argument, e.g. offscreen),
// a Wayland display (WAYLAND_DISPLAY), or an X display (a "-display"
// argument, else DISPLAY) whose server answers a connection within WaitMs.
// Otherwise the line Program prints before it ends: what is missing or which
// display does not answer and why, and how to try the program without a
// desktop.
std::string DisplayProblem(const std::string& Program, int argc, char** argv, int WaitMs = kDisplayAnswerMs);

// Whether the X server of Display (the form of DISPLAY: ":0", "host:0.1",
// "unix/:0", "tcp/host:0", "/path/to/socket") answers: its socket takes the
// connection and the server replies to the connection set-up within WaitMs
// (a refusal of the client counts as an answer: the server is there). When it
// does not, Why says what happened.
bool XDisplayAnswers(const std::string& Display, int WaitMs, std::string& Why);

}  // namespace cv
